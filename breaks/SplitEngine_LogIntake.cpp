#include "breaks/SplitEngine.h"
#include "breaks/ZEL_Common.h"
#include "breaks/ZEL_Specific.h"
#include "core/GeneralFunctions.h"
#include "platform/Clock.h"
#include "platform/FileNumbers.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/WholeFile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <optional>
#include <sstream>

namespace {

// The looks at a source span this many log-update intervals before it is told as not settling.
constexpr double kTellAfterIntervals = 3.0;
// A timer's look may come this much before its interval is up.
constexpr double kLookSlack = 0.25;

// Beside the working log: the fingerprint its source had when it was copied.
std::string CopiedPrintPath(const std::string& workingLog) {
    return Platform::JoinPath(GeneralFunctions::GetDirectoryPart(workingLog, false),
                              GeneralFunctions::GetFileTitle(workingLog) + ".SRC");
}

std::string PrintText(const Platform::FileFingerprint& print) {
    return std::to_string(print.size) + " " + std::to_string(print.modified) + " " +
           std::to_string(print.device) + " " + std::to_string(print.inode) + " " +
           std::to_string(print.changed) + "\r\n";
}

std::optional<Platform::FileFingerprint> ReadCopiedPrint(const std::string& workingLog) {
    std::string bytes;
    if (!Platform::ReadWholeFile(Platform::ResolveExisting(CopiedPrintPath(workingLog)), bytes))
        return std::nullopt;
    std::istringstream in(bytes);
    Platform::FileFingerprint print;
    if (!(in >> print.size >> print.modified >> print.device >> print.inode >> print.changed))
        return std::nullopt;
    return print;
}

// The source's lines as a copy writes them: each ended by CR LF, carriage returns dropped.
std::string CopyText(int16_t number) {
    std::string text;
    while (!Platform::FileNumbers::AtEnd(number))
        text += GeneralFunctions::ReadFileLine(number) + "\r\n";
    return text;
}

// The source's text is the working log's (both readable).
bool SameText(const std::string& source, const std::string& workingLog) {
    namespace Files = Platform::FileNumbers;
    const int16_t number = Files::FreeFile();
    if (number == 0 || Files::Open(number, source, Files::OpenMode::Input) != 0) return false;
    const std::string text = CopyText(number);
    Files::Close(number);
    std::string working;
    return Platform::ReadWholeFile(Platform::ResolveExisting(workingLog), working) &&
           text == working;
}

double Seconds(uint32_t from, uint32_t to) {
    return static_cast<double>(to - from) / 1000.0;
}

} // namespace

bool SplitEngine::CheckForNewLogFile(bool SkipReCue) {
    Breaks::BreaksState& state = Breaks::State();
    ZEL_Common::SplitRecord& split = Split();
    if (state.BreakRunning || state.LogCopyInProgress || split.WorkingLogPath.empty()) return false;
    // Its looks are kept under the name it has on disk, whatever its case.
    const std::string source = Platform::ResolveExisting(Platform::JoinPath(
        split.LogSourceDirectory, GeneralFunctions::GetFileName(split.WorkingLogPath)));
    if (GeneralFunctions::SafeFileLen(source) <= 0) return false;
    Platform::FileFingerprint print;
    if (!Platform::FileFingerprintOf(source, print)) {
        ZEL_Specific::WriteErrorLog(
            kSplit, "[Code:E" + std::to_string(Platform::ErrorNumberOfErrno(errno)) +
                        "]Problem checking File Date/Time Stamp during CheckForNewLogFile");
        return false;
    }
    if (!SourceIsNew(source, print)) return true;
    // A delivery still being written is left until it has stopped changing, whoever asks.
    if (!Settled(source, print)) return false;
    // A break cued by name, as the log it was found in has it, before the copy replaces it.
    const std::optional<CuedBreak> named = NamedCue();
    if (!CopyNewLogFile(source)) return false;
    KeepCopiedPrint(print);
    SourceTaken(source);
    if (SkipReCue) return true;
    if (!ZEL_Common::OpenLogFile(kSplit, split.WorkingLogPath)) return false;
    // The copy is of the working log's day, whatever day the source file was written on.
    split.LoadedLogDate = split.WorkingLogDate;
    CueAfterLoad(named);
    return true;
}

