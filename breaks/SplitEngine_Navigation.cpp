#include "breaks/AdvertLog_FN.h"
#include "breaks/BreakAdverts.h"
#include "breaks/BreaksDone.h"
#include "breaks/LogLines.h"
#include "breaks/LogSupport.h"
#include "breaks/SplitEngine.h"
#include "breaks/ZEL_Common.h"
#include "breaks/ZEL_Specific.h"
#include "carts/HardwareLines.h"
#include "core/ContextScope.h"
#include "core/GeneralFunctions.h"
#include "core/MainSettings.h"
#include "platform/Clock.h"
#include "platform/FileImages.h"
#include "platform/VB.h"

#include <algorithm>
#include <cmath>
#include <utility>

using LogLines::ReadTrimmed;

namespace {

const char* YesNo(bool value) {
    return value ? "Yes" : "No";
}

// A line of an open log as the break search reads it.
struct IndexedLine {
    std::string text;   // trimmed
    bool split = false; // one of the split's lines
    float time = 0.0f;
};

// Every line of the log.
std::vector<IndexedLine> ReadLines(int16_t Split, int16_t FileNumber) {
    std::vector<IndexedLine> lines;
    LogLines::Seek(FileNumber, 1);
    while (!LogLines::AtEnd(FileNumber)) {
        IndexedLine entry;
        entry.text = ReadTrimmed(FileNumber);
        entry.split = ZEL_Common::LineMatchesSplit(Split, entry.text);
        if (entry.split) entry.time = AdvertLog_FN::GetLineTime(entry.text);
        lines.push_back(std::move(entry));
    }
    return lines;
}

// The cart and reference of each advert of the break starting at line first.
BreaksDone::AdvertKeys KeysFrom(int16_t Split, const std::vector<IndexedLine>& lines,
                                size_t first) {
    size_t next = first;
    return BreakAdverts::Keys(BreakAdverts::Read(
        Split,
        [&](std::string& line) {
            if (next >= lines.size()) return false;
            line = lines[next++].text;
            return true;
        },
        false));
}

// The cart and reference of each advert of the break at FilePos.
BreaksDone::AdvertKeys BreakAdvertKeys(int16_t Split, int16_t FileNumber, int32_t FilePos) {
    return BreakAdverts::Keys(BreakAdverts::ReadAt(Split, FileNumber, FilePos, false));
}

// Every break of the open log as the break search finds them one after another: the first of
// the split's lines at or after a time, then the first a tenth of a second after it.
BreaksDone::LogBreaks LogBreaksOf(int16_t Split, int16_t FileNumber) {
    const std::vector<IndexedLine> lines = ReadLines(Split, FileNumber);
    BreaksDone::LogBreaks breaks;
    auto next = [&](float time) {
        return std::find_if(lines.begin(), lines.end(), [&](const IndexedLine& line) {
            return line.split && line.time >= time;
        });
    };
    for (auto at = next(0.0f); at != lines.end(); at = next(at->time + 0.1f))
        breaks.push_back({static_cast<int32_t>(std::lround(at->time)),
                          KeysFrom(Split, lines, static_cast<size_t>(at - lines.begin()))});
    return breaks;
}

} // namespace

SplitEngine::SplitEngine(SplitSender* sender, SplitPlayers* players, QObject* parent)
    : QObject(parent), sender_(sender), players_(players) {
    tmradBreak_.setTimerType(Qt::PreciseTimer);
    tmradBreak_.setInterval(50);
    connect(&tmradBreak_, &QTimer::timeout, this, &SplitEngine::OnBreakTimer);
    tmrEndPulse_.setTimerType(Qt::PreciseTimer);
    tmrEndPulse_.setInterval(20);
    connect(&tmrEndPulse_, &QTimer::timeout, this, &SplitEngine::EndPulseTick);
    Breaks::State().checkForNewLogFile = [this](bool skipReCue) {
        return CheckForNewLogFile(skipReCue);
    };
    LogFetcher::SetSlowListener([this](const std::string& what, double seconds, bool ended) {
        SlowLogWork(what, seconds, ended);
    });
    // Files read for any machine of the process are heard here with this one's records.
    imagesListener_ = Platform::FileImages::Listen(
        [this, context = &CurrentContext()](const std::string& key,
                                            const Platform::FileImages::Image& image) {
            ContextScope scope(*context);
            WorkingLogRead(key, image);
            TellAiredVersions(key);
            AudioFileRead(key);
            OnFileRead();
        });
}

