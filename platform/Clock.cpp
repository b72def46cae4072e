#include "platform/Clock.h"

#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <ctime>

namespace Platform::Clock {
namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr int64_t kSerialOf1970 = 25569;

struct ClockState {
    bool set = false;
    Moment frozen;
    std::atomic<double> tickOffsetMs = 0.0; // added to the monotonic timer; read by workers too
    QElapsedTimer monotonic;
    ClockState() { monotonic.start(); }
};

// Process-wide: the computer has one clock, and a frozen test clock holds for every instance.
ClockState& State() {
    static ClockState state;
    return state;
}

qint64 JulianOfSerialZero() {
    return QDate(1899, 12, 30).toJulianDay();
}

Moment Normalised(int64_t day, double seconds) {
    double wholeDays = std::floor(seconds / kSecondsPerDay);
    seconds -= wholeDays * kSecondsPerDay;
    if (seconds >= kSecondsPerDay) seconds = 0.0, wholeDays += 1;
    return Moment{static_cast<int32_t>(day + static_cast<int64_t>(wholeDays)), seconds};
}

double SystemInstant() {
    return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

// The zone's offset from UTC at an instant, in seconds.
long OffsetAt(int64_t instant) {
    const time_t t = static_cast<time_t>(instant);
    tm local{};
    localtime_r(&t, &local);
    return local.tm_gmtoff;
}

// The instant at which the clocks jump over a skipped time: the first after from whose offset
// is not from's (to is past the jump).
int64_t JumpBetween(int64_t from, int64_t to) {
    const long offset = OffsetAt(from);
    while (to - from > 1) {
        const int64_t middle = from + (to - from) / 2;
        (OffsetAt(middle) == offset ? from : to) = middle;
    }
    return to;
}

} // namespace

Moment Now() {
    ClockState& state = State();
    if (state.set) return state.frozen;
    return MomentOf(SystemInstant());
}

Instant InstantOf(int32_t day, double seconds) {
    const Moment local = Normalised(day, seconds);
    const double whole = std::floor(local.seconds);
    // The reading taken as UTC, less each offset the zone has a day either side of it; the
    // ones that read back as the moment are its occurrences, the earlier one first.
    const int64_t asUtc = (local.day - kSerialOf1970) * 86400 + static_cast<int64_t>(whole);
    const auto [first, last] =
        std::minmax({asUtc - OffsetAt(asUtc - 86400), asUtc - OffsetAt(asUtc + 86400)});
    for (const int64_t candidate : {first, last}) {
        const Moment back = MomentOf(static_cast<double>(candidate));
        if (back.day == local.day && back.seconds == whole)
            return {static_cast<double>(candidate) + local.seconds - whole, true};
    }
    return {static_cast<double>(JumpBetween(first, last)), false};
}

Moment MomentOf(double instant) {
    const double whole = std::floor(instant);
    const time_t t = static_cast<time_t>(whole);
    tm local{};
    localtime_r(&t, &local);
    return Normalised(SerialOfDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday),
                      local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
                          (instant - whole));
}

double NowInstant() {
    const ClockState& state = State();
    return state.set ? InstantOf(state.frozen.day, state.frozen.seconds).seconds : SystemInstant();
}

double NowSerial() {
    Moment m = Now();
    return m.day + m.seconds / kSecondsPerDay;
}

int32_t Today() {
    return Now().day;
}

double Timer() {
    return Now().seconds;
}

uint32_t TickCount() {
    ClockState& state = State();
    double ms = static_cast<double>(state.monotonic.elapsed()) + state.tickOffsetMs;
    return static_cast<uint32_t>(static_cast<uint64_t>(ms) & 0xFFFFFFFFu);
}

void SetNow(int32_t day, double seconds) {
    ClockState& state = State();
    state.set = true;
    state.frozen = Normalised(day, seconds);
}

void Advance(double seconds) {
    ClockState& state = State();
    if (!state.set) SetNow(Now().day, Now().seconds);
    state.frozen = Normalised(state.frozen.day, state.frozen.seconds + seconds);
    state.tickOffsetMs += seconds * 1000.0;
}

void UseSystemClock() {
    State().set = false;
}

bool IsSet() {
    return State().set;
}

bool SetSystemTime(int32_t day, double seconds) {
    if (IsSet()) {
        SetNow(day, seconds);
        return true;
    }
    const double instant = InstantOf(day, seconds).seconds;
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(std::floor(instant));
    ts.tv_nsec = static_cast<long>((instant - std::floor(instant)) * 1e9);
    return clock_settime(CLOCK_REALTIME, &ts) == 0;
}

int32_t SerialOfDate(int year, int month, int day) {
    return static_cast<int32_t>(QDate(year, month, day).toJulianDay() - JulianOfSerialZero());
}

void DateOfSerial(int32_t serial, int& year, int& month, int& day) {
    QDate::fromJulianDay(JulianOfSerialZero() + serial).getDate(&year, &month, &day);
}

} // namespace Platform::Clock
