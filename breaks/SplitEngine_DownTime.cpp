#include "breaks/BreakAdverts.h"
#include "breaks/BreaksDone.h"
#include "breaks/SplitEngine.h"
#include "breaks/ZEL_Common.h"
#include "breaks/ZEL_Specific.h"
#include "core/GeneralFunctions.h"
#include "core/MainSettings.h"
#include "platform/Clock.h"
#include "platform/VB.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// Seconds to a tenth: "1.3".
std::string SecondsText(float seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(seconds));
    return text;
}

} // namespace

void SplitEngine::TellWhatWasLostWhileDown() {
    const int32_t today = Platform::Clock::Today();
    // The program was last running when it last recorded a break, on either day; with no
    // record of either (a new station, a long stop) it starts for the first time.
    const double last = std::max(BreaksDone::LastRecorded(kSplit, today - 1),
                                 BreaksDone::LastRecorded(kSplit, today));
    size_t adverts = 0;
    // The next day's first break may start a little before midnight.
    for (const int32_t day : {today - 1, today, today + 1})
        adverts += TellCutShortBreaks(day);
    // Once for all, where the operator looks; each has its line in the error file.
    if (adverts > 0)
        GeneralFunctions::TellProblem(std::to_string(adverts) +
                                      " adverts of breaks cut short when the program stopped did "
                                      "not play whole: each is in the error file");
    startToTell_ = last;
    firstStart_ = last < 0;
    startCue_ = {today, ClockCueFrom(today)};
    startInstant_ = Platform::Clock::NowInstant();
    BreaksDone::MarkStarted(kSplit, today, std::floor(startCue_.second));
    // A log not in yet (delivered, not taken) is told as it goes in.
    if (DayLogTaken(today)) TellBreaksAtStart(last);
}

bool SplitEngine::DayLogTaken(int32_t day) {
    return ZEL_Common::WorkingLogState(kSplit,
                                       ZEL_Common::GetDestinationLogPath(kSplit, day, false)) !=
               ZEL_Common::LogState::Missing &&
           !DayLogBreaks(day).empty();
}

void SplitEngine::TellStartOnceLogIsIn() {
    if (startToTell_ && LogOpen() && DayLogTaken(startCue_.first))
        TellBreaksAtStart(*startToTell_, keptCue_.time < 0);
    // The day before's, its log in after the start's day's.
    if (dayBeforeToTell_ && DayLogTaken(startCue_.first - 1)) {
        const double last = *std::exchange(dayBeforeToTell_, std::nullopt);
        SayPassedAtStart(TellBreaksPassedWhileDown(startCue_.first - 1, last), last);
    }
}

void SplitEngine::TellBreaksAtStart(double last, bool playsLate) {
    startToTell_.reset();
    // The start's day and the day before, as they were at the start, however late the log.
    const int32_t today = startCue_.first > 0 ? startCue_.first : Platform::Clock::Today();
    size_t breaks = 0;
    if (!DayLogTaken(today - 1))
        dayBeforeToTell_ = last;
    else
        breaks += TellBreaksPassedWhileDown(today - 1, last);
    // A slave's log in after the start: those breaks passed before it came in, whether or not
    // the program ran then (not known), and none plays late by its clock.
    const bool cameLater = LogInAfterStart(today) >= 0;
    const bool logLate = HasMaster() && cameLater;
    if (!logLate || last < 0) breaks += TellBreaksPassedWhileDown(today, last);
    const size_t late = playsLate && !logLate ? TellBreaksPlayedLate(today, last < 0) : 0;
    // A slave whose log came in after the start says the breaks of that day it passed since,
    // not its master's (its taking's, when a cue of the master's kept for the log decides).
    std::pair<int32_t, float> to{today, ClockCueFrom(today)};
    if (Following())
        to = std::min(to, {mastersBreak_.date, mastersBreak_.time - kSameBreakSeconds});
    // Its log in after the start: those a run before it left unsaid too.
    if (HasMaster() && playsLate)
        PassBreaksBetween(cameLater ? UnheardFrom(today) : std::pair{today, StartedFrom(today)}, to,
                          Passing::LogIn);
    SayPassedAtStart(breaks, last);
    if (late > 0)
        GeneralFunctions::TellProblem(std::to_string(late) + " advert breaks whose time passed " +
                                      StartedAfter(last < 0) +
                                      " are played late, within the late limit: each is in the "
                                      "error file");
}