SplitEngine::~SplitEngine() {
    Platform::FileImages::Unlisten(imagesListener_);
    LogFetcher::SetSlowListener({});
    Breaks::State().checkForNewLogFile = nullptr;
}

void SplitEngine::Trace(const std::string& text) {
    GeneralFunctions::WriteDebugLine(text, -1);
}

void SplitEngine::Send(const std::string& text) {
    if (!sender_) return;
    if (clockWords_)
        sender_->SendMessageToSlaves(text);
    else
        sender_->SendMessageToNetwork(text);
}

void SplitEngine::RefreshDisplay() {
    UpdateBreakListing(1);
    emit logDisplayChanged();
    UpdateBreakTimeInformation();
}

void SplitEngine::SetDumpEnabled(bool enabled) {
    if (dumpEnabled_ == enabled) return;
    dumpEnabled_ = enabled;
    emit buttonsChanged();
}

void SplitEngine::SetPreviousEnabled(bool enabled) {
    if (previousEnabled_ == enabled) return;
    previousEnabled_ = enabled;
    emit buttonsChanged();
}

bool SplitEngine::LogOpen() {
    return Platform::FileNumbers::IsOpen(Split().LogFileNumber);
}

int16_t SplitEngine::LogNumber() {
    return Split().LogFileNumber;
}

bool SplitEngine::NextDayLogPending() const {
    const ZEL_Common::SplitRecord& split = *Breaks::Split(1);
    return pendingNextDay_ != 0 && split.CuedBreakPos == 0 && pendingNextDay_ > split.LoadedLogDate;
}

float SplitEngine::GetAdBreakTime(int32_t FilePos) {
    if (!LogOpen()) return 0.0f;
    return LineTimeAt(LogNumber(), FilePos);
}

float SplitEngine::LineTimeAt(int16_t FileNumber, int32_t FilePos) {
    LogLines::Seek(FileNumber, FilePos);
    return AdvertLog_FN::GetLineTime(ReadTrimmed(FileNumber));
}

int32_t SplitEngine::BreakAfterCued() {
    return NextClockBreakFilePos(Split().CuedBreakTime + 0.1f);
}

BreaksDone::LogBreaks SplitEngine::ReadLogBreaks(int16_t number) {
    return LogBreaksOf(kSplit, number);
}

bool SplitEngine::ClockMayCue(int16_t FileNumber, int32_t LogDate, int32_t FilePos) {
    return FilePos > 0 &&
           ClockMayCueIn(ReadLogBreaks(FileNumber), LogDate, LineTimeAt(FileNumber, FilePos));
}

bool SplitEngine::ClockMayCueIn(const BreaksDone::LogBreaks& Log, int32_t LogDate, float Time) {
    const auto at = BreaksDone::FindBreak(Log, static_cast<int32_t>(std::lround(Time)));
    if (BreaksDone::IsDone(kSplit, LogDate, Time,
                           at != Log.end() ? at->adverts : BreaksDone::AdvertKeys{}, Log))
        return false;
    // One said passed while the program was stopped plays after all only on its second: the
    // start that said so had a clock ahead.
    return SecondsLate(LogDate, Time) <= kLateGrace ||
           !BreaksDone::OnlyPassedWhileDown(kSplit, LogDate, Time);
}

