#pragma once
// The split's log files: names, locations, opening the log of a day, break starts, and the
// data directories.
#include "platform/FileImages.h"

#include <cstdint>
#include <string>

namespace ZEL_Common {

std::string BuildLogFileName(int16_t Split, int32_t LogDate, bool Reconcile);
std::string GetSourceLogPath(int16_t Split, int32_t LogDate, bool Reconcile);
std::string GetDestinationLogPath(int16_t Split, int32_t LogDate, bool Reconcile);

// A working log as read off the event loop (its image): asked for again when it changed. One
// that cannot be read is said once, and again when it can.
enum class LogState { Readable, Missing, Reading, Unreadable };
LogState WorkingLogState(int16_t Split, const std::string& Path);
// A read of it has ended: a failure or a return is said (nothing asked for again).
void WorkingLogReadEnded(int16_t Split, const std::string& Path,
                         const Platform::FileImages::Image& image);
// The split's working log when it was said to be unreadable and not read from its disk since;
// empty when it was not.
std::string UnreadableWorkingLog(int16_t Split);

// Makes the log of LogDate the working log, fetching the source copy when the destination
// copy is missing. On failure the split keeps the log it had open; one being read or that
// cannot be read is opened once it has been read.
bool OpenLogForDate(int16_t Split, int32_t LogDate);
// Opens Path as the working log from its image, closing the old one first; a log not read
// whole leaves the old one open.
bool OpenLogFile(int16_t Split, const std::string& Path);
// Closes the working log; LogFileNumber becomes 0.
void CloseLogFile(int16_t Split);

// The first line of the block of lines (ended by empty lines) that holds FilePos.
int32_t GetAdBreakStartFilePos(int16_t Split, int32_t FilePos);

// The data folder's subfolders as they are made on disk; paths to them keep this case.
inline constexpr const char* kScheduleFolder = "SCHEDULE";
inline constexpr const char* kLogsFolder = "Logs";
void CreateDataDirectories(const std::string& BaseDir);

// A line of the split's log that the split plays: not empty after trimming, and of the
// split's chain code (any chain when none is set).
bool LineMatchesSplit(int16_t Split, const std::string& TrimmedLine);

} // namespace ZEL_Common
