// Machines in step: the break a machine tells its slaves, the cues it holds through a break,
// the cues kept until a log is in, and how a slave follows the words of its master.
#include "breaks/BreakAdverts.h"
#include "breaks/BreaksDone.h"
#include "breaks/LogSupport.h"
#include "breaks/SplitEngine.h"
#include "breaks/ZEL_Common.h"
#include "breaks/ZEL_Specific.h"
#include "core/GeneralFunctions.h"
#include "core/MainSettings.h"
#include "platform/Clock.h"
#include "platform/VB.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// "hh:mm:ss advert break of dd/mm/yyyy"
std::string BreakName(int32_t day, float time) {
    return GeneralFunctions::FormatDuration(time, 2) + " advert break of " + VB::ShortDate(day);
}

} // namespace

std::string SplitEngine::CueWord(int32_t LogDate, float Time) {
    return "AD_CUE " + std::to_string(LogDate) + " " + LogSupport::SingleText(Time);
}

bool SplitEngine::IsCued(int32_t LogDate, float Time) const {
    const ZEL_Common::SplitRecord& split = *Breaks::Split(kSplit);
    return split.CuedBreakPos > 0 && split.CuedBreakDate == LogDate &&
           std::lround(split.CuedBreakTime) == std::lround(Time);
}

std::pair<int32_t, float> SplitEngine::BreakAfter(int32_t LogDate, float Time, bool byClock) {
    // Lines of one break share its time: 0.1 s on is the next break.
    std::pair<int32_t, float> after{LogDate, FirstBreakTimeFrom(LogDate, Time + 0.1f, byClock)};
    if (after.second < 0) after = {LogDate + 1, FirstBreakTimeFrom(LogDate + 1, 0.0f, byClock)};
    return after;
}

std::pair<int32_t, float> SplitEngine::NextBreakToPlay() {
    const ZEL_Common::SplitRecord& split = Split();
    if (split.CuedBreakPos <= 0 || split.CuedBreakTime < 0) return {0, -1.0f};
    if (!Breaks::State().BreakRunning) return {split.CuedBreakDate, split.CuedBreakTime};
    // The running break is the cued one: what comes after it has not been played.
    if (heldCue_.time >= 0) {
        const std::pair<int32_t, float> held =
            HeldCueBreak(heldCue_, split.CuedBreakDate, split.CuedBreakTime);
        if (held.second >= 0) return held;
    }
    const std::pair<int32_t, float> after =
        BreakAfter(split.CuedBreakDate, split.CuedBreakTime, true);
    return after.second >= 0 ? after : std::pair<int32_t, float>{0, -1.0f};
}

std::string SplitEngine::NextBreakCueWord() {
    const auto [date, time] = NextBreakToPlay();
    return time < 0 ? "" : CueWord(date, time);
}

std::vector<std::string> SplitEngine::WordsForNewSlave(double withinSeconds) {
    const ZEL_Common::SplitRecord& split = Split();
    // A slave that calls back as a break starts plays it, late by no more than its call.
    if (Breaks::State().BreakRunning && split.CuedBreakTime >= 0 &&
        Platform::Clock::NowInstant() - breakStartedAt_ <= withinSeconds)
        return {CueWord(split.CuedBreakDate, split.CuedBreakTime), "AD_PLAY"};
    const std::string cue = NextBreakCueWord();
    if (cue.empty()) return {};
    return {cue};
}

void SplitEngine::HoldCueUntilBreakEnds(std::optional<int32_t> LogDate, float Time,
                                        const std::string& from) {
    // The day is fixed now: at the break's end the split may be on the next day's log.
    if (Breaks::State().BreakRunning)
        heldCue_ = {LogDate.value_or(Split().LoadedLogDate), Time, from};
}

std::pair<int32_t, float> SplitEngine::HeldCueBreak(const HeldCue& cue, int32_t EndedDate,
                                                    float EndedTime) {
    if (cue.openDay) return {cue.date, FirstBreakTimeFrom(cue.date, StartedFrom(cue.date), true)};
    if (cue.time < 0 || cue.date < EndedDate || (cue.date == EndedDate && cue.time <= EndedTime))
        return {cue.date, -1.0f};
    return {cue.date, FirstBreakTimeFrom(cue.date, cue.time, false)};
}

