#include "breaks/SplitEngine.h"

#include "breaks/BreaksDone.h"
#include "breaks/ZEL_Common.h"
#include "breaks/ZEL_Specific.h"
#include "core/GeneralFunctions.h"
#include "core/MainSettings.h"
#include "platform/Clock.h"
#include "platform/VB.h"
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

constexpr int32_t kGreen = 65280;
constexpr int32_t kRed = 255;

} // namespace

void SplitEngine::tmrLogReload_Timer() {
    // The next day's record of breaks done is in memory before its first break is looked at.
    BreaksDone::ReadAhead(kSplit, Platform::Clock::Today() + 1);
    WatchClockGaps();
    const Breaks::BreaksState& state = Breaks::State();
    if (state.BreakRunning || state.LogCopyInProgress) return;
    ClockWords clock(*this);
    const Platform::Clock::Moment now = Platform::Clock::Now();
    OpenTheClocksDay(now);
    // The breaks past the limit go at once, so the break that is due still starts on time.
    const bool dumped = DropLateBreaks();
    // A slave's breaks its master's word moved it past are decided once due.
    DecidePassedByWord();
    if (Breaks::State().BreakRunning || AutomaticPlay() || dumped) return;
    ScheduledReload(now);
}

void SplitEngine::OpenTheClocksDay(const Platform::Clock::Moment& now) {
    const ZEL_Common::SplitRecord& split = Split();
    // Only a day moving on past the working log's (none before the split's start-up).
    if (LogOpen() || split.WorkingLogDate <= 0 || split.WorkingLogDate >= now.day) return;
    Trace("OpenTheClocksDay:No log open as the day starts");
    // A failed open leaves the day's log to be taken when it comes, as a late log is.
    if (ZEL_Common::OpenLogForDate(kSplit, now.day)) CueFirstBreakToPlay(true);
}

double SplitEngine::SecondsLate(int32_t day, double seconds) {
    const Platform::Clock::Instant at = Platform::Clock::InstantOf(day, seconds);
    const double late = Platform::Clock::NowInstant() - at.seconds;
    return !at.exists && late >= 0 ? std::numeric_limits<double>::infinity() : late;
}

double SplitEngine::TimeOfDayLateBy(int32_t day, double late) {
    return TimeOfDayAt(day, Platform::Clock::NowInstant() - late);
}

double SplitEngine::TimeOfDayAt(int32_t day, double instant) {
    const Platform::Clock::Moment then = Platform::Clock::MomentOf(instant);
    return static_cast<double>(then.day - day) * 86400.0 + then.seconds;
}

bool SplitEngine::LateDump() {
    const ZEL_Common::SplitRecord& split = Split();
    const int16_t drop = MainSettings::Settings().General.DropLateAdBreaks;
    bool dumped = false;
    while (drop != 0 && split.CuedBreakTime >= 0 && LogOpen() &&
           SecondsLate(split.CuedBreakDate, split.CuedBreakTime) >= drop * 60.0) {
        const std::pair<int32_t, int32_t> late{split.CuedBreakDate, split.CuedBreakPos};
        ZEL_Specific::WriteErrorLog(kSplit, LateDumpLine(split.CuedBreakDate, split.CuedBreakTime));
        DumpBreak(true);
        dumped = true;
        // A dump that cued nothing new (no next day's log yet) ends the run.
        if (late == std::pair<int32_t, int32_t>{split.CuedBreakDate, split.CuedBreakPos}) break;
    }
    return dumped;
}

bool SplitEngine::DropLateBreaks() {
    bool dropped = false;
    size_t passed = 0;
    for (bool again = true; again; passed += again ? 1 : 0) {
        dropped = LateDump() || dropped;
        again = PassLateBreakThatOverruns();
        dropped = again || dropped;
    }
    if (passed > 0)
        GeneralFunctions::TellProblem(std::to_string(passed) +
                                      " late advert breaks were passed over so that the next break "
                                      "starts on its time: each is in the error file");
    return dropped;
}

bool SplitEngine::PassLateBreakThatOverruns() {
    const ZEL_Common::SplitRecord& split = Split();
    // A break cued by name plays when told, however late.
    if (MainSettings::Settings().General.AutoPlayAdBreaks == 0 || cueNamed_ ||
        split.CuedBreakTime < 0 || !LogOpen() ||
        SecondsLate(split.CuedBreakDate, split.CuedBreakTime) <= kLateGrace ||
        SumAdvertLengths(1, 0) <= SecondsToBreakAfterCued())
        return false;
    const std::pair<int32_t, int32_t> late{split.CuedBreakDate, split.CuedBreakPos};
    ZEL_Specific::WriteErrorLog(kSplit,
                                "[Code:ADT6] Passed over " +
                                    GeneralFunctions::FormatDuration(split.CuedBreakTime, 2) +
                                    " advert break of " + VB::ShortDate(split.CuedBreakDate) +
                                    " because, played this late, it would not end before "
                                    "the next break's time");
    DumpBreak(true);
    // A pass that cued nothing new (no next day's log yet) ends the run.
    return late != std::pair<int32_t, int32_t>{split.CuedBreakDate, split.CuedBreakPos};
}

