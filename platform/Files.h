#pragma once
// Host paths and files in place of the Windows file functions: both separators when splitting,
// '/' when joining, a case-insensitive fallback for names copied from Windows, and the run-time
// error numbers that callers test.
#include <cstdint>
#include <string>

namespace Platform {

// Run-time error numbers of file operations.
enum FileError : int {
    errNone = 0,
    errBadFileNameOrNumber = 52,
    errFileNotFound = 53,
    errBadFileMode = 54,
    errFileAlreadyOpen = 55,
    errDeviceIO = 57,
    errFileAlreadyExists = 58,
    errDiskFull = 61,
    errInputPastEnd = 62,
    errTooManyFiles = 67,
    errDeviceUnavailable = 68,
    errPermissionDenied = 70,
    errDiskNotReady = 71,
    errPathFileAccess = 75,
    errPathNotFound = 76,
};

// The error number for a C errno value (0 for 0).
int ErrorNumberOfErrno(int err);
// The standard description of a run-time error number ("File not found", ...).
std::string RunTimeErrorText(int number);
// False for numbers that only have the generic application-defined description.
bool HasRunTimeErrorText(int number);

// Turns '\' into '/' so a Windows-style path names a host file.
std::string HostPath(const std::string& path);
// Joins with '/', adding it only when neither side has a separator at the join.
std::string JoinPath(const std::string& folder, const std::string& name);
bool IsSeparator(char c);

// The path of an existing file or folder: the exact name when it exists, else the first entry
// of each folder level whose name matches ignoring case. A path with no match is returned as
// HostPath(path), so creating files keeps the exact names given.
std::string ResolveExisting(const std::string& path);

bool FileExists(const std::string& path); // a regular file, after ResolveExisting
// What this host sees of a file: its size, modification time, identity (device, inode) and
// change time, the times in nanoseconds of the file system's own. Equal prints of two looks saw
// the file unchanged; no clock is read.
struct FileFingerprint {
    int64_t size = -1;
    int64_t modified = 0;
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t changed = 0;
    bool operator==(const FileFingerprint&) const = default;
};
// The fingerprint of the file at path (after ResolveExisting); false when it cannot be looked
// at, errno telling why.
bool FileFingerprintOf(const std::string& path, FileFingerprint& print);
// The same of the file open as fd.
bool FileFingerprintOfOpen(int fd, FileFingerprint& print);
bool DirectoryExists(const std::string& path); // a folder, after ResolveExisting
// 0 when the folder can be looked at and entered, else the errno of why not (a share that
// fails, a folder gone or closed to us): a file's failure is its folder's only then.
int FolderError(const std::string& folder);
// The same of the folder holding path.
int FolderErrorOf(const std::string& path);

// Home of "VNTZEL.INI" and other relative INI names: $VNTZEL_WINDIR, else
// $XDG_CONFIG_HOME/vntzel (~/.config/vntzel). Created when missing. No trailing separator.
std::string WindowsFolder();
// The program folder: $VNTZEL_APPDIR, else the executable's folder. No trailing separator.
std::string AppFolder();
// The system temporary folder, with a trailing '/'.
std::string TempFolder();
// The root of the system drive ("c:\\" on Windows), home of the trace logs:
// $VNTZEL_SYSTEMDRIVE, else the Windows folder. No trailing separator.
std::string SystemDriveFolder();

} // namespace Platform