float SplitEngine::StartedFrom(int32_t LogDate) const {
    if (startCue_.first == 0 || LogDate > startCue_.first) return 0.0f;
    return LogDate == startCue_.first ? startCue_.second : 86400.0f;
}

void SplitEngine::OpenDay(int32_t LogDate) {
    if (Breaks::State().BreakRunning) {
        // The break on air plays to its end; the day is opened then.
        Trace("AD_OPENDAY:Held(Break running):" + VB::ShortDate(LogDate));
        heldCue_ = {LogDate, 0.0f, "", true};
        return;
    }
    // A day without a log leaves the open log and its cue as they were.
    if (!ZEL_Common::OpenLogForDate(kSplit, LogDate)) {
        Trace("AD_OPENDAY:No log for " + VB::ShortDate(LogDate));
        // Opened when the look at its delivered log takes it.
        openDayWanted_ = LogDate;
        return;
    }
    openDayWanted_ = 0;
    // The breaks before the program started are the start's, said once as it says them.
    TellStartOnceLogIsIn();
    int32_t position = NextClockBreakFilePos(StartedFrom(LogDate));
    // A day with none left: the next day's first break is the next to play.
    if (position == 0) position = OpenNextDayLog(false);
    if (position != 0) SetCurrentBreakPos(position, false, true, false);
    cueNamed_ = false;
    TakeKeptCue();
}

bool SplitEngine::RefuseSlavesCue(std::optional<int32_t> LogDate, float Time,
                                  const std::string& from) {
    const int32_t date = LogDate.value_or(Split().LoadedLogDate);
    const float named = DoneBreakAt(date, Time, false);
    if (named < 0) return false;
    const std::string what = BreakName(date, named);
    Trace("AD_CUE:Refused(done):" + what + ":" + from);
    const std::pair<int32_t, int32_t> refused{date, static_cast<int32_t>(std::lround(named))};
    if (refusedCue_ == refused) return true;
    refusedCue_ = refused;
    const std::string text = "Refused the cue of the " + what + " from " + from +
                             ": that break was played or dumped already";
    ZEL_Specific::WriteErrorLog(kSplit, "[Code:ADN1] " + text);
    GeneralFunctions::TellProblem(text);
    return true;
}

float SplitEngine::DoneBreakAt(int32_t LogDate, float Time, bool orTold) {
    float done = -1.0f;
    ReadDayLog(LogDate, 0.0f, [&](int16_t number) {
        const int32_t position = GetNextAdBreakFilePosFNo(number, Time);
        if (position <= 0) return 0.0f;
        const float time = LineTimeAt(number, position);
        const BreaksDone::LogBreaks log = ReadLogBreaks(number);
        const auto at = BreaksDone::FindBreak(log, static_cast<int32_t>(std::lround(time)));
        const BreaksDone::AdvertKeys keys =
            at != log.end() ? at->adverts : BreaksDone::AdvertKeys{};
        if (orTold ? BreaksDone::IsRecorded(kSplit, LogDate, time, keys, log)
                   : BreaksDone::IsDone(kSplit, LogDate, time, keys, log))
            done = time;
        return 0.0f;
    });
    return done;
}

void SplitEngine::CueFromNetwork(std::optional<int32_t> LogDate, float Time) {
    const ZEL_Common::SplitRecord& split = Split();
    // Without a day, and no log loaded, the cue names a time of the clock's day.
    const int32_t date =
        LogDate.value_or(split.LoadedLogDate > 0 ? split.LoadedLogDate : Platform::Clock::Today());
    SetCurrentAdBreakTime(date, Time, false, true);
    if (LogOpen() && split.LoadedLogDate == date) {
        DropKeptCue();
        return;
    }
    KeepCue(date, Time, false);
}

void SplitEngine::KeepCue(int32_t LogDate, float Time, bool fromMaster) {
    if (keptCue_.date != LogDate || keptCue_.time != Time) {
        DropKeptCue();
        keptCue_ = {LogDate, Time, {}, false};
    }
    keptCue_.fromMaster = fromMaster;
    Trace("AD_CUE:Kept until the log of " + VB::ShortDate(LogDate) +
          " is in:" + GeneralFunctions::FormatDuration(Time, 2));
}