int32_t SplitEngine::NextClockBreakFilePos(int16_t FileNumber, int32_t LogDate, float Time) {
    int32_t position = GetNextAdBreakFilePosFNo(FileNumber, Time);
    if (position <= 0) return 0;
    const BreaksDone::LogBreaks log = ReadLogBreaks(FileNumber);
    // Lines of one break share its time: 0.1 s on is the next break.
    while (position > 0 && !ClockMayCueIn(log, LogDate, LineTimeAt(FileNumber, position)))
        position = GetNextAdBreakFilePosFNo(FileNumber, LineTimeAt(FileNumber, position) + 0.1f);
    return position;
}

int32_t SplitEngine::NextClockBreakFilePos(float Time) {
    if (!LogOpen()) return 0;
    return NextClockBreakFilePos(LogNumber(), Split().LoadedLogDate, Time);
}

void SplitEngine::MarkCuedBreakDone(const std::string& How) {
    const ZEL_Common::SplitRecord& split = Split();
    if (split.CuedBreakPos <= 0 || split.CuedBreakTime < 0 || !LogOpen() ||
        split.CuedBreakDate != split.LoadedLogDate)
        return;
    const BreaksDone::AdvertKeys keys = BreakAdvertKeys(kSplit, LogNumber(), split.CuedBreakPos);
    // Once a time: a break named again and played again is already known done.
    if (BreaksDone::IsDone(kSplit, split.CuedBreakDate, split.CuedBreakTime, keys, {})) return;
    if (How == "played" && SecondsLate(split.CuedBreakDate, split.CuedBreakTime) <= kLateGrace &&
        BreaksDone::OnlyPassedWhileDown(kSplit, split.CuedBreakDate, split.CuedBreakTime)) {
        // Its passing was told by a start on a clock that ran ahead: said again as it plays.
        const std::string line = "[Code:ADT5] Played " +
                                 GeneralFunctions::FormatDuration(split.CuedBreakTime, 2) +
                                 " advert break of " + VB::ShortDate(split.CuedBreakDate) +
                                 " after all: it was told passed over while the program was "
                                 "stopped by a start on a clock that was ahead";
        ZEL_Specific::WriteErrorLog(kSplit, line);
        GeneralFunctions::TellProblem(line);
    }
    if (How == "played" &&
        lateByOwnClock_ ==
            std::pair{split.CuedBreakDate, static_cast<int32_t>(std::lround(split.CuedBreakTime))})
        SayLateByOwnClock();
    BreaksDone::MarkDone(kSplit, split.CuedBreakDate, split.CuedBreakTime, keys, How);
}

float SplitEngine::FirstBreakTimeFrom(int32_t LogDate, float Time, bool byClock) {
    return ReadDayLog(LogDate, -1.0f, [&](int16_t number) {
        const int32_t position = byClock ? NextClockBreakFilePos(number, LogDate, Time)
                                         : GetNextAdBreakFilePosFNo(number, Time);
        return position > 0 ? LineTimeAt(number, position) : -1.0f;
    });
}

int32_t SplitEngine::GetNextAdBreakFilePos(float Time) {
    return GetNextAdBreakFilePosFNo(Split().LogFileNumber, Time);
}

int32_t SplitEngine::GetNextAdBreakFilePosFNo(int16_t FileNumber, float Time) {
    if (FileNumber <= 0 || !Platform::FileNumbers::IsOpen(FileNumber)) return 0;
    LogLines::Seek(FileNumber, 1);
    while (!LogLines::AtEnd(FileNumber)) {
        int32_t position = LogLines::Position(FileNumber);
        std::string line = ReadTrimmed(FileNumber);
        if (ZEL_Common::LineMatchesSplit(kSplit, line) && AdvertLog_FN::GetLineTime(line) >= Time)
            return position;
    }
    return 0;
}

int32_t SplitEngine::GetPreviousAdBreakFilePos(float Time) {
    if (!LogOpen()) return 0;
    const int16_t log = LogNumber();
    LogLines::Seek(log, 1);
    int32_t result = 0;
    bool breakOpen = false;
    while (!LogLines::AtEnd(log)) {
        int32_t position = LogLines::Position(log);
        std::string line = ReadTrimmed(log);
        if (line.empty()) {
            breakOpen = false;
        } else if (ZEL_Common::LineMatchesSplit(kSplit, line)) {
            if (AdvertLog_FN::GetLineTime(line) >= Time) break;
            if (!breakOpen) result = position, breakOpen = true;
        }
    }
    return result;
}

