// The program's break playout on a demo station made by the demo maker: a shut-down in the
// middle of a break, in this process or on SIGTERM, stops its players without passing over the
// adverts it did not reach, and the advert it cut short gets one line saying so. A failure told
// in the main window's status bar is readable there in full.
#include "main_window/ProgramProcessRecordFixture.h"

#include "breaks/BreaksState.h"
#include "breaks/SplitEngine.h"
#include "core/KeptLines.h"
#include "main_window/CommandLine.h"
#include "main_window/frmMain.h"
#include "main_window/frmMain_Load.h"
#include "support/WaveTestSupport.h"

#include <QFontMetrics>
#include <QLabel>
#include <QStatusBar>
#include <filesystem>
#include <optional>

using namespace ProcessTests;

namespace {

// The program's own start-up and shut-down in this process, on the fixture's station.
class ProgramInProcess : public ProgramProcess {
protected:
    void StartHere() {
        // On the test's clock, standing: no break falls due while the test plays one.
        const Platform::Clock::Moment now = ProgramNow();
        frozen_.emplace(now.day, now.seconds);
        const QProcessEnvironment env = Environment();
        for (const QString& name : env.keys())
            if (name.startsWith("VNTZEL_")) {
                qputenv(name.toLatin1(), env.value(name).toLocal8Bit());
                set_.push_back(name.toLatin1());
            }
        MainWindow::SetCommandLine("");
        ASSERT_EQ(MainWindow::MDIForm_Load(MainWindow::MainForm()), MainWindow::kStartupRunning);
    }
    // As closing the main window (SIGTERM, Ctrl+C) does, to the program's last try at its
    // lines.
    static void ShutDownHere() {
        int16_t cancel = 0;
        MainWindow::MDIForm_Unload(cancel);
        MainWindow::UnloadMainForm();
        KeptLines::WriteBeforeEnd();
    }
    // A test that failed half-way leaves no program behind: its ports are free for the tests
    // after it, and nothing of it is left to the process's end.
    void TearDown() override {
        if (MainWindow::RunningSplit()) ShutDownHere();
        for (const QByteArray& name : set_)
            qunsetenv(name);
        frozen_.reset();
        ProgramProcess::TearDown();
    }
    std::string ErrorLines() const {
        return Files("/app/source", "*.ERR") + Files("/app/dest", "*.ERR");
    }

private:
    std::vector<QByteArray> set_;
    std::optional<TestSupport::FrozenClock> frozen_;
};

} // namespace

TEST_F(ProgramInProcess, AShutDownInABreaksFirstAdvertPassesNoAdvertOver) {
    // Five-second adverts and no break due for eight minutes: the test plays the cued one.
    ASSERT_TRUE(MakeDemoStation({{"VNTZEL_DEMO_CART_SECONDS", "5"},
                                 {"VNTZEL_DEMO_BREAK_SECONDS", "60"},
                                 {"VNTZEL_DEMO_FIRST_BREAK_SECONDS", "600"},
                                 {"VNTZEL_DEMO_BREAKS", "3"}}));
    LogsTakenEarlier(first);
    TestSupport::ToldProblems told;
    StartHere();
    SplitEngine* split = MainWindow::RunningSplit();
    ASSERT_NE(split, nullptr);
    ASSERT_GE(split->Break().AdvertCount, 2);
    const int32_t firstCart = split->Break().Advert(1).CartNumber;
    // Played once its first advert is cued: audio still being read at the start is passed over.
    ASSERT_TRUE(PumpUntil([&] { return split->Break().PlayingPlayer > 0; }, kStartMs));
    split->PlayBreak(false);
    // The first advert plays and the second is cued on another player.
    ASSERT_TRUE(PumpUntil(
        [&] { return Breaks::State().BreakRunning && split->Break().CuedPlayer > 0; }, kStartMs));
    const std::string reference = split->Break().Advert(1).Reference;
    std::string title = split->Break().Advert(1).Title;
    title.erase(title.find_last_not_of(' ') + 1);
    ShutDownHere();
    EXPECT_EQ(TestSupport::Occurrences(ErrorLines(), "[Code:ADC1]"), 0u) << ErrorLines();
    EXPECT_EQ(told.Count("passed over"), 0u) << ::testing::PrintToString(told.Told());
    // The first advert, cut short, has one line saying how much of it aired, and no
    // reconciliation line: that line means an advert aired whole.
    const std::string cut = "[Code:ADC2] Cart " + std::to_string(firstCart) + " (" + title +
                            ", reference " + reference + ") of the ";
    EXPECT_EQ(TestSupport::Occurrences(ErrorLines(), cut), 1u) << ErrorLines();
    EXPECT_NE(ErrorLines().find("was cut short because the program stopped during the break: it "
                                "went on air at "),
              std::string::npos)
        << ErrorLines();
    EXPECT_EQ(told.Count(cut), 1u);
    const std::string rec = Files("/app/source", "*.REC") + Reconciliation();
    EXPECT_TRUE(SplitBreaks(rec).empty()) << rec;
}

