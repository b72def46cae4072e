// The program's break playout on a demo station made by the demo maker: a shut-down in the
// middle of a break stops its players without passing over the adverts it did not reach.
#include "main_window/ProgramProcessFixture.h"

#include "breaks/BreaksState.h"
#include "breaks/SplitEngine.h"
#include "main_window/CommandLine.h"
#include "main_window/frmMain.h"
#include "main_window/frmMain_Load.h"

using namespace ProcessTests;

namespace {

// The program's own start-up and shut-down in this process, on the fixture's station.
class ProgramInProcess : public ProgramProcess {
protected:
    void StartHere() {
        const QProcessEnvironment env = Environment();
        for (const QString& name : env.keys())
            if (name.startsWith("VNTZEL_")) qputenv(name.toLatin1(), env.value(name).toLocal8Bit());
        MainWindow::SetCommandLine("");
        ASSERT_EQ(MainWindow::MDIForm_Load(MainWindow::MainForm()), MainWindow::kStartupRunning);
    }
    // As closing the main window (SIGTERM, Ctrl+C) does.
    static void ShutDownHere() {
        int16_t cancel = 0;
        MainWindow::MDIForm_Unload(cancel);
        MainWindow::UnloadMainForm();
    }
    std::string ErrorLines() const {
        return Files("/app/source", "*.ERR") + Files("/app/dest", "*.ERR");
    }
};

} // namespace

TEST_F(ProgramInProcess, AShutDownInABreaksFirstAdvertPassesNoAdvertOver) {
    // Five-second adverts and no break due for ten minutes: the test plays the cued one.
    ASSERT_TRUE(MakeDemoStation({{"VNTZEL_DEMO_CART_SECONDS", "5"},
                                 {"VNTZEL_DEMO_BREAK_SECONDS", "60"},
                                 {"VNTZEL_DEMO_FIRST_BREAK_SECONDS", "600"},
                                 {"VNTZEL_DEMO_BREAKS", "3"}}));
    LogsDeliveredEarlier(first);
    TestSupport::ToldProblems told;
    StartHere();
    SplitEngine* split = MainWindow::RunningSplit();
    ASSERT_NE(split, nullptr);
    ASSERT_GE(split->Break().AdvertCount, 2);
    const int32_t firstCart = split->Break().Advert(1).CartNumber;
    split->PlayBreak(false);
    // The first advert plays and the second is cued on another player.
    ASSERT_TRUE(PumpUntil(
        [&] { return Breaks::State().BreakRunning && split->Break().CuedPlayer > 0; }, kStartMs));
    ShutDownHere();
    EXPECT_EQ(TestSupport::Occurrences(ErrorLines(), "[Code:ADC1]"), 0u) << ErrorLines();
    EXPECT_EQ(told.Count("passed over"), 0u) << ::testing::PrintToString(told.Told());
    // What played is reconciled: the first advert alone.
    const std::string rec = Files("/app/source", "*.REC") + Reconciliation();
    const std::vector<LogBreak> played = SplitBreaks(rec);
    ASSERT_EQ(played.size(), 1u) << rec;
    EXPECT_EQ(played[0].carts, std::vector<int32_t>{firstCart}) << rec;
}