void SplitEngine::SetCurrentBreakPos(int32_t FilePos, bool NotifyNetwork, bool UpdateDisplay,
                                     bool ForceCueAudio) {
    Trace("SetCurrentBreakPos:" + std::to_string(FilePos) +
          ":NotifyNetwork:" + YesNo(NotifyNetwork) + ":ForceCueAudio:" + YesNo(ForceCueAudio));
    ZEL_Common::SplitRecord& split = Split();
    // A cued break is its day and its position: the same position in another day's log is
    // another break.
    if ((FilePos == split.CuedBreakPos && split.LoadedLogDate == split.CuedBreakDate) ||
        FilePos <= 0)
        return;
    if (Break().AdvertCount > 0) ClearAdvertBreak(true, false);
    split.CuedBreakPos = FilePos;
    split.CuedBreakTime = GetAdBreakTime(FilePos);
    split.CuedBreakDate = split.LoadedLogDate;
    // A clock's cue says so after this.
    cueNamed_ = true;
    pendingNextDay_ = 0;
    playAsked_ = {0, 0};
    slavesHearStart_ = false;
    // The break with its day, whatever cued it. Following a master, the slaves hear the
    // master's words: the master names its break.
    if (NotifyNetwork && !clockWords_)
        Send(CueWord(split.CuedBreakDate, split.CuedBreakTime));
    else if (sender_ && !Following())
        sender_->SendMessageToSlaves(NextBreakCueWord());
    LoadCurrentBreak(true,
                     MainSettings::Settings().General.CueAdBreaksImmediately != 0 || ForceCueAudio);
    displayedBreakPos_ = FilePos;
    if (UpdateDisplay) RefreshDisplay();
}

void SplitEngine::SetCurrentAdBreakTime(int32_t LogDate, float Time, bool NotifyNetwork,
                                        bool ForceCueAudio) {
    Trace("SetCurrentAdBreakTime:" + VB::ShortDate(LogDate) + " " +
          GeneralFunctions::FormatDuration(Time, 2) + ":NotifyNetwork:" + YesNo(NotifyNetwork) +
          ":ForceCueAudio:" + YesNo(ForceCueAudio));
    ZEL_Common::SplitRecord& split = Split();
    if ((LogDate == split.CuedBreakDate && Time == split.CuedBreakTime) || Time < 0) return;
    // A day whose log cannot be opened cues nothing: the open log belongs to another day.
    if (LogDate != split.LoadedLogDate) {
        if (!ZEL_Common::OpenLogForDate(kSplit, LogDate)) return;
        TellStartOnceLogIsIn();
    }
    if (LogOpen())
        SetCurrentBreakPos(GetNextAdBreakFilePos(Time), NotifyNetwork, true, ForceCueAudio);
}

void SplitEngine::ReCueCurrentBreak(bool NotifyNetwork) {
    Trace(std::string("ReCueCurrentBreak:NotifyNetwork:") + YesNo(NotifyNetwork));
    if (NotifyNetwork) Send("AD_RECUE");
    if (Break().AdvertCount > 0) ClearAdvertBreak(true, true);
    displayedBreakPos_ = Split().CuedBreakPos;
    LoadCurrentBreak(true, true);
}

bool SplitEngine::CueFirstAdvert() {
    AdBreak& b = Break();
    // The first advert that can be played is cued; lines before it are passed over as the
    // break starts.
    const int16_t first = FirstPlayableAdvert();
    if (!players_ || first <= 0) return false;
    const int16_t player = players_->FindPlayer(CartPlayers::Empty, -1, -1, 0);
    int16_t volume = MainSettings::Settings().Audio.AdvertVolume;
    if (player <= 0 || !players_->CuePlayer(player, b.Advert(first).CartNumber, volume))
        return false;
    players_->ShowPlayerControls(player, false);
    b.PlayingPlayer = player;
    b.CurrentAdvert = first;
    players_->SetPlayerDescription(player, b.Advert(first).Title);
    return true;
}