void SplitEngine::RetryKeptCue() {
    if (keptCue_.time < 0 || Breaks::State().BreakRunning) return;
    // Another day's log is opened as a cue of it opens it, once it is in.
    if (LogOpen() && Split().LoadedLogDate != keptCue_.date)
        SetCurrentAdBreakTime(keptCue_.date, keptCue_.time, false, true);
    TakeKeptCue();
}

bool SplitEngine::KeepWordWithKeptCue(bool play) {
    // A log that came in by a path that has not taken the cue yet: taken now.
    RetryKeptCue();
    if (keptCue_.time < 0) return false;
    keptCue_.words.emplace_back(Platform::Clock::NowInstant(), play);
    Trace(std::string(play ? "AD_PLAY" : "AD_DUMP") + ":Kept until the log of " +
          VB::ShortDate(keptCue_.date) + " is in");
    return true;
}

void SplitEngine::DropKeptCue() {
    const KeptCue kept = std::exchange(keptCue_, KeptCue{});
    const bool played =
        std::any_of(kept.words.begin(), kept.words.end(),
                    [](const std::pair<double, bool>& word) { return word.second; });
    if (kept.time < 0 || !kept.fromMaster || !played ||
        BreaksDone::IsRecorded(kSplit, kept.date, kept.time, {}, {}))
        return;
    // The master played it before its log was in here.
    const std::string line = "[Code:ADN2] Passed over " + BreakName(kept.date, kept.time) +
                             " because its log was not in when the master played it";
    ZEL_Specific::WriteErrorLog(kSplit, line);
    BreaksDone::MarkDone(kSplit, kept.date, kept.time, {}, "passed over");
    GeneralFunctions::TellProblem(line.substr(line.find(']') + 2));
}

bool SplitEngine::KeepPlayWithKeptCue() {
    return KeepWordWithKeptCue(true);
}

int32_t SplitEngine::MastersDay(std::optional<int32_t> LogDate) const {
    if (LogDate) return *LogDate;
    if (mastersBreak_.time >= 0) return mastersBreak_.date;
    const ZEL_Common::SplitRecord& split = *Breaks::Split(kSplit);
    return split.LoadedLogDate > 0 ? split.LoadedLogDate : Platform::Clock::Today();
}

void SplitEngine::CueFromMaster(std::optional<int32_t> LogDate, float Time, bool Joining) {
    const ZEL_Common::SplitRecord& split = Split();
    const int32_t date = MastersDay(LogDate);
    // The same break named again keeps what was heard of it. Another, named as the master's
    // break on air ends, is the one it cued after it: that break has ended there.
    if (mastersBreak_.date != date || std::lround(mastersBreak_.time) != std::lround(Time)) {
        if (Platform::Clock::NowInstant() > masterOnAirUntil_ - 1.0) masterOnAirUntil_ = 0;
        mastersBreak_ = {date, Time, std::nullopt};
    }
    if (Joining) masterOnAirUntil_ = 0;
    if (Breaks::State().BreakRunning) {
        heldCue_ = {date, Time, "", false, true};
        return;
    }
    // A break played, dumped or passed over here is never cued again by the master's word
    // (this machine's clock went first, or it comes back during the master's break): the
    // master's words move on from it.
    if (DoneBreakAt(date, Time, true) >= 0) {
        Trace("AD_CUE:Not cued: the master's " + BreakName(date, Time) +
              " was played, dumped or passed over here already");
        DropKeptCue();
        return;
    }
    const bool dayIn = LogOpen() && split.LoadedLogDate == date;
    SetCurrentAdBreakTime(date, Time, false, true);
    const bool cued = LogOpen() && split.LoadedLogDate == date;
    // Joining, or its log in as the master names it (a late log): the breaks before the
    // master's passed here unplayed since the program started (whatever the master did
    // meanwhile, this machine did not hear it) are said; those of a day whose log is not in
    // yet as it goes in.
    if (Joining || (cued && !dayIn)) {
        const int32_t from = startCue_.first > 0 ? std::min(startCue_.first, date) : date;
        PassBreaksBetween({from, StartedFrom(from)}, {date, Time},
                          Joining ? "it was due before this machine joined its master"
                                  : "its log came in after its time");
    }
    if (!cued) return KeepCue(date, Time, true);
    DropKeptCue();
    if (split.CuedBreakDate == date) mastersBreak_.time = split.CuedBreakTime;
}

