// VNTZEL as a process with the record files of its destination folder (.REC, .ERR, .DONE) on a
// share that hangs, crawls, fails then goes, fills up, or never ends a sync, or with a collector
// locking, reading and emptying the .REC: breaks start on their second as the slave hears them,
// "HELP" is answered, every advert's line is written once, and SIGTERM ends the program within
// bounds, saying the lines it could not write kept for the next start.
#include "main_window/ProgramProcessFixture.h"
#include "support/FaultyShare.h"

#include <QTimer>
#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <iterator>
#include <regex>
#include <sys/file.h>
#include <unistd.h>

using namespace ProcessTests;

namespace {

constexpr const char* kRecordFiles = "*.[EDR][ROE]*"; // .ERR, .DONE, .REC
constexpr int kBreakSeconds = 15;
// A loaded machine may start a break this late; a break held by a file is seconds late.
constexpr double kLateMs = 1500;

// An error line: its time stamp first, and no second line's code after it.
bool WholeError(const std::string& line) {
    static const std::regex stamped(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d \D.*)");
    return std::regex_match(line, stamped) && TestSupport::Occurrences(line, "[Code:") <= 1;
}

// The program's open files whose paths hold part.
size_t OpenFiles(qint64 pid, const std::string& part) {
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    size_t count = 0;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            char target[4096];
            const std::string link = folder + "/" + entry->d_name;
            const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
            if (n > 0 &&
                std::string(target, static_cast<size_t>(n)).find(part) != std::string::npos)
                ++count;
        }
        ::closedir(dir);
    }
    return count;
}

} // namespace

class RecordShare : public ProgramProcess {
protected:
    void TearDown() override {
        if (program.state() != QProcess::NotRunning) {
            share.Set("ok");
            program.kill();
            program.waitForFinished(kStartMs);
        }
        share.Release();
        ProgramProcess::TearDown();
    }

    // A station of breaks every kBreakSeconds from 25 s on, its destination folder on the share
    // (with fault on its record files from the start, when given), started, with a slave and
    // the playout system connected.
    void StartOnShare(bool onShare = true, const std::string& fault = "ok",
                      const std::string& files = kRecordFiles) {
        if (onShare && !TestSupport::FaultyShare::CanMount())
            GTEST_SKIP() << TestSupport::FaultyShare::WhyNot()
                         << " (the writer's rules are tested on seams in test_core)";
        const double made = ProgramNow().seconds;
        ASSERT_TRUE(MakeDemoStation({{"VNTZEL_DEMO_BREAK_SECONDS", QString::number(kBreakSeconds)},
                                     {"VNTZEL_DEMO_FIRST_BREAK_SECONDS", "25"},
                                     {"VNTZEL_DEMO_BREAKS", "40"}}));
        LogsTakenEarlier(first);
        if (!doneLine.empty())
            TestSupport::WriteBytes(station + "/app/dest/" +
                                        kTestDay.toString("yyMMdd").toStdString() + ".DONE",
                                    doneLine + "\r\n");
        if (onShare) {
            ASSERT_TRUE(share.Over(station + "/app/dest")) << share.Error();
            share.Set(fault, files);
        }
        QProcessEnvironment env = Environment();
        if (!syncMs.isEmpty()) {
            Preload(env, VNTZEL_SLOW_SYNC);
            env.insert("VNTZEL_SLOW_SYNC_MS", syncMs);
            env.insert("VNTZEL_SLOW_SYNC_ONLY", "fdatasync"); // the record files' syncs
        }
        first.output.clear();
        first.errors.clear();
        program.setProcessEnvironment(env);
        program.start(VNTZEL_PROGRAM, {"/DEBUG"});
        ASSERT_TRUE(program.waitForStarted());
        const uint16_t machinesPort = Ready(first);
        ASSERT_NE(machinesPort, 0) << output << first.errors;
        log = SplitBreaks(Files("/app/source", "*.LOG"));
        for (const LogBreak& b : log)
            if (b.times.front() > made + 20) times.insert(b.times.front());
        ASSERT_TRUE(slave.Connect(machinesPort));
        WatchBreakStarts(slave, starts);
        ASSERT_TRUE(LogOnAsPlayoutSystem(vantor));
    }

    // The next count breaks start, each on its second; "HELP" is answered meanwhile.
    void BreaksOnTheirSecond(size_t count) {
        const size_t until = late.size() + count;
        ASSERT_TRUE(HelpAnswered());
        ASSERT_TRUE(PumpUntil([&] { return late.size() >= until; },
                              static_cast<int>(count + 1) * kBreakSeconds * 1000 + 10000))
            << slave.Raw();
        for (const double ms : late) {
            EXPECT_GE(ms, -5) << "before its second";
            EXPECT_LT(ms, kLateMs) << "the break waited for a file";
        }
    }

