// VNTZEL as a process whose record lines cannot all be written: the lines not yet written stay
// on this machine through every stop (SIGTERM, a start-up that stops, a kill) and the next start
// writes each once; a second copy on the machine keeps its own; a hung reconciliation folder
// holds no done line back, and no break airs twice.
#include "main_window/ProgramProcessRecordFixture.h"
#include "support/FaultyShare.h"

#include <regex>
#include <sys/mount.h>
#include <sys/stat.h>

using namespace ProcessTests;

namespace {

namespace fs = std::filesystem;

// "N lines for FILE not yet written: ..." said for file: N, or -1 when not said once exactly.
int SaidKept(const std::string& errors, const std::string& file) {
    const std::regex said("(\\d+) lines for " + file +
                          " not yet written: kept on this machine and written at the next start");
    int count = -1;
    size_t times = 0;
    for (std::sregex_iterator at(errors.begin(), errors.end(), said), end; at != end; ++at, ++times)
        count = std::stoi((*at)[1]);
    return times == 1 ? count : -1;
}

// A folder made read-only while this lives: a read-only bind mount over it, or where mounts are
// not allowed, its files' and its own write permissions taken away.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const std::string& path) : path_(path) {
        mounted_ = ::mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) == 0;
        if (mounted_ &&
            ::mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0)
            return;
        for (const auto& entry : fs::directory_iterator(path))
            fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::remove);
        fs::permissions(path, fs::perms::owner_write, fs::perm_options::remove);
    }
    ~ReadOnlyFolder() {
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
        fs::permissions(path_, fs::perms::owner_write, fs::perm_options::add);
    }
    // The cause a write there meets.
    std::string Cause() const { return mounted_ ? "Read-only file system" : "Permission denied"; }

private:
    std::string path_;
    bool mounted_ = false;
};

} // namespace

class KeptProcess : public RecordProcess {
protected:
    void TearDown() override {
        share.Release();
        RecordProcess::TearDown();
    }
    // A station of breaks every 20 s from 20 s on, its logs taken.
    bool MakeStation(Machine& machine) {
        if (!MakeDemoStation(machine, {{"VNTZEL_DEMO_BREAK_SECONDS", "20"},
                                       {"VNTZEL_DEMO_FIRST_BREAK_SECONDS", "20"},
                                       {"VNTZEL_DEMO_BREAKS", "10"}}))
            return false;
        LogsTakenEarlier(machine);
        return true;
    }
    static std::vector<LogBreak> LogFor(const Machine& machine) {
        return SplitBreaks(Files(machine, "/app/source", "*.LOG"));
    }
    std::string DayFile(const Machine& machine, const std::string& folder,
                        const std::string& extension) const {
        return machine.station + folder + "/" + kTestDay.toString("yyMMdd").toStdString() +
               extension;
    }
    // The adverts of break b the day's record says played.
    static size_t PlayedOf(const Machine& machine, const LogBreak& b) {
        return TestSupport::Occurrences(Files(machine, "/app/dest", "*.DONE"),
                                        DayText(kTestDay) + " " + ClockText(b.times.front()) +
                                            "\tadvert played\t");
    }
    // The next break of the log to start after from (now when -1) plays whole, as its record
    // says.
    LogBreak NextBreakPlays(Machine& machine, int from = -1) {
        const LogBreak b =
            BreakAfter(LogFor(machine), from < 0 ? static_cast<int>(Seconds()) + 2 : from);
        EXPECT_TRUE(
            WaitUntil([&] { return PlayedOf(machine, b) == b.carts.size(); }, b.times.front() + 30))
            << Files(machine, "/app/dest", "*.DONE") << machine.errors;
        return b;
    }
    // Each advert of the break has its one line in the machine's reconciliation text, all in
    // log order.
    static void EachOnce(const Machine& machine, const std::string& text, const LogBreak& b) {
        EXPECT_EQ(FollowLog(LogFor(machine), SplitBreaks(text)).fault, "") << text;
        EXPECT_EQ(LinesOf(text, b.reference).lines.size(), b.carts.size()) << text;
    }

    TestSupport::FaultyShare share;
};