void SplitEngine::CueAfterLoad(const std::optional<CuedBreak>& named) {
    if (named && KeepCue(*named)) return;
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

bool SplitEngine::SourceIsNew(const std::string& source, const Platform::FileFingerprint& print) {
    const std::string& working = Split().WorkingLogPath;
    if (GeneralFunctions::SafeFileLen(working) <= 0) return true;
    auto known = copied_.find(working);
    if (known == copied_.end()) {
        std::optional<Platform::FileFingerprint> kept = ReadCopiedPrint(working);
        if (!kept) {
            // A working log copied before fingerprints were kept: the same text is no news.
            if (!SameText(source, working)) return true;
            KeepCopiedPrint(print);
            return false;
        }
        known = copied_.emplace(working, *kept).first;
    }
    return !(known->second == print);
}

void SplitEngine::KeepCopiedPrint(const Platform::FileFingerprint& print) {
    const std::string& working = Split().WorkingLogPath;
    copied_[working] = print;
    // Without it on disk a restart compares the texts instead.
    if (!Platform::ReplaceWholeFile(CopiedPrintPath(working), PrintText(print)))
        Trace("CheckForNewLogFile:Cannot keep the source's fingerprint beside " + working + ": " +
              GeneralFunctions::CauseText(errno));
}

bool SplitEngine::SourceSettled(const std::string& path) {
    Platform::FileFingerprint print;
    const std::string source = Platform::ResolveExisting(path);
    return Platform::FileFingerprintOf(source, print) && Settled(source, print);
}

bool SplitEngine::Settled(const std::string& path, const Platform::FileFingerprint& print) {
    const uint32_t tick = Platform::Clock::TickCount();
    const double interval = std::max<double>(2.0, Split().LogUpdateInterval);
    auto [at, first] = looks_.try_emplace(path, SourceLooks{print, tick, tick, tick, false});
    SourceLooks& looks = at->second;
    // Looks far apart (none while breaks ran, or the day moved on) start a new row.
    if (Seconds(looks.last, tick) > 2 * interval) looks.first = tick;
    looks.last = tick;
    const bool changed = first || !(looks.print == print);
    if (changed) looks.print = print, looks.since = tick;
    const bool settled = Seconds(looks.since, tick) >= interval - kLookSlack;
    // Said once for each new state of the file, not at every look.
    if (!settled && changed) Trace("CheckForNewLogFile:Source still changing:" + path);
    const double unsettled = Seconds(looks.first, tick);
    if (settled || looks.told || unsettled < kTellAfterIntervals * interval - kLookSlack)
        return settled;
    looks.told = true;
    const std::string text = "The new log file " + path + " is still changing after " +
                             std::to_string(static_cast<int64_t>(unsettled)) +
                             " seconds: it is taken once it stays the same for " +
                             std::to_string(static_cast<int64_t>(interval)) + " seconds";
    ZEL_Specific::WriteErrorLog(kSplit, "[Code:ADL1] " + text);
    GeneralFunctions::TellProblem(text);
    ShowStatus();
    return false;
}

void SplitEngine::SourceTaken(const std::string& path) {
    const auto at = looks_.find(path);
    if (at == looks_.end()) return;
    const bool told = at->second.told;
    looks_.erase(at);
    if (!told) return;
    const std::string text = "The new log file " + path + " has stopped changing and was taken";
    ZEL_Specific::WriteErrorLog(kSplit, "[Code:ADL2] " + text);
    GeneralFunctions::TellProblem(text);
    ShowStatus();
}

void SplitEngine::CopyFailed(int hostError, const std::string& problem) {
    const std::string cause = GeneralFunctions::CauseText(hostError);
    Trace("Failed: Error- " + cause);
    if (!copyFailures_.Failed()) return;
    ZEL_Specific::WriteErrorLog(
        kSplit, "[Code:E" + std::to_string(Platform::ErrorNumberOfErrno(hostError)) +
                    "]Copying the new log file during CopyNewLogFile: " + cause);
    GeneralFunctions::TellProblem(problem + ": " + cause);
    Platform::MsgBox(problem + "\nThe error was: " + cause, Platform::vbInformation);
}

void SplitEngine::CopyWorked(const std::string& source) {
    if (copyFailures_.Worked())
        GeneralFunctions::TellProblem("The new log file " + source + " was copied in again");
}

bool SplitEngine::CopyNewLogFile(const std::string& SourceFileName) {
    namespace Files = Platform::FileNumbers;
    double length = GeneralFunctions::SafeFileLen(SourceFileName);
    Trace("CopyNewLogFile:SourceFileName:" + SourceFileName);
    Trace("Source file length:" + std::to_string(static_cast<int64_t>(length)));
    if (length < 1) return false;
    Breaks::BreaksState& state = Breaks::State();
    ZEL_Common::SplitRecord& split = Split();
    state.LogCopyInProgress = true;
    bool copied = false;
    int16_t source = 0;
    // The working log stays open: the copy is put over it in one step and the caller opens
    // the new copy, so a failed copy leaves the split as it was.
    do {
        Trace("Open SourceFile");
        source = Files::FreeFile();
        int err = source ? Files::Open(source, SourceFileName, Files::OpenMode::Input)
                         : static_cast<int>(Platform::errTooManyFiles);
        const int hostError = source ? errno : EMFILE;
        if (err != 0) {
            source = 0;
            if (err == Platform::errPermissionDenied) {
                Trace("Failed:Locked for Writing");
                break;
            }
            CopyFailed(hostError, "There was a problem opening the log file to store locally");
            break;
        }
        Trace("OK");
        const std::string text = CopyText(source);
        Trace("Open DestFile");
        if (!Platform::ReplaceWholeFile(split.WorkingLogPath, text)) {
            CopyFailed(errno, "There was a problem opening the local log file to copy into");
            break;
        }
        copied = true;
        CopyWorked(SourceFileName);
    } while (false);
    Trace("Close SourceFile");
    Trace("Close DestFile");
    if (source) Files::Close(source);
    state.LogCopyInProgress = false;
    return copied;
}