void SplitEngine::ReadAheadBreakAudio() {
    readAhead_.clear();
    const AdBreak& b = Break();
    for (int16_t i = 1; i <= b.AdvertCount; ++i)
        if (b.Advert(i).Playable()) readAhead_.push_back(b.Advert(i).CartNumber);
    const int32_t next = LogOpen() && Split().CuedBreakPos > 0 ? BreakAfterCued() : 0;
    if (next > 0)
        for (const AdvertEntry& advert : BreakAdverts::ReadAt(kSplit, LogNumber(), next, false))
            if (advert.CartNumber > 0) readAhead_.push_back(advert.CartNumber);
    if (players_) players_->ReadAheadCartAudio(readAhead_, true);
}

bool SplitEngine::NextAdvertAudioArrived() {
    const AdBreak& b = Break();
    const int16_t next = static_cast<int16_t>(b.CurrentAdvert + 1);
    if (b.CuedPlayer != 0 || next > b.AdvertCount || !b.Advert(next).Playable()) return false;
    // Known missing first: a failed read is not asked for again here.
    const int32_t cart = b.Advert(next).CartNumber;
    return !players_->CartAudioKnownMissing(cart) && players_->CartAudioReady(cart);
}

void SplitEngine::OnFileRead() {
    // A link read names the audio to ask for next.
    if (players_ && !readAhead_.empty()) players_->ReadAheadCartAudio(readAhead_, false);
    AdBreak& b = Break();
    if (!players_ || b.AdvertCount < 1) return;
    const bool running = Breaks::State().BreakRunning;
    for (int16_t i = running ? static_cast<int16_t>(b.CurrentAdvert + 1) : 1; i <= b.AdvertCount;
         ++i) {
        AdvertEntry& entry = b.Advert(i);
        entry.AudioMissing = entry.Playable() && players_->CartAudioKnownMissing(entry.CartNumber);
    }
    TellAudioFiles();
    CueNewAudio();
    // The next advert is cued as soon as its audio is in memory.
    if (running && BreakTickEnabled() && NextAdvertAudioArrived()) {
        TickHold hold(*this);
        BreakTick();
    }
    if (!firstCueWanted_ || running || b.PlayingPlayer != 0 || stopping_) return;
    firstCueWanted_ = !CueFirstAdvert();
    if (!firstCueWanted_) RefreshDisplay();
}

void SplitEngine::LoadCurrentBreak(bool UpdateLogDisplay, bool CueAudio) {
    Trace(std::string("LoadCurrentBreak:UpdateLogDisplay:") + YesNo(UpdateLogDisplay) +
          ":CueAudio:" + YesNo(CueAudio));
    if (!LogOpen()) return;
    ZEL_Common::SplitRecord& split = Split();
    AdBreak& b = Break();
    b.AdvertCount = 0;
    b.NearEndSent = 0;
    nearEndLookSince_.reset();
    firstCueWanted_ = false;
    if (split.CuedBreakPos > 0) {
        for (AdvertEntry& advert :
             BreakAdverts::ReadAt(kSplit, LogNumber(), split.CuedBreakPos, true))
            b.Advert(++b.AdvertCount) = std::move(advert);
    }
    // A file known missing now is known before the near-end word.
    for (int16_t i = 1; i <= b.AdvertCount; ++i)
        AdvertAudioMissing(i);
    TellAudioFiles();
    if (b.AdvertCount == 0) {
        SetDumpEnabled(false);
        ClearAdvertBreak(true, UpdateLogDisplay);
    } else {
        SetDumpEnabled(true);
        if (!CueAudio)
            b.CurrentAdvert = 1;
        else
            firstCueWanted_ = !CueFirstAdvert();
    }
    ReadAheadBreakAudio();
    if (UpdateLogDisplay) RefreshDisplay();
    SetPreviousEnabled(split.CuedBreakPos >= 2);
}