// A day's .REC refuses lines (a folder stands in its name): the lines of a break are kept, and
// its done lines reach the .DONE all the same. SIGTERM says them kept, a start that stops (no
// audiowall) says so again and keeps them, and the start after writes each once.
TEST_F(KeptProcess, NoStopDropsAKeptLineAndTheNextStartWritesEachOnce) {
    ASSERT_TRUE(MakeStation(first));
    const std::string rec = DayFile(first, "/app/dest", ".REC");
    const std::string kept = station + "/windows/VNTZEL.KEPT";
    fs::create_directories(rec);
    Start();
    ASSERT_NE(Ready(first), 0) << first.errors;
    const LogBreak played = NextBreakPlays(first);
    ShutDown();
    EXPECT_EQ(SaidKept(first.errors, rec), static_cast<int>(played.carts.size())) << first.errors;
    EXPECT_EQ(first.errors.find(" lost"), std::string::npos) << first.errors;
    EXPECT_EQ(KeptLinesFor(kept, rec), played.carts.size());

    fs::rename(station + "/audiowall", station + "/audiowall.away");
    Start();
    EXPECT_EQ(Ended(), 1) << first.errors;
    EXPECT_NE(first.errors.find("start-up stopped"), std::string::npos) << first.errors;
    EXPECT_EQ(SaidKept(first.errors, rec), static_cast<int>(played.carts.size())) << first.errors;
    EXPECT_EQ(KeptLinesFor(kept, rec), played.carts.size());

    fs::rename(station + "/audiowall.away", station + "/audiowall");
    fs::remove(rec);
    Start();
    ASSERT_NE(Ready(first), 0) << first.errors;
    ASSERT_TRUE(PumpUntil([&] { return Reconciled(played) >= played.carts.size(); }, kStartMs))
        << first.errors;
    ShutDown();
    EachOnce(first, TestSupport::ReadBytes(rec), played);
    EXPECT_TRUE(NoLineKept(kept)) << TestSupport::ReadBytes(kept);
}

// Two copies on one machine, the second with a settings file of its own: each keeps its lines
// in its own file through a kill, and each start writes its own lines alone, once. A start of a
// station already running ends at once, naming the copy that runs it, and touches nothing.
TEST_F(KeptProcess, TwoCopiesOnOneMachineEachKeepTheirOwnLinesThroughKills) {
    Machine second;
    ASSERT_TRUE(MakeStation(first));
    ASSERT_TRUE(MakeStation(second));
    const std::string windows = station + "/windows";
    fs::copy_file(second.station + "/windows/VNTZEL.INI", windows + "/B.INI");
    QProcessEnvironment env = Environment(second, "offscreen");
    env.insert("VNTZEL_WINDIR", QString::fromStdString(windows));
    env.insert("VNTZEL_PORT_OFFSET", QString::number(TestSupport::ProgramPortOffset(1)));
    const auto startSecond = [&] {
        second.output.clear();
        second.errors.clear();
        second.program.setProcessEnvironment(env);
        second.program.start(VNTZEL_PROGRAM, {"/DEBUG", "/LI:B.INI"});
        ASSERT_TRUE(second.program.waitForStarted());
        ASSERT_NE(Ready(second), 0) << second.errors;
    };
    const std::string recA = DayFile(first, "/app/dest", ".REC");
    const std::string recB = DayFile(second, "/app/dest", ".REC");
    const std::string keptA = windows + "/VNTZEL.KEPT", keptB = windows + "/B.KEPT";
    fs::create_directories(recA);
    fs::create_directories(recB);
    Start();
    ASSERT_NE(Ready(first), 0) << first.errors;
    startSecond();
    Machine twin;
    twin.program.setProcessEnvironment(Environment());
    twin.program.start(VNTZEL_PROGRAM, {"/DEBUG"});
    EXPECT_EQ(Ended(twin), 1) << twin.errors;
    EXPECT_NE(twin.errors.find("start-up stopped: " + keptA +
                               " is held by another copy of the program (process " +
                               std::to_string(program.processId()) +
                               "): this station runs there (exit code 1)"),
              std::string::npos)
        << twin.errors;
    const LogBreak played = NextBreakPlays(first);
    const LogBreak playedB = NextBreakPlays(second, played.times.front() - 5);
    KillHard();
    ::kill(static_cast<pid_t>(second.program.processId()), SIGKILL);
    ASSERT_TRUE(second.program.waitForFinished(kStartMs));
    ASSERT_EQ(KeptLinesFor(keptA, recA), played.carts.size());
    ASSERT_EQ(KeptLinesFor(keptB, recB), playedB.carts.size());
    EXPECT_EQ(KeptLinesFor(keptA, recB) + KeptLinesFor(keptB, recA), 0u);

    // The first copy alone, its file free: its own lines, once; the other's file untouched.
    fs::remove(recA);
    fs::remove(recB);
    const std::string otherKept = TestSupport::ReadBytes(keptB);
    Start();
    ASSERT_NE(Ready(first), 0) << first.errors;
    ASSERT_TRUE(PumpUntil([&] { return Reconciled(played) >= played.carts.size(); }, kStartMs));
    EXPECT_EQ(TestSupport::ReadBytes(keptB), otherKept);
    EXPECT_FALSE(fs::exists(recB));
    startSecond();
    ASSERT_TRUE(PumpUntil(
        [&] {
            return LinesOf(Reconciliation(second), playedB.reference).lines.size() >=
                   playedB.carts.size();
        },
        kStartMs));
    ShutDown();
    ::kill(static_cast<pid_t>(second.program.processId()), SIGTERM);
    EXPECT_EQ(Ended(second), 0) << second.errors;
    EachOnce(first, TestSupport::ReadBytes(recA), played);
    EachOnce(second, TestSupport::ReadBytes(recB), playedB);
    EXPECT_TRUE(NoLineKept(keptA));
    EXPECT_TRUE(NoLineKept(keptB));
}

