// FlennPlayer: the event timer, armed at each position tick for the next event point so
// that the point's event fires when the device has played up to it, not at the next tick.
#include "player_controls/FlennPlayer.h"

#include <QMetaObject>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

namespace {
// The countdown to the extro is read at each whole second of its last seconds.
constexpr int kCountdownSeconds = 10;
// Moments this close are one: the device's position is read to the frame.
constexpr std::chrono::microseconds kSameMoment{20};
// The shortest wait: a device whose position stands still is not asked again at once.
constexpr std::chrono::microseconds kShortestWait{100};
} // namespace

double FlennPlayer::PlayedSeconds() {
    const int32_t rate = FlennStreamPlay1.SampleRate();
    return rate > 0 ? static_cast<double>(FlennStreamPlay1.BlocksPlayed()) / rate : 0.0;
}

float FlennPlayer::PositionNow() {
    return static_cast<float>(baseTime_ + PlayedSeconds());
}

float FlennPlayer::NextEventPoint(float p) const {
    float next = -1;
    const auto consider = [&](float at) {
        if (at > p && (next < 0 || at < next)) next = at;
    };
    consider(introStart_);
    consider(introEnd_);
    if (hookEnd_ > 0) {
        consider(hookStart_);
        consider(hookEnd_);
    }
    consider(extro_);
    for (int k = 1; k <= kCountdownSeconds; ++k)
        consider(extro_ - static_cast<float>(k));
    if (sweeperStart_ >= 0) consider(sweeperStart_);
    if (useLoop_) consider(LoopEnd());
    consider(std::min(audioEnd_, totalAudioLength_));
    for (const VCHEV& e : volumeEvents_) {
        if (e.Reference < 0) continue;
        consider(e.StartTime);
        consider(e.StartTime + e.Duration);
    }
    return next;
}

double FlennPlayer::SecondsToNextEvent() {
    if (!IsOpen() || !playingFlag_ || audioFinished_) return -1;
    const float p = PositionNow();
    // From where the last update looked: a point the device passed since is due at once.
    const float next = NextEventPoint(std::min(p, totalSecondsPlayed_));
    return next < 0 ? -1 : std::max(0.0, static_cast<double>(next) - p);
}

int32_t FlennPlayer::MsToNextEvent() {
    const double seconds = SecondsToNextEvent();
    if (seconds < 0) return -1;
    // At least a millisecond: the position moves in whole milliseconds.
    return std::max(1, static_cast<int32_t>(std::ceil(seconds * 1000.0)));
}

void FlennPlayer::ArmEventTimer() {
    using std::chrono::microseconds;
    const double seconds = SecondsToNextEvent();
    // A point beyond the next two ticks is armed by a later tick, and a timer already set for
    // the same moment is left as it is: each tick would otherwise re-register the timer.
    if (seconds < 0 || seconds * 1000.0 > 2 * tmrPosition.interval()) {
        tmrEvent.Stop();
        return;
    }
    const microseconds wait =
        seconds > 0
            ? std::max(kShortestWait,
                       std::chrono::ceil<microseconds>(std::chrono::duration<double>(seconds)))
            : microseconds(0);
    const auto due = std::chrono::steady_clock::now() + wait;
    if (tmrEvent.IsActive() && std::chrono::abs(due - tmrEvent.Due()) <= kSameMoment) return;
    tmrEvent.StartAt(due);
}

std::optional<Platform::PreciseTimer::TimePoint> FlennPlayer::EventTimerDue() const {
    if (!tmrEvent.IsActive()) return std::nullopt;
    return tmrEvent.Due();
}

void FlennPlayer::PointsChanged() {
    ArmEventTimer();
    if (IsOpen() && !tmrPosition.isActive()) tmrPosition.start();
}

void FlennPlayer::FillWhenCued() {
    const int32_t counter = openedFileCounter_;
    QMetaObject::invokeMethod(
        this,
        [this, counter] {
            if (!Reopened(counter) && IsOpen() && !playingFlag_) FillPlaybackBuffers();
        },
        Qt::QueuedConnection);
}
