// VNTZEL as a process whose log source folder is a network share that hangs, crawls, goes down,
// fails a read half way or shows a new inode at each look: breaks start on their second, the
// playout-system port answers, each failure and its end are said for what has it, and a working
// log is only ever a whole delivery, taken a few looks after its last change.
#include "breaks/LogFetcher.h"
#include "main_window/ProgramProcessFixture.h"
#include "support/FaultyShare.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <sys/stat.h>

namespace ProcessTests {
namespace {

using TestSupport::FaultyShare;

class ProgramProcessShare : public ProgramProcess {
protected:
    void SetUp() override {
        if (!FaultyShare::CanMount()) GTEST_SKIP() << FaultyShare::WhyNot();
        ProgramProcess::SetUp();
    }
    void TearDown() override {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(10000);
        }
        share.Release();
        ProgramProcess::TearDown();
    }

    // A station of breaks every 10 s from 15 s on, a look every second, its logs taken by an
    // earlier run, its source folder (or the folder given) on the share.
    void MakeOnShare(const std::string& folder) {
        made = ProgramNow().seconds;
        ASSERT_TRUE(MakeDemoStation({{"VNTZEL_DEMO_BREAK_SECONDS", "10"},
                                     {"VNTZEL_DEMO_FIRST_BREAK_SECONDS", "15"},
                                     {"VNTZEL_DEMO_BREAKS", "40"}}));
        Platform::WritePrivateProfileString("General", "LogUpdateInterval1", "1",
                                            station + "/windows/VNTZEL.INI");
        LogsTakenEarlier(first);
        onShare = folder;
        ASSERT_TRUE(share.Over(station + folder)) << share.Error();
    }
    // That station started, with a slave on the machines port and the playout system logged on.
    void StartOnShare(const std::string& folder = "/app/source") {
        MakeOnShare(folder);
        Start();
        const uint16_t machinesPort = Ready(first);
        ASSERT_NE(machinesPort, 0) << output;
        for (const LogBreak& b : SplitBreaks(TestSupport::ReadBytes(Source())))
            times.insert(b.times.front());
        ASSERT_TRUE(slave.Connect(machinesPort));
        WatchBreakStarts(slave, starts, 10);
        ASSERT_TRUE(LogOnAsPlayoutSystem(playout));
        // The first break has played: each fault then holds across at least one break.
        ASSERT_TRUE(PumpUntil([&] { return !late.empty(); }, kStartMs)) << slave.Raw();
    }

    // For seconds: "HELP" asked every second or so; the slowest answer in ms.
    double AskHelpFor(double seconds) {
        double slowest = 0;
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            playout.ClearReceived();
            const auto asked = std::chrono::steady_clock::now();
            playout.SendLine("HELP");
            playout.WaitFor("-Vantor Control Commands:");
            slowest = std::max(slowest, std::chrono::duration<double, std::milli>(
                                            std::chrono::steady_clock::now() - asked)
                                            .count());
            PumpUntil([] { return false; }, 1000);
        }
        return slowest;
    }

    // Breaks played while the fault held, each on its second; "HELP" answered within seconds.
    void PlaysOnThrough(double seconds, const char* bench = nullptr) {
        const size_t before = late.size();
        const double help = AskHelpFor(seconds);
        EXPECT_LT(help, 4000) << "the port waited for the share";
        // The benchmark's figures (scripts/benchmark.sh), when it asks.
        if (bench && std::getenv("VNTZEL_SHARE_BENCH") && late.size() > before)
            std::printf("share_%s_break_start_late_max_ms %.0f\nshare_%s_help_answer_max_ms %.0f\n",
                        bench, *std::max_element(late.begin() + before, late.end()), bench, help);
        ASSERT_GT(late.size(), before) << "no break played" << slave.Raw() << Trace();
        for (size_t i = before; i < late.size(); ++i) {
            EXPECT_GE(late[i], -5) << "before its second";
            EXPECT_LT(late[i], 1500) << "a break waited for the share";
        }
    }

