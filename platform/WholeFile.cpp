#include "platform/WholeFile.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

namespace Platform {

namespace {

// Hands every byte of the open file, chunk by chunk, to take(data, size) until the end. False
// on a failed read or when take refuses a chunk.
template <typename Take> bool ReadChunks(int fd, Take take) {
    std::array<char, 1 << 16> buffer; // on the stack: a copy allocates nothing
    for (;;) {
        ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        if (!take(buffer.data(), static_cast<size_t>(n))) return false;
    }
}

// Opens for reading, again when a signal comes first (a FIFO waits for its writer).
int OpenForReading(const std::string& path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Closes on every way out, errno kept.
struct OpenFile {
    int fd;
    ~OpenFile() {
        const int cause = errno;
        if (fd >= 0) ::close(fd);
        errno = cause;
    }
};

// A read that ended before the size the file had when it was opened was cut short (a share
// that gave up part way, or a writer cutting the file): a failure, never a whole file.
bool WholeAsSaid(off_t saidSize, size_t got) {
    if (static_cast<off_t>(got) >= saidSize) return true;
    errno = EIO;
    return false;
}

// False on any short write (a full disk, a file size limit); written counts what went in.
bool WriteAll(int fd, const char* bytes, size_t size, size_t* written = nullptr) {
    size_t done = 0;
    bool ok = true;
    while (ok && done < size) {
        ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    if (written) *written = done;
    return ok;
}

// The file's bytes on disk; a file that cannot be flushed counts as flushed.
bool SyncFile(int fd) {
    return ::fsync(fd) == 0 || errno == EINVAL;
}

// The folder's entries on disk; a file system that cannot flush a folder counts as flushed.
bool SyncFolder(const fs::path& folder) {
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = SyncFile(fd);
    return ::close(fd) == 0 && ok;
}

// The mode the replacement gets: the old file's, else the usual one for a new file.
mode_t ModeFor(const fs::path& target) {
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0) return old.st_mode & 07777;
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Puts the old bytes back over the first written ones, and the old length if the file grew:
// within the blocks the file already had, so a full disk takes them.
void PutBack(int fd, const std::string& old, off_t written) {
    const size_t over =
        written < 0 ? old.size() : std::min(old.size(), static_cast<size_t>(written));
    if (::lseek(fd, 0, SEEK_SET) != 0 || !WriteAll(fd, old.data(), over)) return;
    if (written < 0 || static_cast<size_t>(written) > old.size())
        static_cast<void>(::ftruncate(fd, static_cast<off_t>(old.size())));
    static_cast<void>(::fsync(fd));
}

// Writes the existing file over in place: its owner and mode stay as they are. The old bytes
// are overwritten before the length is cut, so the file's own blocks are used first; a write
// cut short puts them back.
template <typename Fill> bool WriteInPlace(const fs::path& target, Fill fill) {
    std::string old;
    if (!ReadWholeFile(target.string(), old)) return false;
    int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = fill(fd);
    const off_t written = ::lseek(fd, 0, SEEK_CUR);
    ok = ok && ::ftruncate(fd, written) == 0;
    if (!ok) {
        const int cause = errno;
        PutBack(fd, old, written);
        ::close(fd);
        errno = cause;
        return false;
    }
    ok = ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

// The replacement itself: fill writes the new contents to an open file.
template <typename Fill>
bool Replace(const std::string& path, WhenFolderIsClosed closed, Fill fill) {
    std::error_code ec;
    fs::path target(path);
    if (fs::is_symlink(target, ec)) {
        fs::path real = fs::canonical(target, ec);
        if (!ec) target = real;
    }
    // A read-only file stays as it is, although its folder would let us replace it.
    if (fs::exists(target, ec) && ::access(target.c_str(), W_OK) != 0) return false;
    std::string temp = target.string() + ".XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        // A folder we may not create files in: only a file that may be rewritten in place is.
        const bool folderClosed = errno == EACCES || errno == EPERM;
        if (!folderClosed || closed != WhenFolderIsClosed::WriteInPlace || !fs::exists(target, ec))
            return false;
        return WriteInPlace(target, fill);
    }
    bool ok = fill(fd);
    ok = ok && ::fchmod(fd, ModeFor(target)) == 0;
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = std::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        const int cause = errno;
        std::remove(temp.c_str());
        errno = cause;
        return false;
    }
    // The new file is in place whatever the folder's flush says: callers must not take the old
    // one for still there.
    SyncFolder(target.parent_path());
    return true;
}

// Opens for appending, made when missing, again when a signal comes first; for reading too
// where it may be read (its last byte is looked at).
int OpenForAppending(const std::string& path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EACCES)
            fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// What a line appended after size bytes needs first so that it starts a line of its own: the
// end of a cut line ("\n" after its CR, else CR LF), or nothing. An unreadable file counts as
// ending with a line end.
const char* LineEndBefore(int fd, off_t size) {
    char last = '\n';
    if (size > 0 && ::pread(fd, &last, 1, size - 1) != 1) last = '\n';
    return last == '\n' ? "" : last == '\r' ? "\n" : "\r\n";
}

} // namespace

bool ReadWholeFile(const std::string& path, std::string& bytes) {
    const FileToRead file(path);
    if (file.fd < 0) return false;
    struct stat info {};
    return ReadOpenFile(file.fd, ::fstat(file.fd, &info) == 0 ? info.st_size : 0, bytes);
}

FileToRead::FileToRead(const std::string& path) : fd(OpenForReading(path)) {}

FileToRead::~FileToRead() {
    const int cause = errno;
    if (fd >= 0) ::close(fd);
    errno = cause;
}

bool ReadOpenFile(int fd, int64_t size, std::string& bytes) {
    constexpr size_t kStep = size_t{1} << 16, kMostAtOnce = size_t{16} << 20;
    const size_t expected = size > 0 ? static_cast<size_t>(size) : 0;
    std::string contents;
    size_t got = 0;
    try {
        // A byte past the size: a file grown since shows in the same read. A file larger than
        // memory fails here, before any read.
        contents.resize(std::max(expected + 1, kStep));
        for (;;) {
            if (got == contents.size()) contents.resize(contents.size() * 2);
            const ssize_t n =
                ::read(fd, contents.data() + got, std::min(contents.size() - got, kMostAtOnce));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return false;
            if (n == 0) break;
            got += static_cast<size_t>(n);
            if (expected > 0 && got == expected) break;
        }
    } catch (const std::exception&) { // bad_alloc, or length_error past the largest string
        errno = ENOMEM;
        return false;
    }
    if (!WholeAsSaid(static_cast<off_t>(expected), got)) return false;
    contents.resize(got);
    bytes = std::move(contents);
    return true;
}

bool ReplaceWholeFile(const std::string& path, const std::string& bytes,
                      WhenFolderIsClosed closed) {
    return Replace(path, closed, [&](int fd) { return WriteAll(fd, bytes.data(), bytes.size()); });
}

bool FlushFolderOf(const std::string& path) {
    return SyncFolder(fs::path(path).parent_path());
}

bool ReplaceWithCopy(const std::string& path, const std::string& source) {
    const OpenFile from{OpenForReading(source)};
    if (from.fd < 0) return false;
    struct stat info {};
    const off_t said = ::fstat(from.fd, &info) == 0 && S_ISREG(info.st_mode) ? info.st_size : 0;
    return Replace(path, WhenFolderIsClosed::Fail, [&](int fd) {
        size_t copied = 0;
        return ReadChunks(from.fd,
                          [&](const char* data, size_t size) {
                              copied += size;
                              return WriteAll(fd, data, size);
                          }) &&
               WholeAsSaid(said, copied);
    });
}

void TakeBackAppended(int fd, off_t begin, size_t written) {
    struct stat after {};
    if (written > 0 && ::fstat(fd, &after) == 0 &&
        after.st_size == begin + static_cast<off_t>(written))
        static_cast<void>(::ftruncate(fd, begin));
}

bool AppendWhole(const std::string& path, const std::string& bytes, SyncReport synced,
                 std::chrono::milliseconds lockWait) {
    return AppendWhole(
        path,
        [&bytes](std::string& made) {
            made = bytes;
            return true;
        },
        std::move(synced), lockWait);
}

bool AppendWhole(const std::string& path, const AppendMaker& make, SyncReport synced,
                 std::chrono::milliseconds lockWait) {
    OpenFile file{OpenForAppending(path)};
    if (file.fd < 0 || !LockForAppending(file.fd, lockWait)) return false;
    struct stat before {};
    std::string whole, bytes;
    size_t written = 0;
    bool ok = ::fstat(file.fd, &before) == 0;
    try {
        ok = ok && make(bytes);
        if (ok) whole = LineEndBefore(file.fd, before.st_size) + bytes;
    } catch (const std::exception&) {
        errno = ENOMEM;
        ok = false;
    }
    if (ok && !WriteAll(file.fd, whole.data(), whole.size(), &written)) {
        const int cause = errno;
        TakeBackAppended(file.fd, before.st_size, written);
        errno = cause;
        ok = false;
    }
    UnlockAppended(file.fd);
    if (ok && synced)
        SyncLater(std::exchange(file.fd, -1), path, before.st_size == 0, std::move(synced));
    return ok;
}

} // namespace Platform