    // "HELP" is answered within a few seconds.
    bool HelpAnswered() {
        vantor.ClearReceived();
        vantor.SendLine("HELP");
        return PumpUntil([&] { return vantor.Raw().find("Commands:") != std::string::npos; }, 5000);
    }

    std::string Recorded() const {
        return FilesIn(share.Folder().empty() ? station + "/app/dest" : share.Backing(), "*.REC");
    }
    static std::string FilesIn(const std::string& folder, const QString& pattern) {
        QDir dir(QString::fromStdString(folder));
        std::string text;
        for (const QString& name : dir.entryList({pattern}, QDir::Files, QDir::Name))
            text += TestSupport::ReadBytes(dir.filePath(name).toStdString());
        return text;
    }

    // Every advert of every break started is reconciled once, in log order (the last break may
    // still run when played says so).
    void EveryLineOnce(const std::string& text, size_t breaks) {
        const Reconciled got = FollowLog(log, SplitBreaks(text));
        EXPECT_EQ(got.fault, "") << text;
        EXPECT_GE(static_cast<size_t>(got.complete), breaks) << text;
    }
    // Each record file holds whole lines only, none cut or merged with the next, and its
    // refusal was said once at most.
    void WholeLinesSaidOnce() {
        const QDir dest(QString::fromStdString(share.Backing()));
        for (const QString& name : dest.entryList({kRecordFiles}, QDir::Files)) {
            const std::string text = TestSupport::ReadBytes(dest.filePath(name).toStdString());
            const std::vector<std::string> lines = TextLines(text);
            EXPECT_TRUE(text.empty() || text.substr(text.size() - 2) == "\r\n") << text;
            for (const std::string& line : lines) {
                const bool whole = name.endsWith(".REC")    ? SplitBreaks(line).size() == 1
                                   : name.endsWith(".DONE") ? line.ends_with("\t.")
                                                            : WholeError(line);
                EXPECT_TRUE(whole && line.find('\r') == std::string::npos)
                    << name.toStdString() << ": " << line << "\n"
                    << text;
            }
            EXPECT_LE(TestSupport::Occurrences(first.errors, "Cannot write to " + share.Folder() +
                                                                 "/" + name.toStdString() + " "),
                      1u)
                << first.errors;
        }
    }
    // Waits until breaks whole breaks are reconciled.
    bool WaitReconciled(size_t breaks) {
        return PumpUntil(
            [&] {
                return static_cast<size_t>(FollowLog(log, SplitBreaks(Recorded())).complete) >=
                       breaks;
            },
            kStartMs);
    }

    // Each break of the next count starts on its second, "HELP" answered before each.
    void EachOnItsSecond(size_t count) {
        for (size_t i = 0; i < count; ++i)
            BreaksOnTheirSecond(1);
    }

    // SIGTERM while the record files are held by fault: the lines not written are said kept for
    // the next start, with their count, before the share answers, none lost, and the program
    // ends within a few seconds of its answer.
    void SigtermWhileHeld(const std::string& fault) {
        share.Set(fault, kRecordFiles);
        EachOnItsSecond(2);
        Stop();
        const auto stopped = std::chrono::steady_clock::now();
        ASSERT_TRUE(Told(first, " not yet written: kept on this machine and written at the next "
                                "start"))
            << first.errors;
        EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(15));
        EXPECT_EQ(first.errors.find(" lost"), std::string::npos) << first.errors;
        const auto answered = std::chrono::steady_clock::now();
        share.Set("ok");
        EXPECT_EQ(Ended(), 0) << first.errors;
        EXPECT_LT(std::chrono::steady_clock::now() - answered, std::chrono::seconds(8));
    }

    void Stop() { ::kill(static_cast<pid_t>(program.processId()), SIGTERM); }

    TestSupport::FaultyShare share;
    std::string doneLine; // the day's record of breaks done holds it at the start, when set
    QString syncMs;       // each sync this much slower (preloaded), when set
    std::vector<LogBreak> log;
    LoopbackPeer slave, vantor;
    BreakStarts starts;
    std::set<int>& times = starts.times;
    std::vector<double>& late = starts.late;
};

// A fault of the record files, in its steps, and what is said of it while it lasts and once the
// files answer again.
struct Fault {
    std::string name;
    std::vector<std::string> steps;
    std::string toldWhile, toldAfter;
};