TEST_F(ProgramProcess, SigtermInABreaksFirstSecondPassesNoAdvertOver) {
    // Breaks of two-second adverts, under 10 s each: the near-end word comes at the break's
    // first tick, when its second advert is cued.
    ASSERT_TRUE(MakeDemoStation({{"VNTZEL_DEMO_CART_SECONDS", "2"},
                                 {"VNTZEL_DEMO_BREAK_SECONDS", "60"},
                                 {"VNTZEL_DEMO_FIRST_BREAK_SECONDS", "600"},
                                 {"VNTZEL_DEMO_BREAKS", "3"}}));
    LogsTakenEarlier(first);
    const std::vector<LogBreak> log = SplitBreaks(Files("/app/source", "*.LOG"));
    Start();
    ASSERT_NE(Ready(first), 0) << output;
    LoopbackPeer vantor;
    ASSERT_TRUE(LogOnAsPlayoutSystem(vantor));
    vantor.SendLine("AD_PLAY");
    ASSERT_TRUE(PumpUntil(
        [&] { return vantor.Raw().find("AD_BREAK_NEAREND ") != std::string::npos; }, kStartMs))
        << Trace();
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    EXPECT_EQ(Ended(), 0);

    const std::string errors = Files("/app/source", "*.ERR") + Files("/app/dest", "*.ERR");
    EXPECT_EQ(TestSupport::Occurrences(errors, "[Code:ADC1]"), 0u) << errors;
    EXPECT_EQ(TestSupport::Occurrences(first.errors, "passed over"), 0u) << first.errors;
    // The break's first advert alone went on air: cut short, it has one line, said on standard
    // error too, and no reconciliation line.
    const std::string rec = Files("/app/source", "*.REC") + Reconciliation();
    EXPECT_TRUE(SplitBreaks(rec).empty()) << rec;
    const auto in = std::find_if(log.begin(), log.end(), [&](const LogBreak& b) {
        return errors.find("[Code:ADC2] " + b.Named(0) + " of the " + ClockText(b.times.front())) !=
               std::string::npos;
    });
    ASSERT_NE(in, log.end()) << errors;
    ASSERT_GE(in->carts.size(), 2u);
    EXPECT_EQ(TestSupport::Occurrences(errors, "[Code:ADC2]"), 1u) << errors;
    EXPECT_EQ(TestSupport::Occurrences(errors, " was cut short because the program stopped during "
                                               "the break: it went on air at "),
              1u)
        << errors;
    EXPECT_EQ(TestSupport::Occurrences(first.errors, "[Code:ADC2]"), 1u) << first.errors;
}

TEST_F(ProgramInProcess, AFailureInTheStatusBarIsReadableInFullBesideTheLoggingField) {
    ASSERT_TRUE(MakeDemoStation());
    StartHere();
    // At the size the main window opens.
    auto* bar = MainWindow::MainForm().findChild<QStatusBar*>("StatusBar1");
    ASSERT_NE(bar, nullptr);
    auto* logging = bar->findChild<QLabel*>("logging");
    auto* message = bar->findChild<QLabel*>("message");
    ASSERT_TRUE(logging && message);
    const QString failure =
        "Writing lines to /srv/station/app/dest/261211.REC has not ended after 3 s: the disk or "
        "share does not answer; nothing on air waits for it";
    GeneralFunctions::TellProblem(failure.toStdString());
    QCoreApplication::processEvents();
    ASSERT_LT(bar->width(), QFontMetrics(message->font()).horizontalAdvance(failure));
    // Shown beside the field, cut where the eye sees it is cut, and whole on hover.
    EXPECT_TRUE(message->isVisible());
    EXPECT_LT(message->geometry().right(), logging->geometry().left());
    EXPECT_EQ(logging->text(), "Logging OK");
    EXPECT_LE(QFontMetrics(message->font()).horizontalAdvance(message->text()),
              message->contentsRect().width());
    EXPECT_TRUE(message->text().endsWith(QChar(0x2026))) << message->text().toStdString();
    EXPECT_TRUE(failure.startsWith(message->text().chopped(1))) << message->text().toStdString();
    EXPECT_EQ(message->toolTip().toStdString(), failure.toStdString());
    // The newest failure takes its place.
    GeneralFunctions::TellProblem("The log source folder answers again");
    QCoreApplication::processEvents();
    EXPECT_EQ(message->text().toStdString(), "The log source folder answers again");
    EXPECT_EQ(message->toolTip().toStdString(), "The log source folder answers again");
    // A log folder in trouble is said in the logging field until it answers again.
    SplitEngine* split = MainWindow::RunningSplit();
    ASSERT_NE(split, nullptr);
    const std::string source = first.station + "/app/source";
    std::filesystem::rename(source, source + ".away");
    auto logging_says = [&](const QString& text) {
        return TestSupport::PumpUntil(
            [&] {
                split->CheckForNewLogFile(false);
                return logging->text() == text;
            },
            10000);
    };
    EXPECT_TRUE(logging_says("Logging: the log source folder cannot be read"))
        << logging->text().toStdString();
    std::filesystem::rename(source + ".away", source);
    EXPECT_TRUE(logging_says("Logging OK")) << logging->text().toStdString();
}