void SplitEngine::ReloadEditedBreak() {
    const bool cued = Break().PlayingPlayer != 0;
    // The player holding advert 1 lets it go, so the reload cues it once.
    if (Break().AdvertCount > 0) ClearAdvertBreak(true, false);
    ZEL_Common::SplitRecord& split = Split();
    if (split.CuedBreakPos > 0 && split.CuedBreakDate == split.LoadedLogDate) {
        // The edit moved the lines: the same break is the first one at or after its time.
        const int32_t position = GetNextAdBreakFilePos(split.CuedBreakTime);
        if (position == 0) {
            MarkNothingCued();
            return;
        }
        if (displayedBreakPos_ == split.CuedBreakPos) displayedBreakPos_ = position;
        split.CuedBreakPos = position;
        split.CuedBreakTime = GetAdBreakTime(position);
    }
    LoadCurrentBreak(true, cued);
}

void SplitEngine::MarkNothingCued() {
    if (Break().AdvertCount > 0) ClearAdvertBreak(true, false);
    ZEL_Common::SplitRecord& split = Split();
    split.CuedBreakPos = 0;
    split.CuedBreakDate = 0;
    split.CuedBreakTime = -1.0f;
    cueNamed_ = false;
    displayedBreakPos_ = 0;
    SetPreviousEnabled(false);
    RefreshDisplay();
}

void SplitEngine::CueNextBreak(bool NotifyNetwork, bool ForceCueAudio) {
    Trace(std::string("CueNextBreak:NotifyNetwork:") + YesNo(NotifyNetwork) +
          ":ForceCueAudio:" + YesNo(ForceCueAudio));
    ZEL_Common::SplitRecord& split = Split();
    int32_t position = 0;
    if (!NextDayLogPending()) {
        // With nothing cued, the next break is the first one the clock cues.
        position = split.CuedBreakPos == 0 && LogOpen()
                       ? NextClockBreakFilePos(ClockCueFrom(split.LoadedLogDate))
                       : BreakAfterCued();
    }
    // A day's log that could not be read is not the end of that day: it is read again, and
    // the split moves to the next day's log only when the clock's day does.
    if (position == 0 && !LogOpen() && split.WorkingLogDate >= Platform::Clock::Today() &&
        ZEL_Common::WorkingLogState(kSplit, split.WorkingLogPath) ==
            ZEL_Common::LogState::Unreadable)
        return;
    if (position == 0) position = OpenNextDayLog(false);
    if (position != 0) SetCurrentBreakPos(position, NotifyNetwork, true, ForceCueAudio);
    cueNamed_ = false;
    TakeKeptCue();
}

void SplitEngine::CueFirstBreakToPlay(bool UpdateDisplay) {
    // The start's breaks are told once the clock's day's log is in.
    TellStartOnceLogIsIn();
    // Another machine's cue heard before the log was in comes before the clock's.
    if (TakeKeptCue()) return;
    ClockWords clock(*this);
    ZEL_Common::SplitRecord& split = Split();
    const int32_t today = Platform::Clock::Today();
    // A log of a day before the clock's has nothing left to play.
    if (split.LoadedLogDate < today && ZEL_Common::OpenLogForDate(kSplit, today))
        TellStartOnceLogIsIn();
    int32_t position = NextClockBreakFilePos(ClockCueFrom(split.LoadedLogDate));
    // The loaded day has no break left: the next day's first one is the next to play.
    if (position == 0 && LogOpen()) position = OpenNextDayLog(true);
    SetCurrentBreakPos(position, true, UpdateDisplay, false);
    cueNamed_ = false;
    // A slave plays its master's break, whatever its clock would cue.
    FollowMastersBreak();
}