float SplitEngine::BreakSeconds(int32_t LogDate, float Time) {
    float seconds = 0;
    for (const AdvertEntry& advert :
         DayBreakAdverts(LogDate, static_cast<int32_t>(std::lround(Time))))
        if (advert.Playable()) seconds += PlayLength(advert);
    return seconds;
}

SplitEngine::MastersBreak SplitEngine::MastersBreakAt(const MastersBreak& named, double at) {
    if (named.time < 0 || !named.playedAt ||
        at < *named.playedAt + BreakSeconds(named.date, named.time) + kWordGrace)
        return named;
    const auto [date, time] = BreakAfter(named.date, named.time, false);
    return time < 0 ? named : MastersBreak{date, time, std::nullopt};
}

SplitEngine::MastersBreak SplitEngine::MastersBreakAfter(const MastersBreak& named, bool play,
                                                         double at) {
    MastersBreak now = MastersBreakAt(named, at);
    if (play) {
        if (!now.playedAt) now.playedAt = at;
        return now;
    }
    // Dumped there: the master cues the break after it.
    const auto [date, time] = BreakAfter(now.date, now.time, false);
    return {date, time, std::nullopt};
}

bool SplitEngine::PlayFromMaster(bool Joining) {
    if (KeepWordWithKeptCue(true)) return true;
    if (mastersBreak_.time < 0) return false;
    const double now = Platform::Clock::NowInstant();
    // The master's break is on air still: heard twice, or while the master plays, where it is
    // not taken.
    if (!Joining && now < masterOnAirUntil_) {
        Trace("AD_PLAY:Not played: the master's break is on air");
        return true;
    }
    const MastersBreak master = MastersBreakAfter(mastersBreak_, true, now);
    mastersBreak_ = master;
    if (master.time < 0) return false;
    // Heard as this machine joins, it started a while before: when is not known.
    masterOnAirUntil_ = Joining ? 0 : now + BreakSeconds(master.date, master.time) + kWordGrace;
    // Done here already: never played again at the master's word.
    if (DoneBreakAt(master.date, master.time, true) >= 0) {
        Trace("AD_PLAY:Not played: the master's " + BreakName(master.date, master.time) +
              " was played, dumped or passed over here already");
        return true;
    }
    // Another break on air here: the master's is followed as that one ends.
    if (Breaks::State().BreakRunning && !IsCued(master.date, master.time)) return true;
    if (!IsCued(master.date, master.time)) {
        CueFromMaster(master.date, master.time, false);
        mastersBreak_ = master;
        // Its day's log not in: kept with the cue.
        if (!IsCued(master.date, master.time)) {
            KeepWordWithKeptCue(true);
            return true;
        }
    }
    if (Joining) SayPlayedLateAsJoined("this machine joined its master while it played there");
    return false;
}

bool SplitEngine::DumpFromMaster() {
    if (KeepWordWithKeptCue(false)) return false;
    if (mastersBreak_.time < 0) return true;
    const double now = Platform::Clock::NowInstant();
    const MastersBreak master = MastersBreakAt(mastersBreak_, now);
    mastersBreak_ = MastersBreakAfter(mastersBreak_, false, now);
    // The break on air here is dumped when it is the master's; none other is cued over it.
    if (master.time < 0) return true;
    if (Breaks::State().BreakRunning) {
        if (IsCued(master.date, master.time)) return true;
        Trace("AD_DUMP:Not taken: the master's " + BreakName(master.date, master.time) +
              " is not the break on air here");
        return false;
    }
    if (DoneBreakAt(master.date, master.time, true) >= 0) {
        Trace("AD_DUMP:Not taken: the master's " + BreakName(master.date, master.time) +
              " was played or dumped here already");
        return false;
    }
    if (IsCued(master.date, master.time)) return true;
    SetCurrentAdBreakTime(master.date, master.time, false, false);
    return IsCued(master.date, master.time);
}

