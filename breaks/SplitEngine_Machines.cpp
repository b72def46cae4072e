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
#include <limits>
#include <utility>

std::string SplitEngine::BreakName(int32_t day, float time) {
    return GeneralFunctions::FormatDuration(time, 2) + " advert break of " + VB::ShortDate(day);
}

std::string SplitEngine::CueWord(int32_t LogDate, float Time, const char* Mark) {
    return "AD_CUE " + std::to_string(LogDate) + " " + LogSupport::SingleText(Time) + " " + Mark;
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
    // The master's break passes down the chain as it named it: each machine finds its own.
    if (Following()) return CueWord(mastersBreak_.date, mastersBreak_.time);
    const auto [date, time] = NextBreakToPlay();
    return time < 0 ? "" : CueWord(date, time);
}

std::vector<std::string> SplitEngine::WordsForNewSlave(double withinSeconds) {
    const ZEL_Common::SplitRecord& split = Split();
    const double now = Platform::Clock::NowInstant();
    // A slave that calls back as a break starts plays it, late by no more than its call; one
    // that calls later hears it named on air.
    const auto onAir = [&](int32_t date, float time, double since) {
        return now - since <= withinSeconds
                   ? std::vector<std::string>{CueWord(date, time), "AD_PLAY"}
                   : std::vector<std::string>{CueWord(date, time, "ONAIR")};
    };
    if (Following())
        return mastersBreak_.playedAt
                   ? onAir(mastersBreak_.date, mastersBreak_.time, *mastersBreak_.playedAt)
                   : std::vector<std::string>{NextBreakCueWord()};
    if (Breaks::State().BreakRunning && split.CuedBreakTime >= 0)
        return onAir(split.CuedBreakDate, split.CuedBreakTime, breakStartedAt_);
    // Asked to play and held by a cart group: the slave hears it start.
    slavesHearStart_ =
        slavesHearStart_ ||
        playAsked_ == std::pair<int32_t, int32_t>{split.CuedBreakDate, split.CuedBreakPos};
    const std::string cue = NextBreakCueWord();
    if (cue.empty()) return {};
    return {cue};
}

void SplitEngine::HoldCueUntilBreakEnds(std::optional<int32_t> LogDate, float Time,
                                        const std::string& from) {
    // The day is fixed now: at the break's end the split may be on the next day's log.
    if (Breaks::State().BreakRunning) heldCue_ = {LogDate.value_or(DaylessDay()), Time, from};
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
    const ZEL_Common::SplitRecord& split = Split();
    const std::pair<int32_t, int32_t> before{split.CuedBreakDate, split.CuedBreakPos};
    // The breaks before the program started are the start's, said once as it says them.
    TellStartOnceLogIsIn();
    int32_t position = NextClockBreakFilePos(StartedFrom(LogDate));
    // A day with none left: the next day's first break is the next to play.
    if (position == 0) position = OpenNextDayLog(false);
    if (position != 0) SetCurrentBreakPos(position, false, true, false);
    cueNamed_ = false;
    TakeKeptCue();
    // A slave plays its master's break: the one its master names as it opens the day.
    if (Following()) return FollowMastersBreak();
    NameCueAgain(before);
}

void SplitEngine::FollowMastersBreak() {
    if (Following()) FollowMaster(mastersBreak_.date, mastersBreak_.time, true, Passing::Followed);
}

void SplitEngine::NameCueAgain(std::pair<int32_t, int32_t> before) {
    const ZEL_Common::SplitRecord& split = Split();
    if (!sender_ || before != std::pair<int32_t, int32_t>{split.CuedBreakDate, split.CuedBreakPos})
        return;
    if (const std::string cue = NextBreakCueWord(); !cue.empty()) sender_->SendMessageToSlaves(cue);
}

bool SplitEngine::RefuseSlavesCue(std::optional<int32_t> LogDate, float Time,
                                  const std::string& from) {
    const int32_t date = LogDate.value_or(DaylessDay());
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
    const int32_t date = LogDate.value_or(DaylessDay());
    const std::pair<int32_t, int32_t> before{split.CuedBreakDate, split.CuedBreakPos};
    SetCurrentAdBreakTime(date, Time, false, true);
    NameCueAgain(before);
    if (LogOpen() && split.LoadedLogDate == date) {
        DropKeptCue();
        return;
    }
    KeepCue(date, Time, false);
}