int32_t SplitEngine::OpenNextDayLog(bool fromClock) {
    ZEL_Common::SplitRecord& split = Split();
    nextDayLogOpened_ = true;
    // With no log loaded yet, "the next day" is today, and its breaks that have passed are not
    // to be played.
    const bool noLogLoaded = split.LoadedLogDate == 0 || !LogOpen();
    const int32_t today = Platform::Clock::Today();
    int32_t nextDay =
        split.LoadedLogDate != 0 ? std::max(split.LoadedLogDate + 1, fromClock ? today : 0) : today;
    // A day the clock has passed whose log never came: the clock's day is the next.
    const bool passed = nextDay < today;
    if (passed) nextDay = today;
    // Said missing only once a look finds no log (its answer may come later).
    dayToOpen_ = nextDay;
    if (!ZEL_Common::OpenLogForDate(kSplit, nextDay)) {
        // The break just passed must not stay cued; the next cue tries this day again.
        MarkNothingCued();
        pendingNextDay_ = split.LoadedLogDate != 0 ? nextDay : 0;
        return 0;
    }
    pendingNextDay_ = 0;
    const int32_t position =
        NextClockBreakFilePos(noLogLoaded || fromClock || passed ? ClockCueFrom(nextDay) : 0.0f);
    // Positions of the old day's log mean nothing in the new one.
    if (position == 0) MarkNothingCued();
    return position;
}

void SplitEngine::TellMissingDay(const Intake& intake, const LogFetcher::Look& look) {
    // Said once the clock has reached the day, once for the day, from a look asked on it that
    // found no such file in a folder that answers: a log delivered before is never said missing.
    const int32_t LogDate = intake.date;
    if (LogDate != dayToOpen_ || intake.askedOn < LogDate || look.error != ENOENT ||
        look.folderError != 0 || LogDate > Platform::Clock::Today() || missingDayTold_ == LogDate)
        return;
    if (ZEL_Common::WorkingLogState(kSplit,
                                    ZEL_Common::GetDestinationLogPath(kSplit, LogDate, false)) !=
        ZEL_Common::LogState::Missing)
        return;
    missingDayTold_ = LogDate;
    const std::string text =
        "No log for " + VB::ShortDate(LogDate) + ": its breaks play once its log comes in";
    ZEL_Specific::WriteErrorLog(kSplit, "[Code:ADL7] " + text);
    GeneralFunctions::TellProblem(text);
}

float SplitEngine::ClockCueFrom(int32_t LogDate) {
    const Platform::Clock::Moment now = Platform::Clock::Now();
    if (LogDate > now.day) return 0.0f;
    // A past day's breaks have all passed: past the end of any day.
    if (LogDate < now.day) return 86400.0f;
    // Break times are whole seconds: half a second off the bound keeps them clear of it. The
    // limit is elapsed time, however the clocks changed within it.
    const int16_t drop = MainSettings::Settings().General.DropLateAdBreaks;
    const double from = drop > 0 ? std::floor(TimeOfDayLateBy(LogDate, drop * 60.0)) + 0.5
                                 : std::floor(TimeOfDayLateBy(LogDate, 0.0)) - 0.5;
    return static_cast<float>(std::max(from, 0.0));
}

void SplitEngine::CuePreviousBreak(bool NotifyNetwork) {
    if (NotifyNetwork) Send("AD_PREVIOUS");
    ZEL_Common::SplitRecord& split = Split();
    int32_t position = GetPreviousAdBreakFilePos(split.CuedBreakTime);
    // At the day's first break there is nothing before it: the cued break stays as it is.
    if (position <= 0 || position == split.CuedBreakPos) return;
    ClearAdvertBreak(true, false);
    SetCurrentBreakPos(position, false, true, false);
}

