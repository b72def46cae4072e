#include "breaks/SplitEngine.h"
#include "breaks/ZEL_Common.h"
#include "breaks/ZEL_Specific.h"
#include "core/GeneralFunctions.h"
#include "core/MainSettings.h"
#include "platform/Clock.h"
#include "platform/FileNumbers.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/VB.h"
#include "platform/WholeFile.h"

#include <QPointer>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <memory>
#include <optional>

namespace {

// The looks at a source span this many log-update intervals before it is told as not settling;
// a record of the intake that cannot be read is said once it has failed as long.
constexpr double kTellAfterIntervals = 3.0;
// A log whose open is refused for this many intervals, a minute at least, may be closed to us.
constexpr double kRightsAfterIntervals = 10.0;
constexpr double kRightsAfterSeconds = 60.0;
// A timer's look may come this much before its interval is up.
constexpr double kLookSlack = 0.25;

// Signed: a look's read may end after the next one's began.
double Seconds(uint32_t from, uint32_t to) {
    return static_cast<double>(static_cast<int32_t>(to - from)) / 1000.0;
}

} // namespace

std::string SplitEngine::SourceOf(const std::string& workingLog) {
    return Platform::JoinPath(Split().LogSourceDirectory,
                              GeneralFunctions::GetFileName(workingLog));
}

bool SplitEngine::CheckForNewLogFile(bool SkipReCue) {
    Breaks::BreaksState& state = Breaks::State();
    ZEL_Common::SplitRecord& split = Split();
    if (state.BreakRunning || state.LogCopyInProgress || split.WorkingLogPath.empty()) return false;
    const Intake intake{SourceOf(split.WorkingLogPath), split.WorkingLogPath, split.WorkingLogDate,
                        SkipReCue, Platform::Clock::Today()};
    // Looked at off the event loop: what it finds is taken when the look ends (at once where
    // file work runs here).
    auto taken = std::make_shared<bool>(false);
    auto asking = std::make_shared<bool>(true);
    QPointer<SplitEngine> self(this);
    LogFetcher::Fetch({intake.source, intake.working, !copied_.count(intake.working), true},
                      [self, intake, taken, asking](const LogFetcher::Look& look) {
                          if (!self) return;
                          // A caller that opens the log itself does so only while it waits here:
                          // a log that goes in later is opened and cued as it goes in.
                          Intake answered = intake;
                          answered.skipReCue = intake.skipReCue && *asking;
                          *taken = self->Looked(answered, look);
                      });
    *asking = false;
    return *taken;
}

bool SplitEngine::Looked(const Intake& intake, const LogFetcher::Look& look) {
    SourceFolderLooked(look);
    TellMissingDay(intake, look);
    if (!Readable(look)) return false;
    const Breaks::BreaksState& state = Breaks::State();
    // A working log that cannot be looked at is not missing: nothing is taken over it.
    if (state.BreakRunning || state.LogCopyInProgress || look.workingError != 0 ||
        !KeptKnown(intake.working, look))
        return LookEnds(look.source), false;
    if (!SourceIsNew(intake.working, look)) return SourceTaken(look.source, false), true;
    // A delivery still being written is left until it has stopped changing, whoever asks.
    if (!Settled(look)) return false;
    return Take(intake, look);
}

bool SplitEngine::Readable(const LogFetcher::Look& look) {
    // A log its writer holds is a log still changing; one found empty (cut to be written again)
    // is a look at it all the same: neither taken nor ending the looks in a row.
    const bool read = look.error == 0 && look.text;
    if (look.held || (read && look.text->empty())) return Settled(look), false;
    if (read) return true;
    LookEnds(look.source);
    return false;
}

void SplitEngine::LookEnds(const std::string& path) {
    const auto at = looks_.find(path);
    if (at != looks_.end()) at->second.fresh = true, at->second.settled = false;
}

