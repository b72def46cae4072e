// VNTZEL as a process on a disk whose every sync of a record file takes 2 s (a busy disk, a
// share): its breaks still start on their second, as the slave hears them, and every advert is
// reconciled.
#include "main_window/ProgramProcessFixture.h"

#include <iterator>

using namespace ProcessTests;

TEST_F(ProgramProcess, EveryBreakStartsOnItsSecondWhenEachSyncIsSlow) {
    // A run of breaks ten seconds apart from 25 seconds on.
    const double made = ProgramNow().seconds;
    ASSERT_TRUE(MakeDemoStation({{"VNTZEL_DEMO_BREAK_SECONDS", "10"},
                                 {"VNTZEL_DEMO_FIRST_BREAK_SECONDS", "25"},
                                 {"VNTZEL_DEMO_BREAKS", "40"}}));
    LogsTakenEarlier(first);
    QProcessEnvironment env = Environment();
    Preload(env, VNTZEL_SLOW_SYNC);
    env.insert("VNTZEL_SLOW_SYNC_MS", "2000");
    env.insert("VNTZEL_SLOW_SYNC_ONLY", "fdatasync");
    program.setProcessEnvironment(env);
    program.start(VNTZEL_PROGRAM, {"/DEBUG"});
    ASSERT_TRUE(program.waitForStarted());
    const uint16_t machinesPort = Ready(first);
    ASSERT_NE(machinesPort, 0) << output;

    // Each "AD_PLAY" the slave hears for a break of the run, less that break's time (a break due
    // at start-up may play first).
    BreakStarts starts = BreaksDueAfter(made + 20);
    const std::vector<double>& late = starts.late;
    LoopbackPeer slave;
    ASSERT_TRUE(slave.Connect(machinesPort));
    WatchBreakStarts(slave, starts, 5);
    ASSERT_TRUE(PumpUntil([&] { return late.size() >= 3; }, 3 * kStartMs)) << slave.Raw();
    for (const double ms : late) {
        EXPECT_GE(ms, -5) << "before its second";
        // A loaded machine may start a break a little late; one held by a sync, seconds late.
        EXPECT_LT(ms, 1500) << "the words waited for a sync";
    }

    // Every advert of those breaks is reconciled while the program runs.
    const std::vector<LogBreak> played = SplitBreaks(Reconciliation());
    ASSERT_FALSE(played.empty());
    const std::string last = played.back().reference;
    const size_t adverts = LinesOf(Files("/app/source", "*.LOG"), last).lines.size();
    EXPECT_TRUE(PumpUntil([&] { return LinesOf(Reconciliation(), last).lines.size() == adverts; },
                          kStartMs))
        << Reconciliation();
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    EXPECT_EQ(Ended(), 0);
}
