#pragma once
// The split's record: its log settings (filled by the main settings loader) followed by the
// split window's run-time state of the open log and the cued break.
#include "breaks/BreakRecord.h"
#include "breaks/CartTiming.h"
#include "core/FailureEpisode.h"
#include "core/GeneralFunctions.h"
#include "core/MainSettings.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace ZEL_Common {

// The settings fields come first, filled by the main settings loader.
struct SplitRecord : MainSettings::SplitSettings {
    // Run-time state.
    std::string WorkingLogPath;
    int32_t WorkingLogDate = 0; // the day WorkingLogPath is the log of, 0 = none
    int16_t LogFileNumber = 0;  // 0 = no log open
    int32_t LoadedLogDate = 0;
    int32_t CuedBreakPos = 0;
    int32_t CuedBreakDate = 0;
    float CuedBreakTime = -1;
    GeneralFunctions::TimeStamp LogFileStamp; // the working log's stamp when opened (Day 0 = none)
};

using MainSettings::kSplitCount;

} // namespace ZEL_Common

namespace Breaks {

// What the record holds of one break of a day: the adverts of its break line, whether it
// started (any advert played) or ended on purpose, its adverts played, passed over or cut
// short, and those put on air with the moment each went on (date serial).
struct DoneBreak {
    std::vector<std::pair<int32_t, std::string>> adverts;
    bool started = false;
    bool ended = false;
    // Done for the clock: anything but a line of its passing while the program was down, which
    // a clock running ahead at a start may have written of a break still to come.
    bool forClock = false;
    std::vector<std::pair<int32_t, std::string>> dealt;
    std::vector<std::pair<std::pair<int32_t, std::string>, double>> onAir;
};

// What the record of one day's breaks done holds: its breaks by time (whole seconds), the
// latest moment anything was recorded (date serial, -1 when none), and the earliest time of the
// day a start of the program heard from (-1 when none started that day).
// Until the record's file is read (taken), the breaks before doubtBefore (date serial) count as
// done, and the lines recorded meanwhile are kept in since, for the file's text to join.
struct DoneDay {
    std::map<int32_t, DoneBreak> breaks;
    double lastRecorded = -1.0;
    int32_t startedFrom = -1;
    bool taken = false;
    double doubtBefore = -1.0;
    uint64_t reading = 0; // the read whose answer counts
    std::vector<std::string> since;
    bool told = false; // that it could not be read: its reading is told too
};

struct BreaksState {
    // Split n lives in entry n - 1.
    std::array<ZEL_Common::SplitRecord, ZEL_Common::kSplitCount> SplitRecord;
    ::AdBreak AdBreak;                           // split 1's cued break
    bool BreakRunning = false;                   // split 1: a break is playing
    bool LogCopyInProgress = false;              // split 1: the working log is being rewritten
    GeneralFunctions::FailureEpisode editWrites; // the writes of the operator's edits of the log
    // Play length and segue point of a cart; the cart store unless a reader is installed.
    BreakCarts::CartReader cartReader;
    // The split window's new-log check (fetches the source copy); set by the split engine.
    std::function<bool(bool SkipReCue)> checkForNewLogFile;
    // The records of breaks done read so far, by file and log day.
    std::map<std::pair<std::string, int32_t>, DoneDay> doneBreaks;
};

// The records of the current program context.
BreaksState& State();

} // namespace Breaks
