#pragma once
// Appends of lines to files other programs may read, empty or lock too: an exclusive lock for the
// write alone, waited for and never broken; and the syncs of what was appended, off the thread
// that wrote it, one file at a time and coalesced, so that a sync that never returns holds one
// open file per file whatever is appended meanwhile.
#include <chrono>
#include <functional>
#include <string>

namespace Platform {

// Called with 0 or the errno of the failed sync or folder flush.
using SyncReport = std::function<void(int error)>;

// Takes an exclusive lock on the open file (flock and a whole-file fcntl lock), waiting at most
// wait for another program's lock. True when held, or when the file system has no such lock;
// false, errno EWOULDBLOCK, when another program holds it past wait: the caller does not write.
bool LockForAppending(int fd, std::chrono::milliseconds wait);
// Releases that lock, so that others may lock the file while it is synced.
void UnlockAppended(int fd);

// Puts the file open as fd (taken over, closed after) on disk, then the folder holding path
// when folderToo, on a lane of its own (Platform::FileWork). While a sync of the file is queued
// and not begun, a later one joins it (its fd closed at once: the queued sync covers what it
// wrote). report runs on the event loop once the sync that covers it ends. Never throws.
void SyncLater(int fd, const std::string& path, bool folderToo, SyncReport report);

// Puts the file open as fd on disk now, on this thread, its size with it (fsync): 0 or errno. The
// sync hook hears it as a file's, with path.
int SyncNow(int fd, const std::string& path);

// The lanes of a file's appends and of its syncs.
std::string AppendLane(const std::string& path);
std::string SyncLane(const std::string& path);

// Tests: called on the worker before each fdatasync (with the file's path) and each folder
// flush (with the folder's); it may take its time, as a slow disk does, and returns 0, or an
// errno that fails the sync as a failing disk does. Empty removes it.
enum class SyncKind { File, Folder };
using SyncHook = std::function<int(SyncKind kind, const std::string& path)>;
void SetSyncHook(SyncHook hook);

} // namespace Platform