double SplitEngine::SecondsToBreakAfterCued() {
    const ZEL_Common::SplitRecord& split = Split();
    const double drop = MainSettings::Settings().General.DropLateAdBreaks * 60.0;
    // Breaks past the late-dump limit are dumped, never played: the next one that plays.
    auto plays = [&](int32_t day, float time) {
        return drop <= 0 || SecondsLate(day, time) < drop;
    };
    for (int32_t next = BreakAfterCued(); next > 0;) {
        const float time = GetAdBreakTime(next);
        if (plays(split.CuedBreakDate, time)) return -SecondsLate(split.CuedBreakDate, time);
        next = NextClockBreakFilePos(time + 0.1f);
    }
    const float first = FirstBreakTimeFrom(split.CuedBreakDate + 1, 0.0f, true);
    return first >= 0 && plays(split.CuedBreakDate + 1, first)
               ? -SecondsLate(split.CuedBreakDate + 1, first)
               : std::numeric_limits<double>::infinity();
}

double SplitEngine::LogInAfterStart(int32_t LogDate) const {
    const auto taken = logTakenAt_.find(LogDate);
    return taken != logTakenAt_.end() && taken->second > startInstant_ + 1.0 ? taken->second : -1.0;
}

bool SplitEngine::LogCameAfter(double since) {
    const double due = Platform::Clock::NowInstant() - since;
    return LogInAfterStart(Split().CuedBreakDate) > due + 1.0;
}

bool SplitEngine::AutomaticPlay() {
    const ZEL_Common::SplitRecord& split = Split();
    if (split.CuedBreakTime < 0 || !LogOpen()) return false;
    // The network hears of the break once; later ticks only try to start it again (a play a
    // cart group held starts as the group ends, whatever the setting).
    const std::pair<int32_t, int32_t> cued{split.CuedBreakDate, split.CuedBreakPos};
    if (playAsked_ == cued) {
        StartByClock([this] { StartAskedPlay(); });
        return true;
    }
    if (MainSettings::Settings().General.AutoPlayAdBreaks == 0) return false;
    const double since = SecondsLate(split.CuedBreakDate, split.CuedBreakTime);
    // A slave's clock plays its master's break alone, and only on time: a late one (its cart
    // group held it; its log came in after its time, after the start, whether or not the master
    // named a break since) waits for the master's word, as does one its cart group holds (the
    // master tells as its own break starts, or has told and it starts as the group ends).
    if (since < -2.0 || !CuedIsMastersBreak() ||
        (since > 1.0 && (Following() || (HasMaster() && LogCameAfter(since)))) ||
        (Following() && CartGroupHolds()))
        return false;
    const int16_t playable = FirstPlayableAdvert();
    const int32_t first = playable > 0 ? Break().Advert(playable).CartNumber : 0;
    if (players_ && players_->FindPlayerWithCart(first, 0) == 0) LoadCurrentBreak(true, true);
    if (since < 0) return false;
    playAsked_ = cued;
    StartByClock([this] { PlayBreak(true); });
    return true;
}

void SplitEngine::StartByClock(const std::function<void()>& start) {
    const ZEL_Common::SplitRecord& split = Split();
    const int32_t day = split.CuedBreakDate;
    const float time = split.CuedBreakTime;
    const bool running = Breaks::State().BreakRunning;
    start();
    if (!running && Breaks::State().BreakRunning) SayLateStart(day, time);
}

void SplitEngine::SayLateStart(int32_t day, float time) {
    const double late = SecondsLate(day, time);
    const double second = Platform::Clock::NowInstant() - late;
    if (!(late > kLateGrace) || std::isinf(late) || second < startInstant_) return;
    // A slave that waited for its lost master's word says so (ADN7).
    if (lateByOwnClock_ == std::pair{day, static_cast<int32_t>(std::lround(time))}) return;
    // A gap or a jump that ended after its second, and began before it, made it late.
    const auto across = [second](const std::pair<double, double>& gap) {
        return gap.first >= second && gap.first - gap.second <= second + kLateGrace;
    };
    const auto seconds = [](double value) { return std::to_string(std::llround(value)) + " s"; };
    std::string why = "why is not known";
    if (across(clockGaps_.stalled))
        why = "the program did not run for " + seconds(clockGaps_.stalled.second) +
              " (stopped, or its machine paused)";
    else if (across(clockGaps_.jumped))
        why = "the clock jumped forward " + seconds(clockGaps_.jumped.second);
    else if (clockGaps_.breakRan >= second)
        why = "the break before ran until then";
    else if (cartsHeld_ ==
             std::pair<int32_t, int32_t>{day, static_cast<int32_t>(std::lround(time))})
        why = "a cart group played until then";
    else if (const double taken = LogInAfterStart(day); taken > second)
        why = "its log came in " + seconds(taken - second) + " after its time";
    else if (const double cued = CuedSince(); cued > second)
        why = "it was cued " + seconds(cued - second) + " after its time";
    const std::string line = "[Code:ADT8] Started " + GeneralFunctions::FormatDuration(time, 2) +
                             " advert break of " + VB::ShortDate(day) + " " + seconds(late) +
                             " late: " + why;
    SayCoded(line);
}