bool SplitEngine::Take(const Intake& intake, const LogFetcher::Look& look) {
    ZEL_Common::SplitRecord& split = Split();
    const bool current = intake.working == split.WorkingLogPath;
    // A break cued by name, as the log it was found in has it, before the copy replaces it; and
    // the day's breaks as that log has them.
    const std::optional<CuedBreak> named = current ? NamedCue() : std::nullopt;
    const BreaksDone::LogBreaks before =
        current && LogOpen() && split.LoadedLogDate == split.WorkingLogDate
            ? DayLogBreaks(split.LoadedLogDate)
            : BreaksDone::LogBreaks{};
    Trace("CopyNewLogFile:SourceFileName:" + intake.source);
    Trace("Source file length:" + std::to_string(look.text->size()));
    if (!StoreCopy(intake, look)) return false;
    // In from now, whenever it was first read as delivered: until taken it could not be opened.
    if (look.workingSize <= 0) logTakenAt_[intake.date] = Platform::Clock::NowInstant();
    SourceTaken(look.source);
    // A slave's master played breaks of that day its log has not: said as it goes in.
    SayPlayedNotInLog(intake.date, intake.date);
    if (intake.skipReCue) return true;
    if (!current) {
        LogArrived(intake.date);
        return true;
    }
    if (!ZEL_Common::OpenLogFile(kSplit, split.WorkingLogPath)) return false;
    // The copy is of the working log's day, whatever day the source file was written on.
    split.LoadedLogDate = split.WorkingLogDate;
    if (!before.empty()) TellBreaksPutOutOfReach(split.LoadedLogDate, before);
    CueAfterLoad(named);
    return true;
}

void SplitEngine::TellBreaksPutOutOfReach(int32_t day, const BreaksDone::LogBreaks& before) {
    if (day != Platform::Clock::Today()) return;
    const float from = ClockCueFrom(day);
    const BreaksDone::LogBreaks after = DayLogBreaks(day);
    const bool limit = MainSettings::Settings().General.DropLateAdBreaks > 0;
    for (const BreaksDone::LogBreak& b : after) {
        // Moved: the log before held its adverts where the clock would cue them; added: it
        // had no break at that time.
        const bool moved = std::any_of(before.begin(), before.end(), [&](const auto& was) {
            return was.adverts == b.adverts && was.time >= from && was.time != b.time;
        });
        const bool added = std::none_of(before.begin(), before.end(),
                                        [&](const auto& was) { return was.time == b.time; });
        if (b.time >= from || !(moved || added) ||
            BreaksDone::IsRecorded(kSplit, day, static_cast<float>(b.time), b.adverts, after))
            continue;
        const std::string line =
            "[Code:ADT7] Passed over " + GeneralFunctions::FormatDuration(b.time, 2) +
            " advert break of " + VB::ShortDate(day) + " because the log sent again " +
            (moved ? std::string("moved it ") +
                         (limit ? "past the late limit" : "before the time now")
                   : std::string("added it after its time"));
        ZEL_Specific::WriteErrorLog(kSplit, line);
        GeneralFunctions::TellProblem(line);
        BreaksDone::MarkDone(kSplit, day, static_cast<float>(b.time), b.adverts, "passed over");
    }
}

bool SplitEngine::StoreCopy(const Intake& intake, const LogFetcher::Look& look) {
    // Taken now: the next look finds no news while the disk takes it, and a break, a reload or
    // a cue never waits for that write.
    copied_[intake.working] = look.digest;
    auto stored = std::make_shared<bool>(true);
    QPointer<SplitEngine> self(this);
    // The working log is read from memory at once; the disk takes it on a lane of its own.
    LogFetcher::Store(intake.working, look.text,
                      [self, intake, stored, digest = look.digest](int error) {
                          if (!self) return;
                          *stored = error == 0;
                          if (error == 0) {
                              // Without it a restart keeps the working log as it is until a new
                              // delivery.
                              self->KeepDigest(intake.working, digest);
                              return self->CopyWorked(intake.source);
                          }
                          // Taken again at the next look, whatever the source holds then: the
                          // split took this delivery, so no record read then stands for it.
                          std::string& known = self->copied_[intake.working];
                          if (known == digest) known.clear();
                          self->CopyFailed(error, intake);
                      });
    return *stored;
}