    // Where the delivered and the working log are, read without touching the share.
    std::string Source() const { return Where("/app/source") + "/" + Name(); }
    std::string Working() const { return Where("/app/dest") + "/" + Name(); }
    std::string Where(const std::string& folder) const {
        return folder == onShare ? share.Backing() : station + folder;
    }
    std::string Name(int days = 0) const {
        return clock.Now().date().addDays(days).toString("yyMMdd").toStdString() + ".LOG";
    }
    // The line said of path that holds what.
    std::string SaidOf(const std::string& path, const std::string& what) const {
        const size_t at = first.errors.find(path + what);
        return at == std::string::npos ? ""
                                       : first.errors.substr(at, first.errors.find('\n', at) - at);
    }
    // The day's log sent again with a line of another chain added (a new delivery).
    std::string Redelivered(const std::string& tag, size_t atLeast = 0) const {
        std::string text = TestSupport::ReadBytes(Source());
        const size_t size = std::max(text.size() + 1, atLeast);
        while (text.size() < size)
            text +=
                "23:59:59|XX  |       1|" + tag + std::string(30 - tag.size(), ' ') + "|   1|\r\n";
        return text;
    }
    size_t Said(const std::string& text) const {
        return TestSupport::Occurrences(first.errors, text);
    }

    FaultyShare share;
    std::string onShare;
    double made = 0;
    LoopbackPeer slave, playout;
    BreakStarts starts;
    std::set<int>& times = starts.times;
    std::vector<double>& late = starts.late;
};

} // namespace

TEST_F(ProgramProcessShare, ASourceShareThatAnswersPlaysOnItsSecondAndSaysNothing) {
    StartOnShare();
    PlaysOnThrough(21, "plain");
    EXPECT_EQ(Said("does not answer"), 0u) << first.errors;
    EXPECT_EQ(Said("cannot be read"), 0u) << first.errors;
}

TEST_F(ProgramProcessShare, ASourceShareThatHangsHoldsNoBreakAndIsSaidWithItsEnd) {
    StartOnShare();
    share.Set("hang");
    PlaysOnThrough(21, "hung");
    share.Set("ok");
    EXPECT_TRUE(Told(first, "answers again")) << first.errors;
    // Said once, at any trace level, with its end.
    EXPECT_EQ(Said("does not answer; nothing on air waits for it"), 1u) << first.errors;
    EXPECT_EQ(TestSupport::ReadBytes(Working()), TestSupport::ReadBytes(Source()));
    EXPECT_NE(Files("/app/dest", "*.ERR").find("[Code:ADL8]"), std::string::npos);
}

TEST_F(ProgramProcessShare, ASourceShareThatCrawlsHoldsNoBreakAndACorrectedLogGoesIn) {
    StartOnShare();
    // Every operation of the share 2 s: the day's log, corrected, goes in a few looks after.
    share.Set("slow 2000");
    const std::string text = Redelivered("SLOW");
    TestSupport::WriteBytes(Source(), text);
    PlaysOnThrough(21);
    EXPECT_TRUE(PumpUntil([&] { return TestSupport::ReadBytes(Working()) == text; }, 90000))
        << first.errors << Trace();
    share.Set("ok");
    EXPECT_TRUE(Told(first, "answers again")) << first.errors;
}

