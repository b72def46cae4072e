#include "platform/DiskSyncs.h"

#include <QCoreApplication>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace Platform {
namespace {

struct Job {
    int fd;
    std::string path;
    bool folderToo;
    SyncReport report;
};

struct Done {
    SyncReport report;
    int error;
};

// A file system that cannot sync (EINVAL) counts as synced.
int SyncFd(int fd) {
    return ::fdatasync(fd) == 0 || errno == EINVAL ? 0 : errno;
}

void Report(const SyncReport& report, int error) {
    try {
        if (report) report(error);
    } catch (...) {
        // A report that fails costs itself alone.
    }
}

void RunReports(const std::vector<Done>& done) {
    for (const auto& [report, error] : done)
        Report(report, error);
}

class Worker {
public:
    ~Worker() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
        for (const Job& job : jobs_)
            ::close(job.fd);
    }

    void Add(Job job) {
        std::lock_guard lock(mutex_);
        if (app_ != QCoreApplication::instance()) {
            app_ = QCoreApplication::instance();
            qAddPostRoutine([] { Syncs().AppGone(); });
        }
        if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
        jobs_.push_back(std::move(job));
        wake_.notify_all();
    }

    void Finish() {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
        std::vector<Done> done = std::exchange(done_, {});
        lock.unlock();
        RunReports(done);
    }

    void SetHook(SyncHook hook) {
        std::lock_guard lock(mutex_);
        hook_ = std::move(hook);
    }

    // The sync itself, on the worker or, with no event loop to report on, here.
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

    static Worker& Syncs() {
        static Worker worker;
        return worker;
    }

private:
    // 0 without a hook, and when the hook fails itself.
    int Hook(SyncKind kind, const std::string& path) noexcept {
        try {
            SyncHook hook;
            {
                std::lock_guard lock(mutex_);
                hook = hook_;
            }
            return hook ? hook(kind, path) : 0;
        } catch (...) {
            return 0;
        }
    }

    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty()) return;
            Job job = std::move(jobs_.front());
            jobs_.pop_front();
            busy_ = true;
            lock.unlock();
            const int error = Sync(job.fd, job.path, job.folderToo);
            lock.lock();
            busy_ = false;
            done_.push_back({std::move(job.report), error});
            Post();
            idle_.notify_all();
        }
    }

    // One delivery on the event loop takes every report done by then. Under the lock: the
    // application is not gone.
    void Post() {
        if (posted_ || !app_) return;
        posted_ = true;
        QMetaObject::invokeMethod(
            app_, [this] { Deliver(); }, Qt::QueuedConnection);
    }

    void Deliver() {
        std::vector<Done> done;
        {
            std::lock_guard lock(mutex_);
            posted_ = false;
            done = std::exchange(done_, {});
        }
        RunReports(done);
    }

    // The application ends: nothing is posted to it any more.
    void AppGone() {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
        app_ = nullptr;
        posted_ = false;
    }

    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<Job> jobs_;
    std::vector<Done> done_;
    SyncHook hook_;
    QCoreApplication* app_ = nullptr;
    bool busy_ = false, posted_ = false, stopping_ = false;
    std::thread thread_;
};

} // namespace

void SyncLater(int fd, const std::string& path, bool folderToo, SyncReport report) {
    Worker& syncs = Worker::Syncs();
    if (QCoreApplication::instance()) {
        try {
            syncs.Add({fd, path, folderToo, report});
            return;
        } catch (const std::exception&) {
            // Out of memory or no thread: the sync runs here.
        }
    }
    Report(report, syncs.Sync(fd, path, folderToo));
}

void FinishSyncs() {
    Worker::Syncs().Finish();
}

void SetSyncHook(SyncHook hook) {
    Worker::Syncs().SetHook(std::move(hook));
}

} // namespace Platform