void SplitEngine::ClearAdvertBreak(bool StopAudio, bool UpdateLogDisplay) {
    Trace(std::string("ClearAdvertBreak:UpdateLogDisplay:") + YesNo(UpdateLogDisplay));
    const bool stopped = Breaks::State().BreakRunning && StopAudio;
    Breaks::State().BreakRunning = false;
    heldCue_ = {};
    passedOver_.clear();
    SetDumpEnabled(false);
    AdBreak& b = Break();
    auto holds = [&](int16_t player, int16_t advert) {
        return players_ && advert >= 1 && advert <= b.AdvertCount &&
               players_->PlayerCartNumber(player) == b.Advert(advert).CartNumber;
    };
    if (StopAudio && b.PlayingPlayer >= 1 && holds(b.PlayingPlayer, b.CurrentAdvert))
        players_->EjectPlayer(b.PlayingPlayer);
    const int16_t cued = static_cast<int16_t>(b.CurrentAdvert + (cuedInPlace_ ? 2 : 1));
    if (b.CuedPlayer > 0 && holds(b.CuedPlayer, cued)) players_->EjectPlayer(b.CuedPlayer);
    cuedInPlace_ = false;
    // Stopped on purpose: the adverts it did not reach were not lost to a crash.
    if (stopped) BreaksDone::MarkEnded(kSplit, Split().CuedBreakDate, Split().CuedBreakTime);
    b.AdvertCount = 0;
    b.CurrentAdvert = 0;
    b.PlayingPlayer = 0;
    b.CuedPlayer = 0;
    b.NearEndSent = 0;
    SetBreakTickEnabled(false);
    // The source comes back on, unless a queued cart group keeps it muted.
    if (!(cartQueue_ && cartQueue_->QueueCount() > 0 && cartQueue_->FirstGroupMuted()))
        SetSourceLine(HardwareAPI::OutputOn);
    if (UpdateLogDisplay) {
        UpdateBreakListing(1);
        emit logDisplayChanged();
        UpdateBreakTimeInformation();
    }
}

float SplitEngine::GetFileBreakLength(int32_t LogDate, float BreakTime) {
    return ReadDayLog(LogDate, 0.0f,
                      [&](int16_t number) { return BreakLengthIn(number, BreakTime); });
}

float SplitEngine::BreakLengthIn(int16_t number, float BreakTime) {
    const int32_t position = GetNextAdBreakFilePosFNo(number, BreakTime);
    // A time that is no break's finds a later one.
    if (position == 0 || LineTimeAt(number, position) > BreakTime) return 0.0f;
    float sum = 0.0f;
    for (const AdvertEntry& advert : BreakAdverts::ReadAt(kSplit, number, position, true))
        if (advert.Playable()) sum += advert.SegueLength;
    return sum;
}

float SplitEngine::ReadDayLog(int32_t LogDate, float none,
                              const std::function<float(int16_t)>& read) {
    const bool ownFile = LogDate != Split().LoadedLogDate || !LogOpen();
    const int16_t number = ownFile ? OpenDayLog(LogDate) : Split().LogFileNumber;
    if (number == 0) return none;
    const float result = read(number);
    if (ownFile) Platform::FileNumbers::Close(number);
    return result;
}

int16_t SplitEngine::OpenDayLog(int32_t LogDate) {
    // Read from memory: each copy is read off the event loop, asked for when it is not there.
    std::string path = ZEL_Common::GetDestinationLogPath(kSplit, LogDate, false);
    if (ZEL_Common::WorkingLogState(kSplit, path) != ZEL_Common::LogState::Readable) {
        path = ZEL_Common::GetSourceLogPath(kSplit, LogDate, false);
        Platform::FileImages::Request(path, Platform::FileImages::Again::IfChanged);
        const Platform::FileImages::Image image = Platform::FileImages::Find(path);
        if (image.state != Platform::FileImages::State::Ready || image.bytes->empty()) return 0;
        // Read as delivered, not taken yet: it comes in now.
        logTakenAt_.emplace(LogDate, Platform::Clock::NowInstant());
    }
    const int16_t number = Platform::FileNumbers::FreeFile();
    if (number == 0 ||
        Platform::FileNumbers::Open(number, path, Platform::FileNumbers::OpenMode::Input) != 0)
        return 0;
    return number;
}