void SplitEngine::LogArrived(int32_t date) {
    if (openDayWanted_ == date && !Breaks::State().BreakRunning) return OpenDay(date);
    if (pendingNextDay_ == date && !Breaks::State().BreakRunning) return RetryNextDayLog();
    if (!LogOpen() && date == Platform::Clock::Today()) CueFirstBreakToPlay(true);
}

void SplitEngine::WorkingLogRead(const std::string& key, const Platform::FileImages::Image& image) {
    const ZEL_Common::SplitRecord& split = Split();
    if (key != Platform::FileImages::KeyOf(split.WorkingLogPath) &&
        !(pendingNextDay_ != 0 &&
          key == Platform::FileImages::KeyOf(
                     ZEL_Common::GetDestinationLogPath(kSplit, pendingNextDay_, false))))
        return;
    // A failure said once, and its end; read again at the next look.
    ZEL_Common::WorkingLogReadEnded(kSplit, key, image);
    ShowStatus();
    if (image.state == Platform::FileImages::State::Failed) return;
    if (image.state != Platform::FileImages::State::Ready || !image.bytes || image.bytes->empty())
        return;
    // From the event loop, once the open that asked for it (if any) has ended.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (LogOpen() || logArriving_) return;
            // Opening it asks for its image again: that answer is not another arrival.
            logArriving_ = true;
            LogArrived(pendingNextDay_ != 0 ? pendingNextDay_ : Split().WorkingLogDate);
            logArriving_ = false;
        },
        Qt::QueuedConnection);
}

void SplitEngine::SourceFolderLooked(const LogFetcher::Look& look) {
    FolderLooked(GeneralFunctions::GetDirectoryPart(look.source, false), look.folderError,
                 look.source);
    if (look.folderError != 0) return;
    RefusedAWhile(look);
    // A log whose open its writer refuses is being written: neither failing nor read. One read
    // whole but not whole text was read.
    if (look.held && look.notWhole == 0) return;
    FileLooked("The delivered log ", look.source, look.error == ENOENT ? 0 : look.error, 0,
               {"[Code:ADL10] ", "[Code:ADL11] "}, "it is looked at again at each interval");
}

void SplitEngine::FolderLooked(const std::string& folder, int error, const std::string& at) {
    GeneralFunctions::FailureEpisode& episode = shareFailures_[folder];
    if (error == 0 && episode.Worked())
        SayLogTrouble("[Code:ADL4] The log source folder " + folder +
                      " answers again (it failed at " + episode.What() + ")");
    else if (error != 0 && episode.Failed(at))
        SayLogTrouble("[Code:ADL3] The log source folder " + folder + " cannot be read (" +
                      GeneralFunctions::CauseText(error) + ") at " + at +
                      ": the split plays from its working logs");
}

void SplitEngine::FileLooked(const std::string& label, const std::string& path, int error,
                             double seconds, const Codes& codes, const std::string& consequence) {
    if (error == 0) {
        const auto at = fileFailures_.find(path);
        if (at == fileFailures_.end()) return;
        const bool told = at->second.Worked();
        fileFailures_.erase(at);
        if (told) SayLogTrouble(codes.back + label + path + " can be read again");
        return;
    }
    if (fileFailures_[path].Failed(Platform::Clock::TickCount(), seconds))
        SayLogTrouble(codes.failed + label + path + " cannot be read (" +
                      LogFetcher::CauseText(error) + "): " + consequence);
}

