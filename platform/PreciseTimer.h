#pragma once
// A single-shot timer due at a moment of the steady clock, to the microsecond: the event loop
// wakes for it when it is due, where its own timers wake at a whole millisecond after it.
#include <QObject>
#include <QTimer>
#include <chrono>

class QSocketNotifier;

namespace Platform {

class PreciseTimer : public QObject {
    Q_OBJECT
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    explicit PreciseTimer(QObject* parent = nullptr);
    ~PreciseTimer() override;
    PreciseTimer(const PreciseTimer&) = delete;
    PreciseTimer& operator=(const PreciseTimer&) = delete;

    // Fires once at `due` (at once when it has passed); a start again moves it.
    void StartAt(TimePoint due);
    void Stop();
    bool IsActive() const { return active_; }
    TimePoint Due() const { return due_; }

signals:
    void timeout();

private:
    void Arm(TimePoint due);
    void Fired();

    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    QTimer fallback_; // when no timer descriptor could be had
    bool active_ = false;
    TimePoint due_{};
};

} // namespace Platform
