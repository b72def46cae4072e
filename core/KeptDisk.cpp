#include "core/KeptDisk.h"

#include "core/KeptLines.h"

#include "platform/AppendFile.h"
#include "platform/Bounded.h"
#include "platform/FileWork.h"
#include "platform/Files.h"
#include "platform/RunOnce.h"
#include "platform/WholeFile.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace KeptLines {
namespace {

// A file system without locks of a kind.
bool NoLocks(int error) {
    return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL;
}

// The process id of the copy whose lock holds the file open as fd, 0 when it cannot be told.
long Holder(int fd) {
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    return ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK && probe.l_pid > 0
               ? probe.l_pid
               : 0;
}

// Locks the file for this process's life: flock, and a process lock another copy can name.
// 0, or errno (EWOULDBLOCK: another copy holds it).
int Lock(int fd, bool writable) {
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && !NoLocks(errno))
        return errno == EWOULDBLOCK || errno == EINTR ? EWOULDBLOCK : errno;
    struct flock whole {};
    whole.l_type = writable ? F_WRLCK : F_RDLCK;
    whole.l_whence = SEEK_SET;
    if (::fcntl(fd, F_SETLK, &whole) != 0 && !NoLocks(errno))
        return errno == EAGAIN || errno == EACCES || errno == EINTR ? EWOULDBLOCK : errno;
    return 0;
}

bool SameFile(int fd, const std::string& path) {
    struct stat held {
    }, named{};
    return ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
           held.st_ino == named.st_ino && held.st_dev == named.st_dev;
}

int WriteAll(int fd, const std::string& bytes) {
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : ENOSPC;
        done += static_cast<size_t>(n);
    }
    return 0;
}

class MachineDisk final : public Disk {
    // An earlier place's file opened, locked and read whole.
    Earlier ReadEarlier(const std::string& path) {
        const Opened opened = OpenKept(path, false);
        Earlier earlier{opened.fd, opened.error, opened.holder, opened.holderEnded, {}};
        if (opened.fd < 0) return earlier;
        earlier.error = 0;
        std::string chunk(1 << 16, '\0');
        for (long got = 1; got > 0;) {
            got = ReadAt(opened.fd, chunk.data(), chunk.size(), earlier.bytes.size());
            if (got > 0) earlier.bytes.append(chunk, 0, static_cast<size_t>(got));
            if (got < 0) {
                earlier.error = errno != 0 ? errno : EIO;
                ::close(opened.fd);
                earlier.fd = -1;
            }
        }
        // On disk as read: a power cut cannot take it back to what was not taken.
        if (earlier.fd >= 0) static_cast<void>(::fdatasync(earlier.fd));
        return earlier;
    }

public:
    Opened OpenKept(const std::string& path) override { return OpenKept(path, true); }

    // Made when missing where make.
    Opened OpenKept(const std::string& path, bool make) {
        // A copy that locked the file another copy had just replaced tries again.
        for (int tries = 0; tries < 5; ++tries) {
            bool writable = true;
            int fd =
                ::open(path.c_str(), O_RDWR | O_APPEND | (make ? O_CREAT : 0) | O_CLOEXEC, 0644);
            int cause = errno;
            if (fd < 0 && (cause == EROFS || cause == EACCES || cause == EPERM)) {
                writable = false;
                fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            }
            if (fd < 0) return {-1, cause, false, 0, false};
            const int locked = Lock(fd, writable);
            const int error = writable ? 0 : cause;
            if (locked == 0 && SameFile(fd, path)) return {fd, error, writable, 0, false};
            const long holder = locked == EWOULDBLOCK ? Holder(fd) : 0;
            if (holder > 0 && Platform::RunOnce::RunEnded(holder) && SameFile(fd, path))
                return {fd, error, writable, holder, true};
            ::close(fd);
            if (locked != 0) return {-1, locked, false, holder, false};
        }
        return {-1, EWOULDBLOCK, false, 0, false};
    }

    int ReplaceKept(int fd, const std::string& path, const std::string& bytes) override {
        const std::string fresh = path + ".new";
        const int made =
            ::open(fresh.c_str(), O_RDWR | O_APPEND | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (made < 0) return -1;
        int error = WriteAll(made, bytes);
        if (error == 0) error = Platform::SyncNow(made, fresh);
        if (error == 0) error = Lock(made, true);
        if (error == 0 && ::rename(fresh.c_str(), path.c_str()) != 0) error = errno;
        if (error != 0) {
            ::unlink(fresh.c_str());
            ::close(made);
            errno = error;
            return -1;
        }
        static_cast<void>(Platform::FlushFolderOf(path));
        ::close(fd);
        return made;
    }

    int AddKept(int fd, const std::string& bytes, bool emptyFirst) override {
        if (emptyFirst && ::ftruncate(fd, 0) != 0) return errno;
        struct stat before {};
        if (::fstat(fd, &before) != 0) return errno;
        const int error = WriteAll(fd, bytes);
        if (error != 0) static_cast<void>(::ftruncate(fd, before.st_size));
        return error;
    }

    int SyncKept(int fd, const std::string& path) override { return Platform::SyncNow(fd, path); }

    Earlier TakeEarlier(const std::string& path, std::chrono::milliseconds bound) override {
        std::optional<Earlier> earlier =
            Platform::CallWithin<Earlier>([this, path] { return ReadEarlier(path); }, bound,
                                          [](Earlier&& late) {
                                              if (late.fd >= 0) ::close(late.fd);
                                          });
        return earlier ? std::move(*earlier) : Earlier{-1, ETIMEDOUT, 0, false, {}};
    }

    int RemoveEarlier(int fd, const std::string& path) override {
        const int error = SameFile(fd, path) && ::unlink(path.c_str()) != 0 ? errno : 0;
        ::close(fd);
        return error == ENOENT ? 0 : error;
    }

    long ReadAt(int fd, char* into, size_t size, uint64_t offset) override {
        ssize_t got;
        do {
            got = ::pread(fd, into, size, static_cast<off_t>(offset));
        } while (got < 0 && errno == EINTR);
        return got;
    }

    void Close(int fd) override { ::close(fd); }

    std::string Resolve(const std::string& fileName) override {
        return Platform::ResolveExisting(fileName);
    }

    uint64_t SizeOf(const std::string& path) override {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
    }

    int OpenToRead(const std::string& path) override {
        return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    }

    bool Append(const std::string& path, const std::function<bool(std::string& bytes)>& make,
                std::function<void(int error)> synced,
                std::chrono::milliseconds lockWait) override {
        return Platform::AppendWhole(path, make, std::move(synced), lockWait);
    }

    void Post(const std::string& lane, const std::string& what, std::function<void()> job,
              std::function<void()> done) override {
        Platform::FileWork::Post(lane, what, std::move(job), std::move(done));
    }

    size_t Pending(const std::string& lane) override { return Platform::FileWork::Pending(lane); }

    void Pause() override {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Platform::FileWork::DeliverAnswers();
    }

    std::chrono::steady_clock::time_point Now() override {
        return std::chrono::steady_clock::now();
    }

    size_t Limit() const override { return kLimitBytes; }
};

} // namespace

Disk& ThisMachinesDisk() {
    static MachineDisk* disk = new MachineDisk; // never destroyed: a worker may come to it late
    return *disk;
}

} // namespace KeptLines