bool SplitEngine::TakeKeptCue() {
    const ZEL_Common::SplitRecord& split = Split();
    if (keptCue_.time < 0 || Breaks::State().BreakRunning || !LogOpen() ||
        split.LoadedLogDate != keptCue_.date)
        return false;
    const KeptCue kept = std::exchange(keptCue_, KeptCue{});
    Trace("AD_CUE:Taken as the log is in:" + VB::ShortDate(kept.date) + " " +
          GeneralFunctions::FormatDuration(kept.time, 2) + ":" + std::to_string(kept.words.size()) +
          " words since");
    // The break the words since moved the master on to, as it is now: never one it played.
    MastersBreak master{kept.date, FirstBreakTimeFrom(kept.date, kept.time, false), std::nullopt};
    if (master.time < 0) return false;
    for (const auto& [at, play] : kept.words)
        master = MastersBreakAfter(master, play, at);
    master = MastersBreakAt(master, Platform::Clock::NowInstant());
    if (kept.fromMaster) mastersBreak_ = master;
    // One played, dumped or said passed here is not played: the next one.
    while (master.time >= 0 && DoneBreakAt(master.date, master.time, true) >= 0) {
        const auto [date, time] = BreakAfter(master.date, master.time, false);
        master = {date, time, std::nullopt};
    }
    if (master.time < 0) return false;
    SetCurrentAdBreakTime(master.date, master.time, false, true);
    if (!IsCued(master.date, master.time)) return false;
    PassBreaksBetween({kept.date, StartedFrom(kept.date)}, {master.date, master.time},
                      "its log came in after its time");
    if (!master.playedAt) return true;
    // On the master's air still: played late, as the other machines play it, unless the
    // late-dump limit has passed it.
    const int16_t drop = MainSettings::Settings().General.DropLateAdBreaks;
    if (drop == 0 || SecondsLate(split.CuedBreakDate, split.CuedBreakTime) < drop * 60.0) {
        SayPlayedLateAsJoined("its log came in while it played there");
        PlayBreak(false);
    }
    return true;
}

void SplitEngine::CatchUpWithMaster() {
    const MastersBreak master = mastersBreak_;
    if (master.time < 0 || !master.playedAt || Breaks::State().BreakRunning ||
        DoneBreakAt(master.date, master.time, true) >= 0)
        return;
    if (!IsCued(master.date, master.time)) CueFromMaster(master.date, master.time, false);
    if (!IsCued(master.date, master.time)) return;
    // Still on the master's air: played late; else passed over, as the master played it.
    if (Platform::Clock::NowInstant() < *master.playedAt + BreakSeconds(master.date, master.time)) {
        SayPlayedLateAsJoined("the master started it while this machine played another break");
        return PlayBreak(false);
    }
    PassBreaksBetween({master.date, master.time}, {master.date, master.time + 0.5f},
                      "the master played it while this machine played another break", true);
    CueNextBreak(false, false);
}

void SplitEngine::PassBreaksBetween(std::pair<int32_t, float> From, std::pair<int32_t, float> To,
                                    const std::string& why, bool played) {
    size_t passed = 0;
    for (int32_t day = From.first; day <= To.first && From.first > 0; ++day) {
        const float from = day == From.first ? From.second : 0.0f;
        const float to = day == To.first ? To.second : 86400.0f;
        const BreaksDone::LogBreaks log = DayLogBreaks(day);
        for (const BreaksDone::LogBreak& b : log) {
            const auto time = static_cast<float>(b.time);
            if (time < from || time >= to || (!played && SecondsLate(day, time) <= 0) ||
                BreaksDone::IsRecorded(kSplit, day, time, b.adverts, log))
                continue;
            ZEL_Specific::WriteErrorLog(kSplit, "[Code:ADN2] Passed over " + BreakName(day, time) +
                                                    " because " + why);
            BreaksDone::MarkDone(kSplit, day, time, b.adverts, "passed over");
            ++passed;
            // Never played after that: the master's break is cued next, once its log is in.
            if (IsCued(day, time) && !Breaks::State().BreakRunning) MarkNothingCued();
        }
    }
    if (passed > 0)
        GeneralFunctions::TellProblem(std::to_string(passed) +
                                      " advert breaks that passed before this machine followed "
                                      "its master were passed over: each is in the error file");
}

void SplitEngine::SayPlayedLateAsJoined(const std::string& why) {
    const ZEL_Common::SplitRecord& split = Split();
    const std::string line = "[Code:ADN3] Playing " +
                             BreakName(split.CuedBreakDate, split.CuedBreakTime) +
                             " late, as the other machines play it: " + why;
    ZEL_Specific::WriteErrorLog(kSplit, line);
    GeneralFunctions::TellProblem(line.substr(line.find(']') + 2));
}