void SplitEngine::KeepDigest(const std::string& working, const std::string& digest) {
    UnkeptDigest& unkept = unkept_[working];
    unkept.digest = digest;
    unkept.writing = true;
    QPointer<SplitEngine> self(this);
    LogFetcher::Keep(working, digest, [self, working, digest](int error) {
        if (self) self->DigestKept(working, digest, error);
    });
}

void SplitEngine::DigestKept(const std::string& working, const std::string& digest, int error) {
    const auto at = unkept_.find(working);
    // A later digest's write answers for it.
    if (at == unkept_.end() || at->second.digest != digest) return;
    const std::string path = LogFetcher::KeptPath(working);
    if (error == 0) {
        const bool told = at->second.failure.Worked();
        unkept_.erase(at);
        if (told)
            SayLogTrouble("[Code:ADL15] The record of the log last taken " + path +
                          " is written again");
        return;
    }
    at->second.writing = false;
    if (at->second.failure.Failed())
        SayLogTrouble("[Code:ADL14] The record of the log last taken " + path +
                      " cannot be written (" + GeneralFunctions::CauseText(error) +
                      "): it is written again at each look; until it is, a restart would take the "
                      "delivery in " +
                      working + " again");
}

bool SplitEngine::KeptKnown(const std::string& working, const LogFetcher::Look& look) {
    // A record whose write failed is written again first.
    const auto unkept = unkept_.find(working);
    if (unkept != unkept_.end() && !unkept->second.writing)
        KeepDigest(working, unkept->second.digest);
    if (look.keptRead || look.keptError != 0)
        FileLooked("The record of the log last taken ", LogFetcher::KeptPath(working),
                   look.keptError,
                   kTellAfterIntervals * std::max<double>(2.0, Split().LogUpdateInterval),
                   {"[Code:ADL12] ", "[Code:ADL13] "},
                   "no delivery goes into " + working + " until it can");
    // Forgotten since the look asked (a copy that failed): the next look reads it.
    return look.keptError == 0 &&
           (look.keptRead || look.workingSize <= 0 || copied_.count(working) > 0);
}

void SplitEngine::SayLogTrouble(const std::string& line) {
    SayCoded(line);
    ShowStatus();
}

void SplitEngine::CueAfterLoad(const std::optional<CuedBreak>& named) {
    ClockWords intake(*this);
    if (named && KeepCue(*named)) return FollowMastersBreak();
    // Else the log's times decide what is cued: a break it moved is found where it now is,
    // one it added before the clock's cue is cued.
    ZEL_Common::SplitRecord& split = Split();
    split.CuedBreakPos = 0;
    split.CuedBreakTime = -1.0f;
    CueFirstBreakToPlay(true);
}

std::optional<SplitEngine::CuedBreak> SplitEngine::NamedCue() {
    const ZEL_Common::SplitRecord& split = Split();
    if (!cueNamed_ || split.CuedBreakPos <= 0 || split.CuedBreakTime < 0 || !LogOpen() ||
        split.CuedBreakDate != split.LoadedLogDate || split.LoadedLogDate != split.WorkingLogDate)
        return std::nullopt;
    const int32_t time = static_cast<int32_t>(std::lround(split.CuedBreakTime));
    const BreaksDone::LogBreaks log = ReadLogBreaks(LogNumber());
    const auto at = BreaksDone::FindBreak(log, time);
    if (at == log.end()) return std::nullopt;
    return CuedBreak{time, at->adverts};
}

bool SplitEngine::KeepCue(const CuedBreak& cued) {
    ZEL_Common::SplitRecord& split = Split();
    const BreaksDone::LogBreaks log = ReadLogBreaks(LogNumber());
    // Found by its time, or by its adverts where the new log moved it.
    const int32_t time =
        BreaksDone::FindBreak(log, cued.time) != log.end()
            ? cued.time
            : BreaksDone::MovedTo(kSplit, split.LoadedLogDate, cued.time, cued.adverts, log);
    if (time < 0 || !ClockMayCueIn(log, split.LoadedLogDate, static_cast<float>(time)))
        return false;
    const int32_t position = GetNextAdBreakFilePos(static_cast<float>(time));
    if (position <= 0) return false;
    Trace("CheckForNewLogFile:The cued break stays cued:" +
          GeneralFunctions::FormatDuration(time, 2));
    const bool audioCued = Break().PlayingPlayer != 0;
    split.CuedBreakPos = 0;
    SetCurrentBreakPos(position, true, true, audioCued);
    return true;
}