class RecordShareFault : public RecordShare, public ::testing::WithParamInterface<Fault> {};

TEST_P(RecordShareFault, BreaksKeepTheirSecondAndEveryLineComesOnceWhenTheFilesAnswer) {
    StartOnShare();
    if (IsSkipped()) return;
    BreaksOnTheirSecond(1);
    for (const std::string& step : GetParam().steps) {
        share.Set(step, kRecordFiles);
        EachOnItsSecond(2);
    }
    EXPECT_TRUE(Told(first, GetParam().toldWhile)) << first.errors;
    const size_t started = late.size();
    share.Set("ok");
    EXPECT_TRUE(Told(first, GetParam().toldAfter)) << first.errors;
    ASSERT_TRUE(WaitReconciled(started - 1)) << Recorded();
    Stop();
    EXPECT_EQ(Ended(), 0) << first.errors;
    EXPECT_EQ(first.errors.find(" lost"), std::string::npos) << first.errors;
    EveryLineOnce(Recorded(), started - 1);
    WholeLinesSaidOnce();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, RecordShareFault,
    ::testing::Values(
        Fault{"Crawl", {"slow 2000"}, "has not ended after", "answers again"},
        Fault{"FailThenGone", {"fail 5", "gone"}, "Cannot write to", "takes lines again"},
        // A full disk with room left for part of a line.
        Fault{"Full", {"enospc 30"}, "(No space left on device)", "takes lines again"}),
    [](const ::testing::TestParamInfo<Fault>& info) { return info.param.name; });

// The record files hang for a minute and a half, six breaks long: each break starts on its
// second and "HELP" is answered throughout; the hang and its end are said; every line comes once
// when the files answer. Then they hang again and SIGTERM comes: the lines not written are said
// lost before the files answer, and the program ends within a few seconds of their answer.
TEST_F(RecordShare, ADestinationThatHangsNinetySecondsHoldsNoBreakAndSigtermThenEndsOnItsAnswer) {
    StartOnShare();
    if (IsSkipped()) return;
    BreaksOnTheirSecond(1);
    share.Set("hang", kRecordFiles);
    EachOnItsSecond(90 / kBreakSeconds);
    EXPECT_TRUE(Told(first, "has not ended after")) << first.errors;
    const size_t started = late.size();
    share.Set("ok");
    EXPECT_TRUE(Told(first, "answers again")) << first.errors;
    ASSERT_TRUE(WaitReconciled(started - 1)) << Recorded();
    EveryLineOnce(Recorded(), started - 1);
    EXPECT_EQ(first.errors.find(" lost"), std::string::npos) << first.errors;
    SigtermWhileHeld("hang");
}

// A sync of the record files that hangs holds their writes too.
TEST_F(RecordShare, SigtermWhileASyncHangsSaysTheLinesKeptAndEndsWhenItAnswers) {
    StartOnShare();
    if (IsSkipped()) return;
    BreaksOnTheirSecond(1);
    SigtermWhileHeld("synchang");
}

// A sync of the record files that never returns (preloaded): the lines are in the files all the
// same, each file is open at most twice however many lines follow, it is said, and SIGTERM ends the
// program.
TEST_F(RecordShare, ASyncThatNeverReturnsLeaksNoFileAndSigtermEnds) {
    syncMs = "3600000";
    StartOnShare(false);
    BreaksOnTheirSecond(3);
    EXPECT_TRUE(Told(first, "on disk has not ended after")) << first.errors;
    ASSERT_TRUE(WaitReconciled(late.size() - 1)) << Recorded();
    EXPECT_LE(OpenFiles(program.processId(), "/app/dest/"), 6u);
    Stop();
    EXPECT_EQ(Ended(), 0) << first.errors;
    EXPECT_EQ(first.errors.find(" lost"), std::string::npos) << first.errors;
    EveryLineOnce(Recorded(), late.size() - 1);
}

// A record of breaks done that cannot be read at a start: the start says so and goes on, the
// breaks after it play on their second, and the record is read once it can be.
TEST_F(RecordShare, AStartWhoseRecordOfBreaksDoneCannotBeReadPlaysTheBreaksAfterIt) {
    doneLine = "earlier";
    StartOnShare(true, "readfail 0", "*.DONE");
    if (IsSkipped()) return;
    BreaksOnTheirSecond(2);
    EXPECT_TRUE(Told(first, "count as done, later breaks play")) << first.errors;
    share.Set("ok");
    EXPECT_TRUE(Told(first, "is read: every break is known again")) << first.errors;
    Stop();
    EXPECT_EQ(Ended(), 0) << first.errors;
}