void SplitEngine::SayPassedAtStart(size_t breaks, double last) {
    if (breaks > 0)
        GeneralFunctions::TellProblem(
            std::to_string(breaks) +
            (last < 0 ? " advert breaks were dumped at the first start because their time passed "
                        "more than the late limit before it: each is in the error file"
                      : " advert breaks were passed over because their time passed while the "
                        "program was stopped: each is in the error file"));
}

size_t SplitEngine::TellBreaksPlayedLate(int32_t day, bool first) {
    // Played by the clock from the start on, one after another: each break it may still cue
    // whose second has gone and that can end before the next break's second.
    if (MainSettings::Settings().General.AutoPlayAdBreaks == 0) return 0;
    const BreaksDone::LogBreaks log = DayLogBreaks(day);
    const float cueFrom = ClockCueFrom(day);
    const double drop = MainSettings::Settings().General.DropLateAdBreaks * 60.0;
    // The breaks the clock plays from now on: not done, nor past the late-dump limit.
    std::vector<int32_t> cueable;
    for (const BreaksDone::LogBreak& b : log)
        if (b.time >= cueFrom && (drop <= 0 || SecondsLate(day, b.time) < drop) &&
            ClockMayCueIn(log, day, static_cast<float>(b.time)))
            cueable.push_back(b.time);
    size_t told = 0;
    double busy = 0; // seconds from now until the breaks played late before this one end
    // Those due before the start, not after it while its log was not in.
    const double start = startCue_.first > 0 ? TimeOfDayAt(day, startInstant_) : 86400.0;
    for (size_t i = 0;
         i < cueable.size() && SecondsLate(day, cueable[i]) >= 1.0 && cueable[i] < start; ++i) {
        float length = 0;
        for (const AdvertEntry& advert : DayBreakAdverts(day, cueable[i]))
            if (advert.Playable()) length += PlayLength(advert);
        const double next = i + 1 < cueable.size() ? -SecondsLate(day, cueable[i + 1])
                                                   : std::numeric_limits<double>::infinity();
        // Passed over as it comes, with its own line.
        if (SecondsLate(day, cueable[i]) > kLateGrace && busy + length > next) continue;
        busy += length;
        ZEL_Specific::WriteErrorLog(kSplit, "[Code:ADT4] Playing " + BreakName(day, cueable[i]) +
                                                " late because its time passed " +
                                                StartedAfter(first));
        ++told;
    }
    return told;
}

size_t SplitEngine::TellCutShortBreaks(int32_t day) {
    size_t told = 0;
    for (const BreaksDone::CutShort& cut : BreaksDone::CutShortBreaks(kSplit, day)) {
        std::vector<AdvertEntry> adverts = DayBreakAdverts(day, cut.time);
        for (const BreaksDone::LostAdvert& lost : cut.missing) {
            const auto at = std::find_if(adverts.begin(), adverts.end(), [&](const auto& a) {
                return a.CartNumber == lost.cart && a.Reference == lost.reference;
            });
            const AdvertEntry advert = at != adverts.end() ? *at : AdvertEntry{};
            if (at != adverts.end()) adverts.erase(at);
            // A line that could never play was not cut short: it gets its pass-over's line.
            if (advert.CartNumber != 0 && !advert.Playable()) {
                ZEL_Specific::WriteErrorLog(
                    kSplit, PassOverLine(advert, day, static_cast<float>(cut.time)));
                continue;
            }
            const std::string name = BreakAdverts::Name(lost.cart, advert.Title, lost.reference);
            ZEL_Specific::WriteErrorLog(
                kSplit, lost.onAir >= 0
                            ? CutShortLine(day, cut.time, name, lost.onAir, -1.0f, advert.Length,
                                           kStoppedDuringBreak)
                            : "[Code:ADC2] " + name + " of the " + BreakName(day, cut.time) +
                                  " did not play because the program stopped during the break");
            ++told;
        }
        BreaksDone::MarkEnded(kSplit, day, static_cast<float>(cut.time));
    }
    return told;
}