void SplitEngine::KeepCue(int32_t LogDate, float Time, bool fromMaster, bool named) {
    if (keptCue_.date != LogDate || keptCue_.time != Time) {
        DropKeptCue();
        keptCue_ = {LogDate, Time, {}, false};
    }
    keptCue_.fromMaster = fromMaster;
    keptCue_.named = named;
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
    // The master's breaks played before the log was in are said as it goes in, each as this
    // machine's log has it.
    keptCue_ = KeptCue{};
}

bool SplitEngine::KeepPlayWithKeptCue() {
    return KeepWordWithKeptCue(true);
}

int32_t SplitEngine::DaylessDay() {
    // A day that has ended is never cued again.
    return std::max(Breaks::Split(kSplit)->LoadedLogDate, Platform::Clock::Today());
}

int32_t SplitEngine::MastersDay(std::optional<int32_t> LogDate) const {
    if (LogDate) return *LogDate;
    if (mastersBreak_.time >= 0) return mastersBreak_.date;
    return DaylessDay();
}

float SplitEngine::OwnBreakAt(int32_t LogDate, float Time) {
    return ReadDayLog(LogDate, kNoLog, [&](int16_t number) {
        float nearest = -1.0f;
        for (const BreaksDone::LogBreak& b : ReadLogBreaks(number)) {
            const auto time = static_cast<float>(b.time);
            if (std::abs(time - Time) <= kSameBreakSeconds &&
                (nearest < 0 || std::abs(time - Time) < std::abs(nearest - Time)))
                nearest = time;
        }
        return nearest;
    });
}

std::pair<int32_t, float> SplitEngine::OwnBreakFrom(int32_t LogDate, float Time) {
    std::pair<int32_t, float> at{LogDate, FirstBreakTimeFrom(LogDate, Time, false)};
    if (at.second < 0) at = {LogDate + 1, FirstBreakTimeFrom(LogDate + 1, 0.0f, false)};
    while (at.second >= 0 && DoneBreakAt(at.first, at.second, true) >= 0) {
        const std::pair<int32_t, float> after = BreakAfter(at.first, at.second, false);
        if (after.first > LogDate + 1) return {LogDate, -1.0f};
        at = after;
    }
    return at;
}

bool SplitEngine::CuedIsNamed() {
    return !Following() ||
           IsCued(mastersBreak_.date, OwnBreakAt(mastersBreak_.date, mastersBreak_.time));
}

bool SplitEngine::CuedIsMastersBreak() {
    // One the master started is played at its word, or late with its line, never by the clock.
    return CuedIsNamed() && !(Following() && mastersBreak_.playedAt);
}

SplitEngine::MastersBreak SplitEngine::HeardOf(int32_t LogDate, float Time) const {
    MastersBreak heard{LogDate, -1.0f, std::nullopt};
    const auto take = [&](const MastersBreak& named) {
        if (named.time < 0 || named.date != LogDate ||
            std::abs(named.time - Time) > kSameBreakSeconds)
            return;
        heard.time = named.time;
        heard.dumped = heard.dumped || named.dumped;
        heard.logNotIn = heard.logNotIn || named.logNotIn;
        heard.named = heard.named || !named.guessed;
        // Its "AD_PLAY" heard first, else its naming on air as this machine joined.
        if (named.playedAt && (!heard.playedAt || (heard.beforeJoin && !named.beforeJoin))) {
            heard.playedAt = named.playedAt;
            heard.beforeJoin = named.beforeJoin;
        }
    };
    for (const MastersBreak& named : mastersPast_)
        take(named);
    take(mastersBreak_);
    return heard;
}

void SplitEngine::NoteMastersBreak(int32_t LogDate, float Time, bool Joining) {
    // The same break named again keeps what was heard of it. Another, named as the master's
    // break on air ends, is the one it cued after it: that break has ended there.
    if (mastersBreak_.date != LogDate || std::lround(mastersBreak_.time) != std::lround(Time)) {
        masterOnAirUntil_ = 0;
        if (mastersBreak_.time >= 0) mastersPast_.push_back(mastersBreak_);
        if (mastersPast_.size() > kMastersPastKept) mastersPast_.pop_front();
        mastersBreak_ = {Time >= 0 ? LogDate : 0, Time, std::nullopt, false};
    }
    if (Joining) masterOnAirUntil_ = 0;
}

void SplitEngine::CueFromMaster(std::optional<int32_t> LogDate, float Time, bool Joining,
                                Naming naming) {
    MasterHeard();
    // A master that never marks its cues (an older one) names its break with each cue of a day.
    if (naming != Naming::From) masterMarks_ = true;
    MastersCue(MastersDay(LogDate), Time, LogDate && (naming != Naming::From || !masterMarks_),
               Joining, LogDate && naming == Naming::OnAir);
}

