#include "platform/AppendFile.h"

#include "platform/FileWork.h"

#include <cerrno>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace Platform {
namespace {

// A file system without locks of a kind.
bool NoLocks(int error) {
    return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL;
}

// One try at both locks: 1 held (or none there), 0 another program holds one, -1 error.
int TryLocks(int fd, bool& flocked) {
    if (!flocked) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            flocked = true;
        else if (errno == EWOULDBLOCK || errno == EINTR)
            return 0;
        else if (!NoLocks(errno))
            return -1;
    }
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_SETLK, &whole) == 0 || NoLocks(errno)) return 1;
    return errno == EAGAIN || errno == EACCES || errno == EINTR ? 0 : -1;
}

// A sync asked for and not begun: what it covers.
struct Waiting {
    int fd = -1;
    bool folderToo = false;
    std::vector<SyncReport> reports;
};

struct Syncs {
    std::mutex mutex;
    std::map<std::string, Waiting> waiting; // by path
    SyncHook hook;
};

// Never destroyed: a worker held by a hung share may still come to it as the program ends.
Syncs& State() {
    static Syncs* syncs = new Syncs;
    return *syncs;
}

// 0 without a hook, and when the hook fails itself.
int Hook(SyncKind kind, const std::string& path) noexcept {
    try {
        SyncHook hook;
        {
            std::lock_guard lock(State().mutex);
            hook = State().hook;
        }
        return hook ? hook(kind, path) : 0;
    } catch (...) {
        return 0;
    }
}

// A file system that cannot sync (EINVAL) counts as synced.
int SyncFd(int fd) {
    return ::fdatasync(fd) == 0 || errno == EINVAL ? 0 : errno;
}

// The sync itself: the file, then its folder; the first error.
int Sync(int fd, const std::string& path, bool folderToo) noexcept {
    const int hooked = Hook(SyncKind::File, path);
    const int error = SyncFd(fd);
    ::close(fd);
    const int fileError = hooked ? hooked : error;
    if (!folderToo) return fileError;
    try {
        const std::string folder = std::filesystem::path(path).parent_path().string();
        const int folderHooked = Hook(SyncKind::Folder, folder);
        const int dir =
            ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const int folderError = dir < 0 ? errno : SyncFd(dir);
        if (dir >= 0) ::close(dir);
        return fileError ? fileError : folderHooked ? folderHooked : folderError;
    } catch (const std::exception&) {
        return fileError ? fileError : ENOMEM;
    }
}

void Report(const std::vector<SyncReport>& reports, int error) {
    for (const SyncReport& report : reports) {
        try {
            if (report) report(error);
        } catch (...) {
            // A report that fails costs itself alone.
        }
    }
}

} // namespace

bool LockForAppending(int fd, std::chrono::milliseconds wait) {
    constexpr timespec kPause{0, 2'000'000};
    const auto until = std::chrono::steady_clock::now() + wait;
    bool flocked = false;
    for (;;) {
        const int got = TryLocks(fd, flocked);
        if (got != 0) return got > 0;
        if (std::chrono::steady_clock::now() >= until) {
            if (flocked) ::flock(fd, LOCK_UN);
            errno = EWOULDBLOCK;
            return false;
        }
        ::nanosleep(&kPause, nullptr);
    }
}

void UnlockAppended(int fd) {
    struct flock whole {};
    whole.l_type = F_UNLCK;
    whole.l_whence = SEEK_SET;
    const int cause = errno;
    ::fcntl(fd, F_OFD_SETLK, &whole);
    ::flock(fd, LOCK_UN);
    errno = cause;
}

int SyncNow(int fd, const std::string& path) {
    const int hooked = Hook(SyncKind::File, path);
    const int error = ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
    return hooked ? hooked : error;
}

std::string AppendLane(const std::string& path) {
    return "append " + path;
}

std::string SyncLane(const std::string& path) {
    return "sync " + path;
}

void SyncLater(int fd, const std::string& path, bool folderToo, SyncReport report) {
    try {
        auto ran = std::make_shared<std::pair<int, std::vector<SyncReport>>>();
        Waiting asked{fd, folderToo, {report}};
        Syncs& syncs = State();
        {
            std::unique_lock lock(syncs.mutex);
            const auto queued = syncs.waiting.find(path);
            if (queued != syncs.waiting.end()) {
                queued->second.reports.push_back(report);
                queued->second.folderToo = queued->second.folderToo || folderToo;
                lock.unlock();
                ::close(fd);
                return;
            }
            syncs.waiting.emplace(path, std::move(asked));
        }
        FileWork::Post(
            SyncLane(path), "Putting " + path + " on disk",
            [path, ran] {
                Waiting begun;
                {
                    std::lock_guard lock(State().mutex);
                    const auto at = State().waiting.find(path);
                    if (at == State().waiting.end()) return;
                    begun = std::move(at->second);
                    State().waiting.erase(at);
                }
                ran->second = std::move(begun.reports);
                ran->first = Sync(begun.fd, path, begun.folderToo);
            },
            [ran] { Report(ran->second, ran->first); });
    } catch (const std::exception&) {
        // Out of memory before the sync was queued: the file is closed unsynced.
        ::close(fd);
    }
}

void SetSyncHook(SyncHook hook) {
    std::lock_guard lock(State().mutex);
    State().hook = std::move(hook);
}

} // namespace Platform
