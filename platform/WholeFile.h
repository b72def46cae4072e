#pragma once
// Whole-file reads and replacements for the files the program rewrites (settings, the registry
// hive, working logs), and whole appends for the files it adds lines to.
#include "platform/AppendFile.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>

namespace Platform {

// Reads every byte of the file at path (a host path). False when it cannot be opened or a read
// fails (a folder, a failing disk) or the file is larger than memory (ENOMEM), errno telling
// why; bytes are then left as they were. Never throws.
bool ReadWholeFile(const std::string& path, std::string& bytes);

// A file open for reading (again when a signal comes first), closed when this goes, errno kept;
// fd is -1 when the open failed, errno telling why.
struct FileToRead {
    explicit FileToRead(const std::string& path);
    ~FileToRead();
    FileToRead(const FileToRead&) = delete;
    FileToRead& operator=(const FileToRead&) = delete;
    int fd;
};

// Every byte of the open file from where it stands, size being what the file system said of it:
// read in reads as large as the file (each read of a share is a round trip), up to size and on
// to the end only when there is more. A read that ends before size is a failure (EIO), as is a
// failed read, never a whole file; bytes are then left as they were. Never throws.
bool ReadOpenFile(int fd, int64_t size, std::string& bytes);

// What a replacement does when the folder takes no new file.
enum class WhenFolderIsClosed {
    Fail,         // the file stays as it was (logs and every other file)
    WriteInPlace, // an existing file is written over, keeping its owner and mode (settings)
};

// Replaces the file's contents with bytes: written to a temporary file in the same folder,
// flushed to disk and renamed over the old one, the folder flushed after, so a reader or a
// power cut finds either the old or the new contents, never a half-written file. A symbolic
// link is followed, not replaced. False on failure or for a read-only file, leaving the old
// file as it was (an in-place write cut short puts back the old bytes it wrote over, where the
// disk takes them).
bool ReplaceWholeFile(const std::string& path, const std::string& bytes,
                      WhenFolderIsClosed closed = WhenFolderIsClosed::Fail);
// The same with a copy of the file at source (any size) as the new contents; errno tells why
// it failed.
bool ReplaceWithCopy(const std::string& path, const std::string& source);
// Puts the entries of the folder holding path on disk (after renames in it). False when it
// cannot.
bool FlushFolderOf(const std::string& path);

// Appends bytes to the file at path (a host path), made when missing, under an exclusive lock
// (LockForAppending, waiting at most lockWait; never written under another program's lock),
// released once the bytes are in. After a last line left cut (by a power cut or another writer)
// its line end goes first, in the same write: bytes start a line of their own and the cut line
// stays as it is. When the disk or a file size limit takes only part, that part is taken back
// while the file still ends where it does; else it stays, and the next append ends its line.
// No other byte is ever removed or added. Synced, when given, puts the bytes on disk off this
// thread (and a new file's entry in its folder, SyncLater) and hears how that went. False on
// failure, errno telling why (EWOULDBLOCK: another program holds the lock). Never throws.
bool AppendWhole(const std::string& path, const std::string& bytes, SyncReport synced = {},
                 std::chrono::milliseconds lockWait = std::chrono::milliseconds(20));
// The same with the bytes made by make once the lock is held, so that what they are may depend on
// what the file holds then; make returns false, errno telling why, to write nothing.
using AppendMaker = std::function<bool(std::string& bytes)>;
bool AppendWhole(const std::string& path, const AppendMaker& make, SyncReport synced,
                 std::chrono::milliseconds lockWait);

// The take-back of a refused append of written bytes at begin to the file open as fd: cut back
// to begin only while the file still ends where that part ended; a file another writer appended
// to, emptied or cut since is left as it is.
void TakeBackAppended(int fd, off_t begin, size_t written);

} // namespace Platform
