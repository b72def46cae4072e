#include "platform/FileWork.h"

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace Platform::FileWork {
namespace {

using Steady = std::chrono::steady_clock;

// A worker with nothing to do ends after this; the pool never has more workers than kMostWorkers
// (lanes past it wait for a worker to come free).
constexpr auto kIdleEnd = std::chrono::seconds(20);
constexpr int kMostWorkers = 64;
constexpr auto kWatchEvery = std::chrono::milliseconds(250);

struct Work {
    std::string what;
    std::function<void()> job;
    std::function<void()> done;
    Turn turn;
};

struct Lane {
    std::deque<Work> ahead, inTurn;
    int runningAhead = 0;
    bool runningInTurn = false;
    bool ready = false; // in the ready list

    // Takes the job that may start now, if any: the first job ahead that may run beside those
    // running, else the first in turn once none is ahead.
    std::optional<Work> Take() {
        const auto at = std::find_if(ahead.begin(), ahead.end(), [&](const Work& work) {
            return runningAhead < work.turn.ahead;
        });
        std::deque<Work>& from = at != ahead.end() ? ahead : inTurn;
        if (at == ahead.end() && !InTurnMayStart()) return std::nullopt;
        const auto taken = at != ahead.end() ? at : inTurn.begin();
        Work work = std::move(*taken);
        from.erase(taken);
        return work;
    }
    bool Startable() const {
        return std::any_of(ahead.begin(), ahead.end(),
                           [&](const Work& work) { return runningAhead < work.turn.ahead; }) ||
               InTurnMayStart();
    }
    // A job in turn waits for every job ahead, queued or running: on a share that serves one
    // look at a time, the audio's looks come first.
    bool InTurnMayStart() const {
        return ahead.empty() && runningAhead == 0 && !inTurn.empty() && !runningInTurn;
    }
    bool Idle() const {
        return ahead.empty() && inTurn.empty() && runningAhead == 0 && !runningInTurn;
    }
    size_t Pending() const {
        return ahead.size() + inTurn.size() + static_cast<size_t>(runningAhead) +
               (runningInTurn ? 1 : 0);
    }
    void Add(Work work) { (work.turn.ahead > 0 ? ahead : inTurn).push_back(std::move(work)); }
    void Started(const Work& work) {
        if (work.turn.ahead > 0)
            ++runningAhead;
        else
            runningInTurn = true;
    }
    void Ended(bool wasAhead) {
        if (wasAhead)
            --runningAhead;
        else
            runningInTurn = false;
    }
};

// A lane found slow: since when, and the work found slow.
struct Slow {
    Steady::time_point since;
    std::string what;
};

struct Running {
    std::string lane;
    std::string what;
    Steady::time_point start;
    bool ahead = false;
};

// An answer for the event loop: a job's done, or a slow-work notice.
struct Answer {
    std::function<void()> done;
    std::optional<SlowNotice> notice;
};

void RunQuietly(const std::function<void()>& call) noexcept {
    try {
        if (call) call();
    } catch (...) {
        // A job or an answer that fails costs itself alone.
    }
}

double SecondsSince(Steady::time_point start) {
    return std::chrono::duration<double>(Steady::now() - start).count();
}

class Pool {
public:
    static Pool& Instance() {
        // Never destroyed: a worker held by a hung share must not hold up the program's end.
        static Pool* pool = new Pool;
        return *pool;
    }

    void Post(const std::string& lane, Work work) {
        std::unique_lock lock(mutex_);
        WatchApplication();
        lanes_[lane].Add(std::move(work));
        ++pending_;
        MarkReady(lane);
    }

    size_t Pending(const std::string& lane) {
        std::lock_guard lock(mutex_);
        const auto at = lanes_.find(lane);
        return at == lanes_.end() ? 0 : at->second.Pending();
    }

    size_t PendingAll() {
        std::lock_guard lock(mutex_);
        return pending_;
    }

    bool WaitIdle(int milliseconds) {
        std::unique_lock lock(mutex_);
        return idle_.wait_for(lock, std::chrono::milliseconds(milliseconds),
                              [this] { return pending_ == 0; });
    }

    void Deliver() {
        std::vector<Answer> answers;
        SlowTeller teller;
        {
            std::lock_guard lock(mutex_);
            posted_ = false;
            answers = std::exchange(answers_, {});
            teller = teller_;
        }
        for (const Answer& answer : answers) {
            if (answer.notice)
                RunQuietly([&] {
                    if (teller) teller(*answer.notice);
                });
            else
                RunQuietly(answer.done);
        }
    }

    void SetTeller(SlowTeller teller) {
        std::lock_guard lock(mutex_);
        teller_ = std::move(teller);
    }

    bool IsSlow(const std::string& lane) {
        std::lock_guard lock(mutex_);
        return slowLanes_.count(lane) > 0;
    }

    void SetSlowSeconds(double seconds) {
        std::lock_guard lock(mutex_);
        slowSeconds_ = seconds;
    }

    void SetHook(JobHook hook) {
        std::lock_guard lock(mutex_);
        hook_ = std::move(hook);
    }
    JobHook Hook() {
        std::lock_guard lock(mutex_);
        return hook_;
    }

    bool HasEventLoop() const { return QCoreApplication::instance() != nullptr && !runHere_; }
    void SetRunHere(bool here) { runHere_ = here; }

private:
    // Under the lock.
    void WatchApplication() {
        QCoreApplication* app = QCoreApplication::instance();
        if (app == app_) return;
        app_ = app;
        if (app_) qAddPostRoutine([] { Instance().ApplicationGone(); });
    }

    void ApplicationGone() {
        std::lock_guard lock(mutex_);
        app_ = nullptr;
        posted_ = false;
    }

    // Under the lock: a lane whose next job may start is ready, with a worker of its own for
    // each ready lane, up to the most.
    void MarkReady(const std::string& lane) {
        Lane& queue = lanes_[lane];
        if (queue.ready || !queue.Startable()) return;
        queue.ready = true;
        ready_.push_back(lane);
        if (ready_.size() > static_cast<size_t>(idleWorkers_) && workers_ < kMostWorkers)
            StartWorker();
        wake_.notify_one();
    }

    // Under the lock.
    void StartWorker() {
        try {
            std::thread([this] { RunWorker(); }).detach();
            ++workers_;
            ++idleWorkers_;
            if (!watching_) {
                std::thread([this] { Watch(); }).detach();
                watching_ = true;
            }
        } catch (const std::exception&) {
            // No thread now: the work waits for a worker that is there.
        }
    }

    // Under the lock: the answers reach the event loop in one delivery.
    void Give(Answer answer) {
        answers_.push_back(std::move(answer));
        if (posted_ || !app_) return;
        posted_ = true;
        QMetaObject::invokeMethod(
            app_, [] { Instance().Deliver(); }, Qt::QueuedConnection);
    }

    void RunWorker() {
        std::unique_lock lock(mutex_);
        const uint64_t id = nextWorker_++;
        for (;;) {
            if (!wake_.wait_for(lock, kIdleEnd, [this] { return !ready_.empty(); })) {
                --workers_;
                --idleWorkers_;
                return;
            }
            --idleWorkers_;
            const std::string lane = std::move(ready_.front());
            ready_.pop_front();
            Lane& queue = lanes_[lane];
            queue.ready = false;
            std::optional<Work> taken = queue.Take();
            if (!taken) {
                if (queue.Idle()) lanes_.erase(lane);
                ++idleWorkers_;
                continue;
            }
            Work work = std::move(*taken);
            queue.Started(work);
            running_[id] = {lane, work.what, Steady::now(), work.turn.ahead > 0};
            // The next job of the lane may run beside this one.
            MarkReady(lane);
            watch_.notify_all();
            const JobHook hook = hook_;
            lock.unlock();
            RunQuietly([&] {
                if (hook) hook(lane, work.what);
            });
            RunQuietly(work.job);
            lock.lock();
            Finished(id, lane, std::move(work.done));
            ++idleWorkers_;
        }
    }

    // Under the lock: the job of worker id in lane has run.
    void Finished(uint64_t id, const std::string& lane, std::function<void()> done) {
        const Running ran = std::move(running_[id]);
        running_.erase(id);
        // A job that ran quickly ends the lane's slowness, unless one beside it still hangs.
        const auto slow = slowLanes_.find(lane);
        if (slow != slowLanes_.end() && SecondsSince(ran.start) < slowSeconds_ &&
            !RunsSlowly(lane)) {
            Give({{}, SlowNotice{lane, slow->second.what, SecondsSince(slow->second.since), true}});
            slowLanes_.erase(slow);
        }
        if (done) Give({std::move(done), std::nullopt});
        Lane& queue = lanes_[lane];
        queue.Ended(ran.ahead);
        if (queue.Idle() && !queue.ready)
            lanes_.erase(lane);
        else
            MarkReady(lane);
        if (--pending_ == 0) idle_.notify_all();
    }

    // Under the lock: a job of the lane has run past the threshold and runs still.
    bool RunsSlowly(const std::string& lane) const {
        return std::any_of(running_.begin(), running_.end(), [&](const auto& running) {
            return running.second.lane == lane &&
                   SecondsSince(running.second.start) >= slowSeconds_;
        });
    }

    // A lane becomes slow when a job of it runs past the threshold: told once.
    void Watch() {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (running_.empty()) watch_.wait(lock, [this] { return !running_.empty(); });
            watch_.wait_for(lock, kWatchEvery);
            for (const auto& [id, job] : running_) {
                if (SecondsSince(job.start) < slowSeconds_ || slowLanes_.count(job.lane)) continue;
                slowLanes_[job.lane] = {job.start, job.what};
                Give({{}, SlowNotice{job.lane, job.what, SecondsSince(job.start), false}});
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, idle_, watch_;
    std::map<std::string, Lane> lanes_;
    std::deque<std::string> ready_; // lanes whose next job may start, in turn
    std::map<uint64_t, Running> running_;
    std::map<std::string, Slow> slowLanes_;
    std::vector<Answer> answers_;
    size_t pending_ = 0;
    int workers_ = 0, idleWorkers_ = 0;
    uint64_t nextWorker_ = 1;
    bool watching_ = false, posted_ = false;
    std::atomic<bool> runHere_ = false;
    double slowSeconds_ = kSlowSeconds;
    QCoreApplication* app_ = nullptr;
    SlowTeller teller_;
    JobHook hook_;
};

Poster& ThePoster() {
    static Poster poster; // set by tests on the event loop
    return poster;
}

} // namespace

void Post(const std::string& lane, const std::string& what, std::function<void()> job,
          std::function<void()> done, Turn turn) {
    Pool& pool = Pool::Instance();
    if (ThePoster()) {
        // A job a simulation takes is told to the job hook as it runs, as a worker's is.
        std::function<void()> told = [hook = pool.Hook(), lane, what, job] {
            if (hook) hook(lane, what);
            job();
        };
        if (ThePoster()(lane, told, done, turn)) return;
    }
    if (pool.HasEventLoop()) {
        try {
            pool.Post(lane, {what, std::move(job), std::move(done), turn});
            return;
        } catch (const std::exception&) {
            // Out of memory: the work runs here.
        }
    }
    RunQuietly(job);
    RunQuietly(done);
}

size_t Pending(const std::string& lane) {
    return Pool::Instance().Pending(lane);
}

size_t PendingAll() {
    return Pool::Instance().PendingAll();
}

void SetSlowTeller(SlowTeller teller) {
    Pool::Instance().SetTeller(std::move(teller));
}

void SetSlowSeconds(double seconds) {
    Pool::Instance().SetSlowSeconds(seconds);
}

bool IsSlow(const std::string& lane) {
    return Pool::Instance().IsSlow(lane);
}

bool WaitIdle(int milliseconds) {
    return Pool::Instance().WaitIdle(milliseconds);
}

void DeliverAnswers() {
    Pool::Instance().Deliver();
}

void SetRunHere(bool here) {
    Pool::Instance().SetRunHere(here);
}

void SetPoster(Poster poster) {
    ThePoster() = std::move(poster);
}

void SetJobHook(JobHook hook) {
    Pool::Instance().SetHook(std::move(hook));
}

} // namespace Platform::FileWork