void SplitEngine::MastersCue(int32_t LogDate, float Time, bool Named, bool Joining, bool OnAir) {
    // A cue that names the master's break: such a master names every break it cues. Another is
    // a time to cue from: the playout system's, or an older master's break.
    if (Named) masterNames_ = true;
    // While its break is on air the master names no break: a cue then is the playout system's,
    // which the master holds until it ends, and names where it goes after.
    if (!Named && Following() && mastersBreak_.playedAt && !mastersBreak_.dumped) {
        Trace("AD_CUE:Not followed: the master's break is on air");
        return;
    }
    if (Named || !masterNames_) NoteMastersBreak(LogDate, Time, Joining);
    // On the master's air as this machine joins: its own break of it is passed with those
    // before, and "AD_PLAY" heard meanwhile is that break's.
    if (OnAir && Named && !mastersBreak_.playedAt) {
        mastersBreak_.playedAt = Platform::Clock::NowInstant();
        mastersBreak_.beforeJoin = true;
    }
    if (Breaks::State().BreakRunning) {
        heldCue_ = {LogDate, Time, "", false, true, Named, OnAir};
        return;
    }
    FollowMaster(LogDate, Time, Named, Joining ? Passing::Joined : Passing::Followed, OnAir);
    // An older master's break is this machine's copy of it.
    const ZEL_Common::SplitRecord& split = Split();
    if (!masterNames_ && split.CuedBreakDate == LogDate) mastersBreak_.time = split.CuedBreakTime;
}

void SplitEngine::FollowMaster(int32_t LogDate, float Time, bool Named, Passing passing,
                               bool PastIt) {
    const ZEL_Common::SplitRecord& split = Split();
    // The master's day's log is opened to find its break there: the log open after is the cued
    // break's day's again, whatever is cued.
    const struct CuedDaysLog {
        SplitEngine& engine;
        ~CuedDaysLog() { engine.OpenCuedDaysLog(); }
    } cuedDaysLog{*this};
    // The playout system's time may fall a little after the break it means; an older master's
    // break may be a few seconds from this machine's.
    const auto ownBreak = [&] {
        return Named ? OwnBreakAt(LogDate, Time)
                     : FirstBreakTimeFrom(LogDate, Time - kSameBreakSeconds, false);
    };
    // The breaks before the one it goes to that it moves past unplayed are said: its cued
    // break, one a re-sent log added, those it may not have heard its master play.
    const auto passTo = [&](std::pair<int32_t, float> to) {
        std::pair<int32_t, float> from = UnheardFrom(LogDate);
        if (split.CuedBreakPos > 0 && split.CuedBreakTime >= 0)
            from = std::min(from, {split.CuedBreakDate, split.CuedBreakTime});
        PassBreaksBetween(from, to, passing);
        // The master's breaks played there that those days' logs have not.
        if (Named) SayPlayedNotInLog(from.first, to.first);
    };
    // A break played, dumped or passed over here is never cued again by the master's word
    // (this machine's clock went first, or it comes back during the master's break): the
    // master's words move on from it.
    const auto doneHere = [&](float own) {
        if (own < 0 || DoneBreakAt(LogDate, own, true) < 0) return false;
        Trace("AD_CUE:Not cued: the master's " + BreakName(LogDate, Time) +
              " was played, dumped or passed over here already");
        passTo({LogDate, own});
        DropKeptCue();
        return true;
    };
    float own = ownBreak();
    if (doneHere(own)) return;
    if (!LogOpen() || split.LoadedLogDate != LogDate) {
        if (!ZEL_Common::OpenLogForDate(kSplit, LogDate)) {
            // Kept until its log is in: the breaks of the days before it are passed now.
            if (LogOpen() && split.LoadedLogDate < LogDate) passTo({LogDate, 0.0f});
            KeepCue(LogDate, Time, true, Named);
            keptCue_.pastIt = PastIt;
            return;
        }
        TellStartOnceLogIsIn();
        own = ownBreak();
        if (doneHere(own)) return;
    }
    // Its own break of the master's (past it: the one after), else its own next one (none while
    // the next day's log is not in: those before the master's are passed all the same).
    const std::pair<int32_t, float> to = own >= 0 && !PastIt ? std::pair{LogDate, own}
                                         : own >= 0          ? OwnBreakFrom(LogDate, own + 0.1f)
                                                             : OwnBreakFrom(LogDate, Time);
    passTo(to.second >= 0 ? to : std::pair{LogDate, std::max(own + 0.1f, Time)});
    if (to.second >= 0) {
        SetCurrentAdBreakTime(to.first, to.second, false, true);
        waiting_.erase({to.first, static_cast<int32_t>(std::lround(to.second))});
    }
    DropKeptCue();
}