double SplitEngine::CuedSince() {
    const ZEL_Common::SplitRecord& split = Split();
    const std::pair<int32_t, int32_t> cued{split.CuedBreakDate, split.CuedBreakPos};
    if (clockGaps_.cued != cued)
        clockGaps_.cued = cued, clockGaps_.cuedSince = Platform::Clock::NowInstant();
    return clockGaps_.cuedSince;
}

void SplitEngine::WatchClockGaps() {
    // Longer than this between two ticks of a second is a gap, not a late tick.
    constexpr double kGapSeconds = 3.0;
    const uint32_t ran = Platform::Clock::TickCount();
    const double at = Platform::Clock::NowInstant();
    if (Breaks::State().BreakRunning || !onAir_.empty()) clockGaps_.breakRan = at;
    CuedSince();
    if (clockGaps_.at > 0) {
        const double machine = static_cast<uint32_t>(ran - clockGaps_.ran) / 1000.0;
        const double clock = at - clockGaps_.at;
        if (machine > kGapSeconds) clockGaps_.stalled = {at, machine};
        if (clock - machine > kGapSeconds) clockGaps_.jumped = {at, clock - machine};
    }
    clockGaps_.ran = ran;
    clockGaps_.at = at;
}

void SplitEngine::StartAskedPlay() {
    StartCuedBreak();
    // Slaves not told as it was asked hear it start.
    if (!Breaks::State().BreakRunning || !std::exchange(slavesHearStart_, false)) return;
    if (sender_) sender_->SendMessageToSlaves("AD_PLAY");
}

void SplitEngine::ResetLogReloadTimes() {
    MarkReloaded(Platform::Clock::Now());
}

void SplitEngine::MarkReloaded(const Platform::Clock::Moment& now) {
    lastReloadDate_ = now.day;
    lastReloadTime_ = static_cast<float>(now.seconds);
    lastReloadHour_ = static_cast<int32_t>(now.seconds / 3600.0);
    reloadWaitingDay_ = -1;
}

void SplitEngine::ScheduledReload(const Platform::Clock::Moment& now) {
    const MainSettings::GeneralSettings& general = MainSettings::Settings().General;
    if (general.LogLoadingMode == 0) return;
    ZEL_Common::SplitRecord& split = Split();
    if (lastReloadDate_ == now.day && nextDayLogOpened_) return;
    nextDayLogOpened_ = false;
    if (split.LoadedLogDate != now.day) lastReloadDate_ = -1;
    const int32_t hour = static_cast<int32_t>(now.seconds / 3600.0);
    if (general.LogLoadingMode == 1) {
        if (lastReloadDate_ == now.day || now.seconds < general.LogLoadDailyInterval) return;
    } else if (general.LogLoadingMode == 2) {
        if (lastReloadDate_ != now.day) lastReloadHour_ = -1;
        if (lastReloadHour_ == hour || now.seconds - hour * 3600.0 <= general.LogLoadHourlyInterval)
            return;
    } else {
        return;
    }
    if (split.LoadedLogDate != now.day) {
        if (!ZEL_Common::OpenLogForDate(kSplit, now.day)) {
            reloadWaitingDay_ = now.day;
            return;
        }
    } else if (reloadWaitingDay_ == now.day) {
        // The day's log came in another way since the reload found none, and was cued as it
        // came: that was the day's reload.
        MarkReloaded(now);
        return;
    }
    CheckForNewLogFile(false);
    CueAfterLoad(NamedCue());
    MarkReloaded(now);
}

void SplitEngine::tmrLogUpdateInterval_Timer() {
    LookRoundBegins();
    // The working log is read again off the event loop when it changed; a failure is said.
    if (!Split().WorkingLogPath.empty())
        ZEL_Common::WorkingLogState(kSplit, Split().WorkingLogPath);
    ShowStatus();
    CheckForNewLogFile(false);
    RetryNextDayLog();
    RetryKeptCue();
    WatchNextDaysSource();
    CheckForFutureLogFiles();
}