bool SplitEngine::SourceIsNew(const std::string& working, const LogFetcher::Look& look) {
    if (look.workingSize <= 0) return true;
    auto known = copied_.find(working);
    if (known == copied_.end()) {
        if (!look.kept) {
            // No digest yet (an older copy, or its write failed): the working log stands, with
            // the operator's edits, and the source seen now is the one it was taken from.
            copied_[working] = look.digest;
            KeepDigest(working, look.digest);
            return false;
        }
        known = copied_.emplace(working, *look.kept).first;
    }
    // Whatever its attributes do, the same text is no news.
    return known->second != look.digest;
}

bool SplitEngine::SourceSettled(const std::string& path) {
    auto settled = std::make_shared<bool>(false);
    QPointer<SplitEngine> self(this);
    LogFetcher::Fetch({path, "", false}, [self, settled](const LogFetcher::Look& look) {
        if (!self) return;
        self->SourceFolderLooked(look);
        *settled = self->Readable(look) && self->Settled(look);
    });
    return *settled;
}

bool SplitEngine::Settled(const LogFetcher::Look& look) {
    const std::string& path = look.source;
    const SourceSeen seen{look.print.size, look.print.modified, look.print.changed, look.digest};
    // Timed when the file was read: unchanged from the end of the read that first saw it to
    // the start of this one.
    const uint32_t tick = look.readFrom;
    const double interval = std::max<double>(2.0, Split().LogUpdateInterval);
    auto [at, first] = looks_.try_emplace(path, SourceLooks{seen, tick, tick, look.asked});
    SourceLooks& looks = at->second;
    // Looks far apart (none asked while breaks ran, or the day moved on; more than one look
    // missed) start afresh, unless what they see had settled. Time the share took, the look
    // waited in its lane, or a loaded machine held its round back, is no gap.
    const bool apart = LooksMissed(looks.last, look.asked);
    // It is told as changing once changes were seen for a time from the end of the first read
    // of a row of looks, as it is taken an interval after one: the time a read takes counts in
    // neither.
    if (first || apart || looks.fresh || looks.settled) looks.first = look.readTo;
    looks.last = look.readTo;
    // A look its writer refused, or after one that did not settle, sees a change.
    const bool changed =
        first || (apart && !looks.settled) || look.held || looks.fresh || !(looks.seen == seen);
    looks.fresh = false;
    if (changed) looks.seen = seen, looks.since = look.readTo;
    const bool settled = !changed && Seconds(looks.since, tick) >= interval - kLookSlack;
    looks.settled = settled;
    // Said once for each new state of the file, not at every look.
    if (!settled && changed) Trace("CheckForNewLogFile:Source still changing:" + path);
    if (settled && looks.told) {
        // Settled: no longer shown as being written, and said when it goes in.
        looks.told = false;
        looks.settledAfterTold = true;
        ShowStatus();
    }
    const double unsettled = Seconds(looks.first, tick);
    if (settled || looks.told || looks.settledAfterTold ||
        unsettled < kTellAfterIntervals * interval - kLookSlack)
        return settled;
    looks.told = true;
    const bool cut = look.notWhole != 0;
    const std::string why =
        !look.held || look.changing ? ""
        : cut                       ? " (" + LogFetcher::CauseText(look.notWhole) + ")"
              : " (its open is refused: " + GeneralFunctions::CauseText(look.error) + ")";
    SayLogTrouble("[Code:ADL1] The new log file " + path + " is still changing after " +
                  std::to_string(static_cast<int64_t>(unsettled)) + " seconds" + why +
                  ": it is taken once it " + (cut ? "is whole and " : "") + "stays the same for " +
                  std::to_string(static_cast<int64_t>(interval)) + " seconds");
    return false;
}