void SplitEngine::OpenCuedDaysLog() {
    const ZEL_Common::SplitRecord& split = Split();
    if (split.CuedBreakPos > 0 && split.CuedBreakDate > 0 &&
        split.LoadedLogDate != split.CuedBreakDate)
        ZEL_Common::OpenLogForDate(kSplit, split.CuedBreakDate);
}

float SplitEngine::BreakSeconds(int32_t LogDate, float Time) {
    float seconds = 0;
    for (const AdvertEntry& advert :
         DayBreakAdverts(LogDate, static_cast<int32_t>(std::lround(Time))))
        if (advert.Playable()) seconds += PlayLength(advert);
    return seconds;
}

SplitEngine::MastersBreak SplitEngine::Guessed(int32_t LogDate, float Time) {
    MastersBreak guess{LogDate, Time, std::nullopt};
    guess.guessed = true;
    return guess;
}

SplitEngine::MastersBreak SplitEngine::MastersBreakAt(const MastersBreak& named, double at) {
    if (named.time < 0 || !named.playedAt ||
        at < *named.playedAt + BreakSeconds(named.date, named.time) + kWordGrace)
        return named;
    const auto [date, time] = BreakAfter(named.date, named.time, false);
    return time < 0 ? named : Guessed(date, time);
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
    return Guessed(date, time);
}

SplitEngine::MastersBreak SplitEngine::OlderMastersBreak(bool play, double at) {
    // The master's break on air still, until its cue of the next as it ends: its word to play
    // heard again is not taken; its dump is of that break.
    if (at < masterOnAirUntil_) {
        if (play) return {};
        const MastersBreak master = mastersBreak_;
        masterOnAirUntil_ = 0;
        const auto [date, time] = BreakAfter(master.date, master.time, false);
        mastersBreak_ = Guessed(date, time);
        return master;
    }
    const MastersBreak master = MastersBreakAt(mastersBreak_, at);
    mastersBreak_ = MastersBreakAfter(mastersBreak_, play, at);
    return play ? mastersBreak_ : master;
}

bool SplitEngine::PlayFromMaster(Joined joined) {
    MasterHeard();
    // A break of a later day hours ahead: the master does not play it.
    if (Following() && OfALaterDay(mastersBreak_.date, mastersBreak_.time)) {
        Trace("AD_PLAY:Not played: the master's " +
              BreakName(mastersBreak_.date, mastersBreak_.time) + " airs on its own day");
        return true;
    }
    const bool Joining = joined == Joined::Here;
    const double now = Platform::Clock::NowInstant();
    // The master's break is on air: a word heard again is not its next break's.
    if (Following() && mastersBreak_.playedAt && joined == Joined::No) {
        Trace("AD_PLAY:Not played: heard again during the master's " +
              BreakName(mastersBreak_.date, mastersBreak_.time));
        return true;
    }
    if (Following()) mastersBreak_.playedAt = now;
    if (KeepWordWithKeptCue(true)) {
        mastersBreak_.logNotIn = Following();
        return true;
    }
    if (mastersBreak_.time < 0) return false;
    MastersBreak master = mastersBreak_;
    if (!masterNames_) {
        if (Joining) masterOnAirUntil_ = 0;
        master = OlderMastersBreak(true, now);
        if (master.time < 0) {
            Trace("AD_PLAY:Not played: the master's break is on air");
            return true;
        }
        // On its air until it names the next as it ends, whatever its length here; heard as
        // this machine joins, it started a while before: when is not known.
        masterOnAirUntil_ = Joining ? 0 : std::numeric_limits<double>::infinity();
    }
    const float own = masterNames_ ? OwnBreakAt(master.date, master.time) : master.time;
    if (own == -1.0f) {
        SayNotInLog(master);
        return true;
    }
    // Done here already: never played again at the master's word.
    if (own >= 0 && DoneBreakAt(master.date, own, true) >= 0) {
        Trace("AD_PLAY:Not played: the master's " + BreakName(master.date, master.time) +
              " was played, dumped or passed over here already");
        return true;
    }
    // Another break on air here: the master's is followed as that one ends.
    if (Breaks::State().BreakRunning && !IsCued(master.date, own)) {
        if (Following()) mastersBreak_.joined = joined;
        return true;
    }
    if (!IsCued(master.date, own)) {
        FollowMaster(master.date, master.time, masterNames_, Passing::Followed);
        mastersBreak_ = master;
        // Its day's log not in: kept with the cue.
        if (!IsCued(master.date, OwnBreakAt(master.date, master.time))) {
            KeepWordWithKeptCue(true);
            return true;
        }
    }
    if (joined != Joined::No) SayPlayedLateAsJoined(JoinedWhy(joined, ""));
    return false;
}

