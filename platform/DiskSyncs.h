#pragma once
// Syncs of appended lines, off the thread that wrote them: one worker thread puts each file on
// disk (fdatasync) and a new file's entry in its folder, in the order asked, and reports back
// on the event loop. What runs on air never waits for a disk.
#include <functional>
#include <string>

namespace Platform {

// Called with 0 or the errno of the failed sync or folder flush.
using SyncReport = std::function<void(int error)>;

// Puts the file open as fd (taken over, closed after) on disk, then the folder holding path
// when folderToo. report runs on the event loop after every sync asked for before it; without
// an event loop the sync runs at once and so does report. Never throws.
void SyncLater(int fd, const std::string& path, bool folderToo, SyncReport report);

// Waits for every sync asked for and runs their reports here (the program's end; tests).
void FinishSyncs();

// Tests: called on the worker before each fdatasync (with the file's path) and each folder
// flush (with the folder's); it may take its time, as a slow disk does, and returns 0, or an
// errno that fails the sync as a failing disk does. Empty removes it.
enum class SyncKind { File, Folder };
using SyncHook = std::function<int(SyncKind kind, const std::string& path)>;
void SetSyncHook(SyncHook hook);

} // namespace Platform