void SplitEngine::WatchNextDaysSource() {
    const int32_t next = std::max(Split().LoadedLogDate, Platform::Clock::Today()) + 1;
    SourceSettled(ZEL_Common::GetSourceLogPath(kSplit, next, false));
}

void SplitEngine::RetryNextDayLog() {
    if (NextDayLogPending() && !Breaks::State().BreakRunning) CueNextBreak(false, false);
}

bool SplitEngine::CheckForFutureLogFiles() {
    const Breaks::BreaksState& state = Breaks::State();
    if (state.BreakRunning || state.LogCopyInProgress) return false;
    Trace("CheckForFutureLogFiles");
    const Platform::Clock::Moment now = Platform::Clock::Now();
    const int hour = std::clamp(static_cast<int>(now.seconds / 3600.0), 0, 23);
    const size_t index = static_cast<size_t>((VB::Weekday(now.day, VB::vbMonday) - 1) * 24 + hour);
    const std::string& week = MainSettings::Settings().General.LogWarningDays;
    const int days = index < week.size() ? static_cast<int>(VB::Val(week.substr(index, 1))) : 0;
    if (days < 1) {
        SetStatus("Not checking for Future Logs", kGreen);
        return true;
    }
    // Looked for off the event loop, in the source folder's lane.
    std::vector<std::string> paths;
    std::vector<int32_t> dates;
    for (int i = 1; i <= days; ++i) {
        dates.push_back(now.day + i);
        paths.push_back(ZEL_Common::GetSourceLogPath(kSplit, now.day + i, false));
        paths.push_back(ZEL_Common::GetDestinationLogPath(kSplit, now.day + i, false));
    }
    QPointer<SplitEngine> self(this);
    LogFetcher::Sizes(
        paths, [self, dates, paths](const std::vector<int64_t>& sizes, int folderError) {
            if (!self) return;
            // A folder that fails is shown over the status while it lasts.
            self->FolderLooked(GeneralFunctions::GetDirectoryPart(paths.front(), false),
                               folderError, paths.front());
            if (folderError != 0) return;
            std::string missing;
            for (size_t i = 0; i < dates.size(); ++i)
                if (sizes[2 * i] < 0 && sizes[2 * i + 1] < 0)
                    missing += (missing.empty() ? "" : ", ") + VB::ShortDate(dates[i]);
            if (missing.empty())
                self->SetStatus("All required Future Logs are available", kGreen);
            else
                self->SetStatus("No logs for : " + missing, kRed);
        });
    return true;
}

void SplitEngine::SetStatus(const std::string& text, int32_t colour) {
    futureStatus_ = {text, colour};
    ShowStatus();
}

void SplitEngine::SlowLogWork(const std::string& what, double seconds, bool ended) {
    const std::string took = std::to_string(static_cast<int64_t>(seconds)) + " s";
    const std::string text =
        ended ? what + " answers again, after " + took + " slow"
              : what + " has not ended after " + took + ": the split plays from its working logs";
    ZEL_Specific::WriteErrorLog(kSplit, (ended ? "[Code:ADL9] " : "[Code:ADL8] ") + text);
    if (ended)
        slowLogWork_.erase(what);
    else
        slowLogWork_.insert(what);
    ShowStatus();
}

std::string SplitEngine::LogTrouble(std::string* detail) const {
    std::string shortText, text;
    const auto failing = std::find_if(shareFailures_.begin(), shareFailures_.end(),
                                      [](const auto& folder) { return folder.second.Failing(); });
    const std::string unreadable = ZEL_Common::UnreadableWorkingLog(kSplit);
    const auto file = std::find_if(fileFailures_.begin(), fileFailures_.end(),
                                   [](const auto& failure) { return failure.second.Told(); });
    if (!slowLogWork_.empty())
        shortText = "a log folder does not answer",
        text = *slowLogWork_.begin() + " does not answer";
    else if (failing != shareFailures_.end())
        shortText = "the log source folder cannot be read",
        text = "Log source folder cannot be read : " + failing->first;
    else if (!unreadable.empty())
        shortText = "the working log cannot be read",
        text = "Working log cannot be read : " + unreadable;
    else if (file != fileFailures_.end())
        shortText = "a log file cannot be read", text = "Log file cannot be read : " + file->first;
    if (detail) *detail = text;
    return shortText;
}

void SplitEngine::ShowStatus() {
    auto [text, colour] = futureStatus_;
    const auto told = std::find_if(looks_.begin(), looks_.end(),
                                   [](const auto& looks) { return looks.second.told; });
    if (told != looks_.end()) text = "Log still being written : " + told->first, colour = kRed;
    // A folder that fails or hangs is shown over everything else, until it answers again.
    std::string trouble;
    if (!LogTrouble(&trouble).empty()) text = trouble, colour = kRed;
    if (text == statusText_ && colour == statusColour_) return;
    statusText_ = text;
    statusColour_ = colour;
    emit statusChanged();
}