bool SplitEngine::DumpFromMaster() {
    MasterHeard();
    if (Following()) mastersBreak_.dumped = true;
    if (KeepWordWithKeptCue(false)) return false;
    if (mastersBreak_.time < 0) return true;
    const MastersBreak master =
        masterNames_ ? mastersBreak_ : OlderMastersBreak(false, Platform::Clock::NowInstant());
    // The break on air here is dumped when it is the master's; none other is cued over it.
    if (master.time < 0) return true;
    const float own = masterNames_ ? OwnBreakAt(master.date, master.time) : master.time;
    if (own < 0) {
        Trace("AD_DUMP:Not taken: the master's " + BreakName(master.date, master.time) +
              " is not in this machine's log");
        return false;
    }
    if (Breaks::State().BreakRunning) {
        if (IsCued(master.date, own)) return true;
        Trace("AD_DUMP:Not taken: the master's " + BreakName(master.date, master.time) +
              " is not the break on air here");
        return false;
    }
    if (DoneBreakAt(master.date, own, true) >= 0) {
        Trace("AD_DUMP:Not taken: the master's " + BreakName(master.date, master.time) +
              " was played or dumped here already");
        return false;
    }
    if (!IsCued(master.date, own))
        FollowMaster(master.date, master.time, masterNames_, Passing::Followed);
    return IsCued(master.date, own);
}

void SplitEngine::MasterLinkLost() {
    const bool following = Following();
    masterNames_ = masterMarks_ = false;
    NoteMastersBreak(0, -1.0f, false);
    masterOnAirUntil_ = 0;
    MasterLost(following);
}

void SplitEngine::MasterLost(bool following) {
    masterHeard_ = false;
    CueForOwnClock();
    // Its slaves heard the master's break last: they follow this machine's own cue now.
    const ZEL_Common::SplitRecord& split = Split();
    if (following && sender_ && split.CuedBreakPos > 0 && split.CuedBreakTime >= 0)
        sender_->SendMessageToSlaves(NextBreakCueWord());
}

std::string SplitEngine::MasterName() {
    return VB::Trim(MainSettings::Settings().Network.MasterName);
}

void SplitEngine::MasterNotHeard(int Seconds) {
    if (!std::exchange(notHeardSaid_, true)) {
        const std::string text = "Its master (" + MasterName() + ") has not been heard for " +
                                 std::to_string(Seconds) +
                                 " s: this machine plays its breaks by its own clock until it "
                                 "hears it again";
        ZEL_Specific::WriteErrorLog(kSplit, "[Code:ADN5] " + text);
        GeneralFunctions::TellProblem(text);
    }
    if (masterHeard_) MasterLost(Following());
}

void SplitEngine::MasterLinkMade() {
    linkMadeAt_ = Platform::Clock::NowInstant();
}

void SplitEngine::MasterHeard() {
    heardAt_ = Platform::Clock::NowInstant();
    masterHeard_ = true;
    if (!std::exchange(notHeardSaid_, false)) return;
    const std::string text = "Its master (" + MasterName() +
                             ") is heard again: this machine follows its breaks from its words";
    ZEL_Specific::WriteErrorLog(kSplit, "[Code:ADN6] " + text);
    GeneralFunctions::TellProblem(text);
    // Its slaves heard its own cue meanwhile: they follow the master's break again.
    if (Following() && sender_) sender_->SendMessageToSlaves(NextBreakCueWord());
}

bool SplitEngine::MasterWentPast(int32_t LogDate, float Time) const {
    const MastersBreak& master = mastersBreak_;
    // Heard, and naming none: it cued no break at its time.
    if (master.time < 0) return true;
    if (std::pair{master.date, master.time} > std::pair{LogDate, Time + kSameBreakSeconds})
        return true;
    return master.date == LogDate && std::abs(master.time - Time) <= kSameBreakSeconds &&
           (master.beforeJoin || master.dumped);
}