// A collector locks the .REC now and then, reads it and empties it: no line is lost or written
// twice, and the breaks keep their second.
TEST_F(RecordShare, ACollectorThatLocksReadsAndEmptiesTheRecordLosesNoLine) {
    StartOnShare(false);
    std::string collected;
    QTimer collector;
    QObject::connect(&collector, &QTimer::timeout, [&] {
        QDir dest(QString::fromStdString(station + "/app/dest"));
        for (const QString& name : dest.entryList({"*.REC"}, QDir::Files)) {
            const int fd = ::open(dest.filePath(name).toLocal8Bit().constData(), O_RDWR);
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0) continue;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            char buffer[4096];
            for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
                collected.append(buffer, static_cast<size_t>(n));
            EXPECT_EQ(::ftruncate(fd, 0), 0);
            ::close(fd);
        }
    });
    collector.start(700);
    BreaksOnTheirSecond(3);
    PumpUntil(
        [&] {
            return static_cast<size_t>(
                       FollowLog(log, SplitBreaks(collected + Recorded())).complete) >=
                   late.size() - 1;
        },
        kStartMs);
    collector.stop();
    Stop();
    EXPECT_EQ(Ended(), 0) << first.errors;
    EXPECT_FALSE(collected.empty());
    EveryLineOnce(collected + Recorded(), late.size() - 1);
}

// The day's last break plays on across midnight while the record files hang: the next day's
// first break, due while it played, is in no doubt (its record was read ahead) and plays when
// the last one ends; every line of both comes once when the files answer.
TEST_F(RecordShare, TheDaysLastBreakAcrossMidnightOnAHungShareLeavesTheNextDaysFirstToPlay) {
    if (!TestSupport::FaultyShare::CanMount())
        GTEST_SKIP() << TestSupport::FaultyShare::WhyNot()
                     << " (the rule is tested on a seam in test_breaks)";
    const QDate nextDay = kTestDay.addDays(1);
    clock.Set(QDateTime(kTestDay, QTime(23, 59, 0)));
    // One break at about 23:59:45 of three 12 s adverts: it ends past midnight.
    ASSERT_TRUE(MakeDemoStation({{"VNTZEL_DEMO_BREAK_SECONDS", "60"},
                                 {"VNTZEL_DEMO_FIRST_BREAK_SECONDS", "45"},
                                 {"VNTZEL_DEMO_BREAKS", "1"},
                                 {"VNTZEL_DEMO_CART_SECONDS", "12"}}));
    LogsTakenEarlier(first);
    const std::string nextFirst = "D" +
                                  std::to_string(Platform::Clock::SerialOfDate(
                                      nextDay.year(), nextDay.month(), nextDay.day())) +
                                  "-0";
    const std::vector<LogBreak> logs = SplitBreaks(Files("/app/source", "*.LOG"));
    const auto of = [&](auto is) { return *std::find_if(logs.begin(), logs.end(), is); };
    const LogBreak last = of([](const LogBreak& b) { return b.times.front() > 86340; });
    const LogBreak next = of([&](const LogBreak& b) { return b.reference == nextFirst; });
    ASSERT_TRUE(share.Over(station + "/app/dest")) << share.Error();
    program.setProcessEnvironment(Environment());
    program.start(VNTZEL_PROGRAM, {"/DEBUG"});
    ASSERT_TRUE(program.waitForStarted());
    ASSERT_NE(Ready(first), 0) << first.errors;
    ASSERT_TRUE(LogOnAsPlayoutSystem(vantor));
    PumpUntil([&] { return clock.Now() >= QDateTime(kTestDay, QTime(23, 59, 35)); }, kStartMs);
    share.Set("hang", kRecordFiles);
    PumpUntil([&] { return clock.Now() >= QDateTime(nextDay, QTime(0, 1)); }, 2 * kStartMs);
    EXPECT_TRUE(HelpAnswered()) << "the event loop waits on the share";
    share.Set("ok");
    const auto whole = [&](const LogBreak& b) {
        return LinesOf(Recorded(), b.reference).lines.size() == b.carts.size();
    };
    EXPECT_TRUE(PumpUntil([&] { return whole(last) && whole(next); }, kStartMs)) << Recorded();
    EXPECT_EQ(first.errors.find("count as done"), std::string::npos) << first.errors;
    Stop();
    EXPECT_EQ(Ended(), 0) << first.errors;
}