// The .REC in the incoming folder (LogRecFileInDestDirectory=0), its share hung: the break plays
// on its second and its done lines reach the .DONE beside the working logs while the .REC hangs.
// SIGTERM says the .REC's lines kept; started again, each advert has its one line and the break
// does not air again.
TEST_F(KeptProcess, AHungReconciliationFolderHoldsNoDoneLineAndNoBreakAirsTwice) {
    if (!TestSupport::FaultyShare::CanMount())
        GTEST_SKIP() << TestSupport::FaultyShare::WhyNot()
                     << " (a done line passing a hung line is tested on a seam in test_core)";
    ASSERT_TRUE(MakeStation(first));
    Platform::WritePrivateProfileString("General", "LogRecFileInDestDirectory", "0",
                                        station + "/windows/VNTZEL.INI");
    const std::string rec = DayFile(first, "/app/source", ".REC");
    ASSERT_TRUE(share.Over(station + "/app/source")) << share.Error();
    Start();
    ASSERT_NE(Ready(first), 0) << first.errors;
    share.Set("hang", "*.REC");
    const LogBreak played = NextBreakPlays(first);
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    ASSERT_TRUE(Told(first, " not yet written: kept on this machine")) << first.errors;
    EXPECT_EQ(SaidKept(first.errors, rec), static_cast<int>(played.carts.size())) << first.errors;
    EXPECT_EQ(first.errors.find(" lost"), std::string::npos) << first.errors;
    share.Set("ok");
    EXPECT_EQ(Ended(), 0) << first.errors;

    Start();
    ASSERT_NE(Ready(first), 0) << first.errors;
    const LogBreak next = NextBreakPlays(first);
    ShutDown();
    const std::string text = Files("/app/source", "*.REC");
    EachOnce(first, text, played);
    EXPECT_EQ(LinesOf(text, next.reference).lines.size(), next.carts.size()) << text;
    const std::string errors = Files("/app/source", "*.ERR");
    EXPECT_EQ(errors.find("[Code:ADT4]"), std::string::npos) << errors;
    EXPECT_EQ(TestSupport::Occurrences(DoneText(), DayText(kTestDay) + " " +
                                                       ClockText(played.times.front()) +
                                                       "\tplayed\t"),
              1u)
        << DoneText();
}

// A day's .DONE refuses lines (a folder stands in its name) through a break, and SIGTERM keeps
// its done lines on this machine. Started again with the settings folder read-only, the kept
// file is read all the same, said as one that cannot keep lines: the break does not air again,
// and its lines are written once.
TEST_F(KeptProcess, AKeptFileThatCannotBeWrittenIsReadAndNoBreakAirsTwice) {
    ASSERT_TRUE(MakeStation(first));
    const std::string done = DayFile(first, "/app/dest", ".DONE");
    const std::string windows = station + "/windows", kept = windows + "/VNTZEL.KEPT";
    fs::create_directories(done);
    Start();
    ASSERT_NE(Ready(first), 0) << first.errors;
    const LogBreak played = BreakAfter(LogFor(first), static_cast<int>(Seconds()) + 2);
    ASSERT_TRUE(WaitUntil([&] { return Whole(played); }, played.times.front() + 30))
        << first.errors;
    ShutDown();
    ASSERT_GT(KeptLinesFor(kept, done), played.carts.size()) << first.errors;

    fs::remove(done);
    {
        const ReadOnlyFolder readOnly(windows);
        Start();
        ASSERT_NE(Ready(first), 0) << first.errors;
        EXPECT_TRUE(Told(first, "Cannot keep lines in " + kept + " (" + readOnly.Cause() +
                                    "): the lines it holds are read"))
            << first.errors;
        const LogBreak next = NextBreakPlays(first);
        ShutDown();
        EXPECT_EQ(LinesOf(Reconciliation(), next.reference).lines.size(), next.carts.size());
    }
    EachOnce(first, Reconciliation(), played);
    EXPECT_EQ(ErrorText().find("[Code:ADT4]"), std::string::npos) << ErrorText();
    EXPECT_EQ(PlayedOf(first, played), played.carts.size()) << DoneText();
    EXPECT_EQ(TestSupport::Occurrences(DoneText(), DayText(kTestDay) + " " +
                                                       ClockText(played.times.front()) +
                                                       "\tplayed\t"),
              1u)
        << DoneText();
}