void SplitEngine::DecidePassedByWord() {
    if (Breaks::State().BreakRunning) return;
    if (!masterHeard_) {
        if (HasMaster()) CueForOwnClock();
        return;
    }
    ForgetDoneWaiting();
    const ZEL_Common::SplitRecord& split = Split();
    std::set<std::pair<int32_t, int32_t>> due;
    for (const auto& [day, time] : waiting_)
        if (SecondsLate(day, time) > 0) due.insert({day, time});
    // The cued break, when it is not the master's.
    if (split.CuedBreakTime >= 0 && !CuedIsNamed() &&
        SecondsLate(split.CuedBreakDate, split.CuedBreakTime) > 0)
        due.insert({split.CuedBreakDate, static_cast<int32_t>(std::lround(split.CuedBreakTime))});
    bool passed = false;
    for (const auto& [day, time] : due) {
        // The master heard since its second, and gone past it.
        if (heardAt_ < Platform::Clock::InstantOf(day, time).seconds ||
            !MasterWentPast(day, static_cast<float>(time)))
            continue;
        const bool cued = IsCued(day, static_cast<float>(time));
        waiting_.erase({day, time});
        PassBreaksBetween({day, static_cast<float>(time)}, {day, time + 0.5f}, Passing::Followed);
        passed = passed || cued;
    }
    if (!passed || split.CuedBreakPos > 0) return;
    if (Following()) return FollowMastersBreak();
    CueNextBreak(false, false);
}

void SplitEngine::ForgetDoneWaiting() {
    for (auto at = waiting_.begin(); at != waiting_.end();) {
        const int32_t day = at->first;
        const BreaksDone::LogBreaks log = DayLogBreaks(day);
        for (; at != waiting_.end() && at->first == day;) {
            const auto b = BreaksDone::FindBreak(log, at->second);
            const bool waits =
                b != log.end() &&
                !BreaksDone::IsRecorded(kSplit, day, static_cast<float>(b->time), b->adverts, log);
            at = waits ? std::next(at) : waiting_.erase(at);
        }
    }
}

void SplitEngine::CueForOwnClock() {
    if (Breaks::State().BreakRunning) return;
    const ZEL_Common::SplitRecord& split = Split();
    ForgetDoneWaiting();
    if (!waiting_.empty()) {
        const auto [day, time] = *waiting_.begin();
        if (split.CuedBreakTime < 0 || std::pair{day, static_cast<float>(time)} <
                                           std::pair{split.CuedBreakDate, split.CuedBreakTime}) {
            SetCurrentAdBreakTime(day, static_cast<float>(time), false, true);
            cueNamed_ = false;
        }
    }
    // Late already: said as it starts.
    if (split.CuedBreakTime >= 0 && MainSettings::Settings().General.AutoPlayAdBreaks != 0 &&
        SecondsLate(split.CuedBreakDate, split.CuedBreakTime) > 1.0)
        lateByOwnClock_ = {split.CuedBreakDate,
                           static_cast<int32_t>(std::lround(split.CuedBreakTime))};
}

void SplitEngine::SayPlayedNotInLog(int32_t From, int32_t To) {
    // Each looked for once in its day's log.
    const auto say = [&](const MastersBreak& named) {
        const std::pair<int32_t, int32_t> key{named.date, std::lround(named.time)};
        if (named.date < From || named.date > To || !named.playedAt || named.beforeJoin ||
            lookedFor_.count(key))
            return;
        const float own = OwnBreakAt(named.date, named.time);
        if (own != kNoLog) lookedFor_.insert(key);
        if (own == -1.0f) SayNotInLog(named);
    };
    for (const MastersBreak& named : mastersPast_)
        say(named);
    say(mastersBreak_);
}

