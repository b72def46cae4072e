// The microsecond timer of the event loop: once, never before its moment, moved and stopped.
#include "support/WaveTestSupport.h"

#include "platform/PreciseTimer.h"

#include <gtest/gtest.h>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Platform::PreciseTimer;

// Each timeout of a timer, with the clock's reading inside it.
struct Firings {
    explicit Firings(PreciseTimer& timer) {
        QObject::connect(&timer, &PreciseTimer::timeout, [this] { at.push_back(Clock::now()); });
    }
    std::vector<Clock::time_point> at;
};

TEST(PreciseTimer, FiresOnceNotBeforeItsMomentAndIsMovedOrStopped) {
    PreciseTimer due, moved, stopped, passed;
    Firings dueAt(due), movedAt(moved), stoppedAt(stopped), passedAt(passed);

    // Not on a whole millisecond of the start.
    const Clock::time_point start = Clock::now();
    const auto dueMoment = start + std::chrono::microseconds(30'350);
    due.StartAt(dueMoment);
    EXPECT_TRUE(due.IsActive());
    EXPECT_EQ(due.Due(), dueMoment);
    moved.StartAt(start + std::chrono::seconds(30));
    const auto movedMoment = start + std::chrono::microseconds(10'770);
    moved.StartAt(movedMoment);
    stopped.StartAt(start + std::chrono::milliseconds(5));
    stopped.Stop();
    EXPECT_FALSE(stopped.IsActive());
    // A moment already passed fires from the loop, not inside the start.
    passed.StartAt(start - std::chrono::milliseconds(1));
    EXPECT_TRUE(passedAt.at.empty());

    ASSERT_TRUE(TestSupport::PumpUntil([&] { return !dueAt.at.empty(); }, 10000));
    // A few more passes of the loop: a single shot stays fired once.
    TestSupport::PumpUntil([] { return false; }, 50);
    ASSERT_EQ(dueAt.at.size(), 1u);
    EXPECT_GE(dueAt.at[0], dueMoment);
    EXPECT_FALSE(due.IsActive());
    ASSERT_EQ(movedAt.at.size(), 1u);
    EXPECT_GE(movedAt.at[0], movedMoment);
    EXPECT_LT(movedAt.at[0], dueAt.at[0]);
    EXPECT_TRUE(stoppedAt.at.empty());
    EXPECT_EQ(passedAt.at.size(), 1u);

    // Started again once fired, it fires again; stopped before its moment, it does not.
    due.StartAt(Clock::now());
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return dueAt.at.size() == 2; }, 10000));
    stopped.StartAt(Clock::now() + std::chrono::milliseconds(2));
    stopped.Stop();
    passed.StartAt(Clock::now() + std::chrono::milliseconds(20));
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return passedAt.at.size() == 2; }, 10000));
    EXPECT_TRUE(stoppedAt.at.empty());
}

TEST(PreciseTimer, WithNoDescriptorLeftItStillFiresNotBeforeItsMoment) {
#ifdef __SANITIZE_ADDRESS__
    // The sanitizers check each object through a pipe of their own: at the limit they cannot.
    GTEST_SKIP() << "needs descriptors the sanitizers' own checks take";
#endif
    // Made while no file can be opened: the lowest free descriptor is at the limit.
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
    const int lowest = ::dup(0);
    ASSERT_GE(lowest, 0);
    ::close(lowest);
    rlimit none = old;
    none.rlim_cur = static_cast<rlim_t>(lowest);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
    auto timer = std::make_unique<PreciseTimer>();
    ::setrlimit(RLIMIT_NOFILE, &old);

    Firings at(*timer);
    const auto due = Clock::now() + std::chrono::microseconds(20'500);
    timer->StartAt(due);
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return !at.at.empty(); }, 10000));
    EXPECT_GE(at.at[0], due);
    timer->StartAt(Clock::now() + std::chrono::milliseconds(5));
    timer->Stop();
    TestSupport::PumpUntil([] { return false; }, 50);
    EXPECT_EQ(at.at.size(), 1u);
}

} // namespace
