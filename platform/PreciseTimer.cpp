#include "platform/PreciseTimer.h"

#include <QSocketNotifier>
#include <algorithm>
#include <cstdint>
#include <sys/timerfd.h>
#include <unistd.h>
#include <utility>

namespace Platform {

namespace {

// The steady clock is CLOCK_MONOTONIC; a moment at or before its start would disarm the timer.
itimerspec AbsoluteSpec(PreciseTimer::TimePoint due) {
    const int64_t ns = std::max<int64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(due.time_since_epoch()).count(), 1);
    itimerspec spec{};
    spec.it_value.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
    spec.it_value.tv_nsec = static_cast<long>(ns % 1'000'000'000);
    return spec;
}

} // namespace

PreciseTimer::PreciseTimer(QObject* parent) : QObject(parent) {
    fd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd_ >= 0) {
        notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &PreciseTimer::Fired);
    } else {
        fallback_.setSingleShot(true);
        fallback_.setTimerType(Qt::PreciseTimer);
        connect(&fallback_, &QTimer::timeout, this, &PreciseTimer::Fired);
    }
}

PreciseTimer::~PreciseTimer() {
    delete notifier_;
    if (fd_ >= 0) ::close(fd_);
}

void PreciseTimer::StartAt(TimePoint due) {
    due_ = due;
    active_ = true;
    Arm(due);
}

void PreciseTimer::Stop() {
    if (!std::exchange(active_, false)) return;
    Arm(TimePoint{});
}

// A moment of TimePoint{} disarms.
void PreciseTimer::Arm(TimePoint due) {
    if (fd_ < 0) {
        if (due == TimePoint{}) return fallback_.stop();
        const auto wait =
            std::chrono::ceil<std::chrono::milliseconds>(due - std::chrono::steady_clock::now());
        fallback_.start(std::max<int>(0, static_cast<int>(wait.count())));
        return;
    }
    const itimerspec spec = due == TimePoint{} ? itimerspec{} : AbsoluteSpec(due);
    // Setting it again drops an expiry of the moment set before that was not read.
    timerfd_settime(fd_, TFD_TIMER_ABSTIME, &spec, nullptr);
}

void PreciseTimer::Fired() {
    if (fd_ >= 0) {
        uint64_t expiries = 0;
        if (::read(fd_, &expiries, sizeof expiries) != sizeof expiries) return;
    }
    if (!std::exchange(active_, false)) return;
    emit timeout();
}

} // namespace Platform