void SplitEngine::SayNotInLog(const MastersBreak& master) {
    if (!saidNotInLog_.insert({master.date, static_cast<int32_t>(std::lround(master.time))}).second)
        return;
    const std::string line = "[Code:ADN4] The master's " + BreakName(master.date, master.time) +
                             " is not in this machine's log: nothing plays here at the master's "
                             "word to play it";
    SayCoded(line);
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
    MastersBreak master{kept.date, -1.0f, std::nullopt};
    if (kept.named) {
        // The break the master named, with what was heard of it: its own break here, or none;
        // on the master's air while the master has named no other since.
        FollowMaster(kept.date, kept.time, true, Passing::LogIn, kept.pastIt);
        const MastersBreak heard = HeardOf(kept.date, kept.time);
        const float own = OwnBreakAt(kept.date, kept.time);
        if (!heard.playedAt || heard.dumped || heard.beforeJoin || !IsCued(kept.date, own))
            return true;
        // The master no longer heard: on its air by the break's length here.
        if (!Following() &&
            Platform::Clock::NowInstant() >= *heard.playedAt + BreakSeconds(kept.date, own)) {
            PassCuedBreak(Passing::LogIn);
            return true;
        }
        master = {kept.date, own, heard.playedAt};
    } else {
        // An older master's break as the words since moved it on, as it is now: never one it
        // played.
        master.time = FirstBreakTimeFrom(kept.date, kept.time, false);
        if (master.time < 0) return false;
        for (const auto& [at, play] : kept.words)
            master = MastersBreakAfter(master, play, at);
        master = MastersBreakAt(master, Platform::Clock::NowInstant());
        if (kept.fromMaster && !masterNames_) mastersBreak_ = master;
        // One played, dumped or said passed here is not played: the next one.
        const std::pair<int32_t, float> to = OwnBreakFrom(master.date, master.time);
        if (to != std::pair{master.date, master.time}) master = {to.first, to.second, std::nullopt};
        if (master.time < 0) return false;
        SetCurrentAdBreakTime(master.date, master.time, false, true);
        if (!IsCued(master.date, master.time)) return false;
        PassBreaksBetween(UnheardFrom(kept.date), {master.date, master.time}, Passing::LogIn);
    }
    if (!master.playedAt) return true;
    // On the master's air still: played late, as the other machines play it, unless the
    // late-dump limit has passed it.
    if (WithinLateLimit()) {
        SayPlayedLateAsJoined("its log came in while it played there");
        PlayMastersBreakLate();
    }
    return true;
}

void SplitEngine::CatchUpWithMaster() {
    const MastersBreak master = mastersBreak_;
    // One on the master's air before this machine joined is too late to join.
    if (master.time < 0 || !master.playedAt || master.dumped || master.beforeJoin ||
        Breaks::State().BreakRunning)
        return;
    const float own = masterNames_ ? OwnBreakAt(master.date, master.time) : master.time;
    if (own < 0 || DoneBreakAt(master.date, own, true) >= 0) return;
    if (!IsCued(master.date, own))
        FollowMaster(master.date, master.time, masterNames_, Passing::Followed);
    if (!IsCued(master.date, own)) return;
    // Still on the master's air (a master that names its breaks has named none after it; an
    // older one's by its length here) and within the late limit: played late; else passed
    // over, as the master played it.
    if (WithinLateLimit() &&
        (masterNames_ ||
         Platform::Clock::NowInstant() < *master.playedAt + BreakSeconds(master.date, own))) {
        SayPlayedLateAsJoined(JoinedWhy(master.joined, "the master started it while this machine "
                                                       "played another break"));
        return PlayMastersBreakLate();
    }
    PassCuedBreak(Passing::Followed);
}

bool SplitEngine::WithinLateLimit() {
    const ZEL_Common::SplitRecord& split = Split();
    const int16_t drop = MainSettings::Settings().General.DropLateAdBreaks;
    return drop == 0 || SecondsLate(split.CuedBreakDate, split.CuedBreakTime) < drop * 60.0;
}

void SplitEngine::PassCuedBreak(Passing passing) {
    const ZEL_Common::SplitRecord& split = Split();
    // With it, those after it the clock no longer cues: the next cue is the clock's.
    const int32_t today = Platform::Clock::Today();
    PassBreaksBetween({split.CuedBreakDate, split.CuedBreakTime},
                      std::max(std::pair{split.CuedBreakDate, split.CuedBreakTime + 0.5f},
                               std::pair{today, ClockCueFrom(today)}),
                      passing);
    CueNextBreak(false, false);
}

bool SplitEngine::HasMaster() {
    return !VB::Trim(MainSettings::Settings().Network.MasterName).empty();
}

