#pragma once
// A failure that a timer or a repeated save meets again and again: told when it starts and
// once when it clears, never at every try.
#include <cstdint>
#include <string>
#include <utility>

namespace GeneralFunctions {

class FailureEpisode {
public:
    // The try failed: true when this starts the episode (the caller tells it). what names what
    // failed, kept until the episode ends, so its end names the same thing.
    bool Failed(const std::string& what = {}) {
        if (failing_) return false;
        failing_ = true;
        what_ = what;
        return true;
    }
    // The try worked: true when it ends an episode (the caller tells that).
    bool Worked() { return std::exchange(failing_, false); }
    bool Failing() const { return failing_; }
    // What the episode's start named.
    const std::string& What() const { return what_; }

private:
    bool failing_ = false;
    std::string what_;
};

// A failure told once it has lasted a while (at once when no time is given), and its end only
// when it was told: a failure of a moment is not said.
class LastingFailure {
public:
    // The try failed at tick (steady clock, milliseconds): true once, at the first try that
    // finds it failing for seconds or more since its first failed try.
    bool Failed(uint32_t tick, double seconds = 0) {
        if (!failing_) failing_ = true, since_ = tick;
        if (told_ || Lasted(tick) < seconds) return false;
        told_ = true;
        return true;
    }
    // The try worked: true when it ends a told failure.
    bool Worked() {
        failing_ = false;
        return std::exchange(told_, false);
    }
    bool Failing() const { return failing_; }
    bool Told() const { return told_; }
    // Seconds from its first failed try to tick.
    double Lasted(uint32_t tick) const {
        return failing_ ? static_cast<int32_t>(tick - since_) / 1000.0 : 0.0;
    }

private:
    bool failing_ = false, told_ = false;
    uint32_t since_ = 0;
};

} // namespace GeneralFunctions