void SplitEngine::LookRoundBegins() {
    lookRounds_.push_back(Platform::Clock::TickCount());
    // Enough to count past two.
    if (lookRounds_.size() > 3) lookRounds_.pop_front();
}

bool SplitEngine::LooksMissed(uint32_t last, uint32_t asked) const {
    // The round that asked this look is among them.
    return std::count_if(lookRounds_.begin(), lookRounds_.end(), [&](uint32_t round) {
               return Seconds(last, round) > 0 && Seconds(round, asked) >= 0;
           }) > 2;
}

void SplitEngine::RefusedAWhile(const LogFetcher::Look& look) {
    if (look.error == 0 || look.error == ENOENT) refusals_.erase(look.source);
    if (!look.held || (look.error != EACCES && look.error != EPERM)) return;
    GeneralFunctions::LastingFailure& refused = refusals_[look.source];
    const double interval = std::max<double>(2.0, Split().LogUpdateInterval);
    if (!refused.Failed(look.readFrom,
                        std::max(kRightsAfterSeconds, kRightsAfterIntervals * interval)))
        return;
    SayLogTrouble("[Code:ADL1] The new log file " + look.source + " is still refused after " +
                  std::to_string(static_cast<int64_t>(refused.Lasted(look.readFrom))) +
                  " seconds (" + GeneralFunctions::CauseText(look.error) +
                  "): this machine may not have the rights to read it");
}

void SplitEngine::SourceTaken(const std::string& path, bool copied) {
    const auto at = looks_.find(path);
    if (at == looks_.end()) return;
    const bool told = at->second.told || at->second.settledAfterTold;
    looks_.erase(at);
    if (!told) return;
    if (!copied) return ShowStatus();
    SayLogTrouble("[Code:ADL2] The new log file " + path + " has stopped changing and was taken");
}

void SplitEngine::CopyFailed(int hostError, const Intake& intake) {
    const std::string cause = GeneralFunctions::CauseText(hostError);
    Trace("Failed: Error- " + cause);
    if (!copyFailures_.Failed(intake.working)) return;
    ZEL_Specific::WriteErrorLog(
        kSplit, "[Code:E" + std::to_string(Platform::ErrorNumberOfErrno(hostError)) +
                    "] Copying the new log file " + intake.source + " into " + intake.working +
                    " during CopyNewLogFile: " + cause);
    const std::string problem =
        "There was a problem opening the local log file " + intake.working + " to copy into";
    GeneralFunctions::TellProblem(problem + ": " + cause);
    Platform::MsgBox(problem + "\nThe error was: " + cause, Platform::vbCritical);
}

void SplitEngine::CopyWorked(const std::string& source) {
    if (copyFailures_.Worked())
        GeneralFunctions::TellProblem("The new log file " + source + " was copied in again, into " +
                                      copyFailures_.What());
}

bool SplitEngine::CopyNewLogFile(const std::string& SourceFileName) {
    const Breaks::BreaksState& state = Breaks::State();
    ZEL_Common::SplitRecord& split = Split();
    if (state.LogCopyInProgress || split.WorkingLogPath.empty()) return false;
    const Intake intake{SourceFileName, split.WorkingLogPath, split.WorkingLogDate, true};
    auto copied = std::make_shared<bool>(false);
    QPointer<SplitEngine> self(this);
    LogFetcher::Fetch({SourceFileName, intake.working, false},
                      [self, intake, copied](const LogFetcher::Look& look) {
                          if (!self) return;
                          self->SourceFolderLooked(look);
                          *copied = look.error == 0 && look.text && !look.text->empty() &&
                                    self->StoreCopy(intake, look);
                      });
    return *copied;
}