std::pair<int32_t, float> SplitEngine::UnheardFrom(int32_t LogDate) {
    const int32_t start = startCue_.first > 0 ? std::min(startCue_.first, LogDate) : LogDate;
    // A run before this one that stopped before its log was in, or did not hear its master,
    // left its breaks unsaid: from the day's start when it ran the day before, else from the
    // day's first start or first break recorded here. A first start's breaks before it are its
    // own to say, those within the late limit (which it would cue) as passed.
    float from = StartedFrom(start);
    if (const int32_t earlier = BreaksDone::StartedFrom(kSplit, start); earlier >= 0)
        from = std::min(from, static_cast<float>(earlier));
    if (firstStart_) {
        const double drop = MainSettings::Settings().General.DropLateAdBreaks * 60.0;
        const auto within = static_cast<float>(TimeOfDayAt(start, startInstant_ - drop));
        return {start, std::max(0.0f, std::min(from, within))};
    }
    if (BreaksDone::LastRecorded(kSplit, start - 1) >= 0 ||
        BreaksDone::StartedFrom(kSplit, start - 1) >= 0)
        return {start, 0.0f};
    const BreaksDone::LogBreaks log = DayLogBreaks(start);
    for (const BreaksDone::LogBreak& b : log) {
        if (static_cast<float>(b.time) >= from) break;
        if (BreaksDone::IsRecorded(kSplit, start, static_cast<float>(b.time), b.adverts, log)) {
            from = static_cast<float>(b.time);
            break;
        }
    }
    return {start, from};
}

std::string SplitEngine::WhyPassed(int32_t LogDate, float Time, Passing passing) const {
    const MastersBreak heard = HeardOf(LogDate, Time);
    const bool played = heard.playedAt && !heard.beforeJoin;
    // The day's log went in here after the break's time (or the master played it).
    const auto taken = logTakenAt_.find(LogDate);
    const double in = taken != logTakenAt_.end() ? taken->second : -1e300;
    if (heard.dumped) return "its master dumped it";
    if (played && (heard.logNotIn || in > *heard.playedAt))
        return "its log was not in at its master's word to play it";
    if (heard.beforeJoin) return "its master played it before this machine could hear it";
    if (passing == Passing::Joined &&
        Platform::Clock::InstantOf(LogDate, Time).seconds < linkMadeAt_)
        return "it was due before this machine joined its master";
    if (in > Platform::Clock::InstantOf(LogDate, Time).seconds)
        return "its log came in after its time";
    if (played)
        return cartsHeld_ == std::pair{LogDate, static_cast<int32_t>(std::lround(Time))}
                   ? "a cart group held it at the master's word to play it"
                   : "the master's word to play it came while this machine played another break";
    if (heard.named) return "its master passed it";
    return "its master cued no break at its time";
}

void SplitEngine::PassBreaksBetween(std::pair<int32_t, float> From, std::pair<int32_t, float> To,
                                    Passing passing) {
    size_t passed = 0;
    for (int32_t day = From.first; day <= To.first && From.first > 0; ++day) {
        const float from = day == From.first ? From.second : 0.0f;
        const float to = day == To.first ? To.second : 86400.0f;
        const BreaksDone::LogBreaks log = DayLogBreaks(day);
        for (const BreaksDone::LogBreak& b : log) {
            const auto time = static_cast<float>(b.time);
            if (time < from || time >= to ||
                BreaksDone::IsRecorded(kSplit, day, time, b.adverts, log))
                continue;
            // Never before its second: the master may yet play it, or be lost by then.
            if (SecondsLate(day, time) <= 0) {
                waiting_.insert({day, b.time});
                continue;
            }
            waiting_.erase({day, b.time});
            ZEL_Specific::WriteErrorLog(kSplit, "[Code:ADN2] Passed over " + BreakName(day, time) +
                                                    " because " + WhyPassed(day, time, passing));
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

void SplitEngine::PlayMastersBreakLate() {
    // Its slaves heard the master's word to play it; with the master lost since, they hear this
    // machine's.
    if (Following()) return PlayBreak(false);
    ClockWords own(*this);
    PlayBreak(true);
}

std::string SplitEngine::JoinedWhy(Joined joined, const std::string& otherwise) {
    return joined == Joined::Here ? "this machine joined its master while it played there"
           : joined == Joined::Above
               ? "its master joined the machine above it while it played there"
               : otherwise;
}

void SplitEngine::SayLateByOwnClock() {
    const ZEL_Common::SplitRecord& split = Split();
    const std::string line = "[Code:ADN7] Playing " +
                             BreakName(split.CuedBreakDate, split.CuedBreakTime) +
                             " late by this machine's own clock: it waited for its master's "
                             "word, and its master was lost";
    SayCoded(line);
}

void SplitEngine::SayPlayedLateAsJoined(const std::string& why) {
    // Not played: it airs on its day.
    if (CuedOfALaterDay()) return;
    const ZEL_Common::SplitRecord& split = Split();
    const std::string line = "[Code:ADN3] Playing " +
                             BreakName(split.CuedBreakDate, split.CuedBreakTime) +
                             " late, as the other machines play it: " + why;
    SayCoded(line);
}