TEST_F(ProgramProcessShare, ARecordOfTheLogTakenThatCannotBeReadAtAStartTakesNoDeliveryAsDone) {
    // The day's log corrected while the program was stopped; at the start, reads of the record of
    // the log last taken fail for 12 s: said once they have failed for three intervals.
    MakeOnShare("/app/dest");
    const std::string record = Working().substr(0, Working().size() - 3) + "SRC";
    TestSupport::WriteBytes(
        record, LogFetcher::DigestOf(LogFetcher::CopyText(TestSupport::ReadBytes(Source()))));
    const std::string before = TestSupport::ReadBytes(Working()), text = Redelivered("SRC");
    TestSupport::WriteBytes(Source(), text);
    share.Set("readfail 0", "*.SRC");
    Start();
    ASSERT_NE(Ready(first), 0) << output;
    PumpUntil([] { return false; }, 12000);
    EXPECT_EQ(TestSupport::ReadBytes(Working()), before);
    share.Set("ok");
    EXPECT_TRUE(PumpUntil([&] { return TestSupport::ReadBytes(Working()) == text; }, 20000))
        << first.errors << Trace();
    const std::string digest = LogFetcher::DigestOf(LogFetcher::CopyText(text)) + "\r\n";
    EXPECT_TRUE(PumpUntil([&] { return TestSupport::ReadBytes(record) == digest; }, 5000));
    const std::string path = station + "/app/dest/" + Name().substr(0, 6) + ".SRC";
    EXPECT_EQ(Said(path + " cannot be read (Input/output error)"), 1u) << first.errors;
    EXPECT_TRUE(Told(first, path + " can be read again")) << first.errors;
}

TEST_F(ProgramProcessShare, ASourceShareThatIsDownIsSaidOnceWithItsCauseAndItsReturn) {
    StartOnShare();
    share.Set("fail 107");
    PlaysOnThrough(11);
    share.Set("gone");
    PlaysOnThrough(11);
    share.Set("ok");
    EXPECT_TRUE(Told(first, "answers again")) << first.errors;
    EXPECT_EQ(Said("cannot be read (Transport endpoint is not connected)"), 1u) << first.errors;
    // A log whose writer refuses its open (its rights, a lock) for three intervals and more is a
    // log still changing, said once and again when it goes in; the folder is well.
    const std::string text = Redelivered("HELD");
    share.Set("refuseopen 13", "*.LOG");
    TestSupport::WriteBytes(Source(), text);
    PlaysOnThrough(11);
    share.Set("ok");
    EXPECT_TRUE(PumpUntil([&] { return TestSupport::ReadBytes(Working()) == text; }, 20000))
        << Trace();
    ASSERT_TRUE(PumpUntil([&] { return Said("has stopped changing and was taken") > 0; }, 10000))
        << first.errors;
    EXPECT_EQ(Said("/" + Name() + " is still changing after "), 1u) << first.errors;
    EXPECT_NE(SaidOf("/" + Name(), " is still changing after ")
                  .find("(its open is refused: Permission denied)"),
              std::string::npos)
        << first.errors;
    EXPECT_EQ(Said("/" + Name() + " has stopped changing and was taken"), 1u) << first.errors;
    EXPECT_EQ(Said("The log source folder"), 2u) << first.errors;
}

TEST_F(ProgramProcessShare, ARedeliveryWhoseReadFailsHalfWayIsNeverPartTakenAndGoesInWhole) {
    StartOnShare();
    // The next day's log that cannot be read, the folder and the day's log well: said once as
    // that log, never as its folder.
    const std::string next = station + "/app/source/" + Name(1);
    share.Set("readfail 0", Name(1));
    PlaysOnThrough(11);
    share.Set("ok");
    EXPECT_TRUE(Told(first, next + " can be read again")) << first.errors;
    EXPECT_EQ(Said(next + " cannot be read (Input/output error)"), 1u) << first.errors;
    EXPECT_EQ(Said("The log source folder"), 0u) << first.errors;
    const std::string before = TestSupport::ReadBytes(Working());
    const std::string today = station + "/app/source/" + Name();
    share.Set("readfail 16384", Name());
    const std::string text = Redelivered("RF", 40000);
    TestSupport::WriteBytes(Source(), text);
    PlaysOnThrough(11);
    EXPECT_EQ(TestSupport::ReadBytes(Working()), before);
    EXPECT_EQ(Said(today + " cannot be read (Input/output error)"), 1u) << first.errors;
    // Ended short, without an error, where the share gives up: never a whole log either.
    share.Set("shortread 16384", Name());
    PlaysOnThrough(11);
    EXPECT_EQ(TestSupport::ReadBytes(Working()), before);
    EXPECT_EQ(Said(today + " cannot be read (Input/output error)"), 1u) << first.errors;
    share.Set("ok");
    EXPECT_TRUE(PumpUntil([&] { return TestSupport::ReadBytes(Working()) == text; }, 20000))
        << Trace();
    EXPECT_TRUE(Told(first, today + " can be read again")) << first.errors;
    EXPECT_EQ(Said("The log source folder"), 0u) << first.errors;
}