BreaksDone::LogBreaks SplitEngine::DayLogBreaks(int32_t day) {
    BreaksDone::LogBreaks log;
    ReadDayLog(day, 0.0f, [&](int16_t number) {
        log = ReadLogBreaks(number);
        return 0.0f;
    });
    return log;
}

std::vector<AdvertEntry> SplitEngine::DayBreakAdverts(int32_t day, int32_t time) {
    std::vector<AdvertEntry> adverts;
    ReadDayLog(day, 0.0f, [&](int16_t number) {
        const int32_t position = GetNextAdBreakFilePosFNo(number, static_cast<float>(time));
        if (position > 0 && std::lround(LineTimeAt(number, position)) == time)
            adverts = BreakAdverts::ReadAt(kSplit, number, position, true);
        return 0.0f;
    });
    return adverts;
}

std::string SplitEngine::CutShortLine(int32_t day, int32_t time, const std::string& advert,
                                      double since, float aired, float length,
                                      const std::string& because) {
    const double onAir = (since - std::floor(since)) * 86400.0;
    const std::string of = length > 0 ? " of its " + SecondsText(length) + " s" : " of it";
    return "[Code:ADC2] " + advert + " of the " + BreakName(day, time) + " was cut short because " +
           because + ": it went on air at " +
           GeneralFunctions::FormatDuration(std::floor(onAir + 1e-6), 2) + " and aired for " +
           (aired >= 0 ? SecondsText(aired) + " s" : std::string("part")) + of;
}

size_t SplitEngine::TellBreaksPassedWhileDown(int32_t day, double last) {
    // A break the program had yet to dump when it was last running, and that the clock no
    // longer cues, passed while it was stopped. A first start passes those due in the late
    // limit before the limit's, as the running clock would have dumped them.
    const double drop = MainSettings::Settings().General.DropLateAdBreaks * 60.0;
    const bool first = last < 0;
    if (first && drop <= 0) return 0;
    // A first start's: the late limit before the start's own limit.
    double after = first ? (startCue_.first > 0 ? TimeOfDayAt(day, startInstant_ - 2 * drop)
                                                : TimeOfDayLateBy(day, 2 * drop))
                         : (last - day) * 86400.0 - drop;
    const BreaksDone::LogBreaks log = DayLogBreaks(day);
    // With no limit a break cued when the program stopped waited for its play, however old:
    // from the last break done.
    if (!first && drop <= 0) {
        double done = -1.0;
        for (const BreaksDone::LogBreak& b : log)
            if (BreaksDone::IsRecorded(kSplit, day, static_cast<float>(b.time), b.adverts, log))
                done = b.time;
        after = std::min(after, done);
    }
    // Passed while it was stopped: up to where the start's clock cued from.
    const float cueFrom = std::min(ClockCueFrom(day), StartedFrom(day));
    const double start = startCue_.first > 0 ? startInstant_ : Platform::Clock::NowInstant();
    size_t told = 0;
    for (const BreaksDone::LogBreak& b : log) {
        if (b.time <= after || b.time >= cueFrom ||
            BreaksDone::IsRecorded(kSplit, day, static_cast<float>(b.time), b.adverts, log))
            continue;
        // One of a day before the start's that the late limit had not passed by the start
        // (without a limit, any) waited, or was never cued: its day had ended.
        const bool dayEnded =
            day < Platform::Clock::MomentOf(start).day &&
            (drop <= 0 || Platform::Clock::InstantOf(day, b.time).seconds > start - drop);
        ZEL_Specific::WriteErrorLog(
            kSplit, first && !dayEnded
                        ? LateDumpLine(day, static_cast<float>(b.time))
                        : "[Code:ADT3] Passed over " + BreakName(day, b.time) + " because " +
                              (dayEnded ? "its day had ended when the program started"
                                        : "its time passed while the program was stopped"));
        BreaksDone::MarkDone(kSplit, day, static_cast<float>(b.time), b.adverts,
                             first && !dayEnded ? "dumped" : "passed while down");
        ++told;
    }
    return told;
}

std::string SplitEngine::StartedAfter(bool first) {
    return first ? "before the program started" : "while the program was stopped";
}

std::string SplitEngine::LateDumpLine(int32_t BreakDate, float BreakTime) {
    return "[Code:ADT1] Automatically dumped " + BreakName(BreakDate, BreakTime) +
           " because not told to play within time allowed";
}
