#pragma once
// File work off the event loop. Jobs are posted to lanes: a lane runs its jobs one after another
// in the order posted, on a worker thread, and each job's answer runs on the event loop in that
// order. Lanes run side by side, so a file or a share that hangs holds its own lane only. What
// runs on air never waits for a disk. Jobs that may run beside each other and beside the lane's
// other jobs (reads of different files) can be posted ahead, several at once.
#include <cstddef>
#include <functional>
#include <string>

namespace Platform::FileWork {

// How a job takes its turn in its lane.
struct Turn {
    // Above 0: ahead of the lane's jobs in turn, never waiting for them, and started while fewer
    // than that many jobs of the lane posted so run (a job of a higher number passes one queued
    // before it that must wait); their answers run as each ends. 0: in turn, one after another,
    // once no job ahead is queued or running.
    int ahead = 0;
};

// job runs on a worker; done, when given, runs on the event loop after it (after the done of
// every earlier job of the lane in turn). what names the work for the
// slow-work notices ("Reading /mnt/wall/Carts1.lst"). Without an event loop both run here, at
// once. Never throws: a job or a done that throws costs itself alone.
void Post(const std::string& lane, const std::string& what, std::function<void()> job,
          std::function<void()> done = {}, Turn turn = {});

// Jobs of the lane queued or running.
size_t Pending(const std::string& lane);

// A lane whose job has run for kSlowSeconds is slow: that is told once, on the event loop, and
// its end once, when a job of the lane next runs in less than kSlowSeconds (a share that answers
// again), however many jobs of the lane were slow between. Both name the work found slow.
constexpr double kSlowSeconds = 3.0;
struct SlowNotice {
    std::string lane;
    std::string what;   // the work found slow
    double seconds = 0; // how long the slow job had run; at the end, how long the lane was slow
    bool ended = false;
};
using SlowTeller = std::function<void(const SlowNotice& notice)>;
void SetSlowTeller(SlowTeller teller);
// Whether the lane is slow now (told slow, its end not told yet).
bool IsSlow(const std::string& lane);
// Tests: the seconds after which a job is told slow (kSlowSeconds by default).
void SetSlowSeconds(double seconds);

// Waits at most milliseconds for every job posted so far to have run; true when none is left
// queued or running. The answers are not run here (see DeliverAnswers).
bool WaitIdle(int milliseconds);
// Runs here, now, every answer whose job has run (the program's end; tests).
void DeliverAnswers();
// Jobs queued or running in all lanes.
size_t PendingAll();

// Tests: jobs and their answers run at once where they are posted, as without an event loop.
void SetRunHere(bool here);

// Tests: a simulation takes the work of the lanes it wants and runs it in its own time: poster
// is asked first at each post and returns true when it took the work. Empty removes it.
using Poster = std::function<bool(const std::string& lane, std::function<void()>& job,
                                  std::function<void()>& done, Turn turn)>;
void SetPoster(Poster poster);

// Tests: called on the worker before each job with its lane and what (where a simulation runs
// a job it took, there); it may take its time, as a slow disk does. Empty removes it.
using JobHook = std::function<void(const std::string& lane, const std::string& what)>;
void SetJobHook(JobHook hook);

} // namespace Platform::FileWork