TEST_F(ProgramProcessShare, ADestinationThatFailsOrHangsTakesNothingAgainAndIsSaidAsItself) {
    StartOnShare("/app/dest");
    const std::string copied = "CopyNewLogFile:SourceFileName:";
    const size_t copies = TestSupport::Occurrences(Trace(), copied);
    const std::string working = station + "/app/dest/" + Name();
    const std::string before = TestSupport::ReadBytes(Working());
    // Down: the unchanged delivery is neither copied in again nor cued again, and the working
    // log is said once, with its return only once it has been read again.
    share.Set("fail 5");
    PlaysOnThrough(11);
    EXPECT_EQ(Said("The working log " + working + " cannot be read (Input/output error)"), 1u)
        << first.errors;
    EXPECT_EQ(Said("can be read again"), 0u) << first.errors;
    // Hung: said as the destination's own file, and its return names the same.
    share.Set("hang");
    PlaysOnThrough(11);
    EXPECT_EQ(Said("Looking at the working log " + working + " has not ended after"), 1u)
        << first.errors;
    EXPECT_EQ(Said(station + "/app/source"), 0u) << first.errors; // the source is well
    share.Set("ok");
    ASSERT_TRUE(PumpUntil(
        [&] { return Said("Looking at the working log " + working + " answers again") > 0; },
        10000))
        << first.errors;
    ASSERT_TRUE(PumpUntil([&] { return Said("can be read again") > 0; }, 10000)) << first.errors;
    EXPECT_EQ(Said("The working log " + working + " can be read again"), 1u) << first.errors;
    EXPECT_EQ(TestSupport::Occurrences(Trace(), copied), copies) << Trace();
    EXPECT_EQ(Said("copied in again"), 0u) << first.errors;
    EXPECT_EQ(Said("to copy into"), 0u) << first.errors;
    EXPECT_EQ(TestSupport::ReadBytes(Working()), before);
    PlaysOnThrough(11);
}

TEST_F(ProgramProcessShare, ANewInodeAtEveryLookStillGivesTheLog) {
    StartOnShare();
    share.Set("newinode");
    const std::string text = Redelivered("NI");
    TestSupport::WriteBytes(Source(), text);
    EXPECT_TRUE(PumpUntil([&] { return TestSupport::ReadBytes(Working()) == text; }, 20000))
        << Trace();
    PlaysOnThrough(11);
}

TEST_F(ProgramProcessShare, AChangeOfAttributesKeepsAnEditedWorkingLogThroughARestart) {
    StartOnShare();
    const std::string copied = "CopyNewLogFile:SourceFileName:";
    // Edited here: one advert line taken out of the working log.
    std::string edited = TestSupport::ReadBytes(Working());
    const size_t line = edited.find("|NE  |");
    ASSERT_NE(line, std::string::npos);
    const size_t from = edited.rfind('\n', line) + 1;
    edited.erase(from, edited.find('\n', line) + 1 - from);
    TestSupport::WriteBytes(Working(), edited);
    PumpUntil([] { return false; }, 3000);
    ASSERT_EQ(::chmod(Source().c_str(), 0600), 0);
    ASSERT_EQ(::chmod(Source().c_str(), 0644), 0);
    PlaysOnThrough(11);
    EXPECT_EQ(TestSupport::ReadBytes(Working()), edited);
    EXPECT_EQ(TestSupport::Occurrences(Trace(), copied), 0u);
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    EXPECT_EQ(Ended(), 0);
    Start();
    ASSERT_NE(Ready(first), 0) << output;
    PumpUntil([] { return false; }, 4000);
    EXPECT_EQ(TestSupport::ReadBytes(Working()), edited);
    EXPECT_EQ(TestSupport::Occurrences(Trace(), copied), 0u);
}

} // namespace ProcessTests
