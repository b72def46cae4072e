#pragma once
// A failure that a timer or a repeated save meets again and again: told when it starts and
// once when it clears, never at every try.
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

} // namespace GeneralFunctions
