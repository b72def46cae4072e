// VNTZEL as a process whose record lines cannot all be written: the lines not yet written stay
// on this machine through every stop (SIGTERM, a start-up that stops, a kill) and the next start
// writes each once; a second copy on the machine keeps its own; a hung reconciliation folder
// holds no done line back, and no break airs twice.
#include "main_window/ProgramProcessRecordFixture.h"
#include "support/FaultyShare.h"

#include "platform/RunOnce.h"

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
    // The next break of the log (the machine's when none given) to start after from (now when
    // -1) plays whole, as its record says.
    LogBreak NextBreakPlays(Machine& machine, int from = -1, std::vector<LogBreak> log = {}) {
        if (log.empty()) log = LogFor(machine);
        const LogBreak b = BreakAfter(log, from < 0 ? static_cast<int>(Seconds()) + 2 : from);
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

// A day's .REC refuses lines (a folder stands in its name): the lines of a break are kept, in the
// station's file in the Windows folder, and its done lines reach the .DONE all the same. SIGTERM
// says them kept, a start that stops (no audiowall) says so again and keeps them. An older build
// kept them under the settings file's name ("VNTZEL.KEPT"): the start after an upgrade writes
// each once, and that file goes.
TEST_F(KeptProcess, NoStopDropsAKeptLineAndTheNextStartWritesEachOnce) {
    ASSERT_TRUE(MakeStation(first));
    const std::string rec = DayFile(first, "/app/dest", ".REC");
    fs::create_directories(rec);
    Start();
    ASSERT_NE(Ready(first), 0) << first.errors;
    const std::string kept = KeptFileIn(station + "/windows");
    ASSERT_NE(kept, "");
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
    const std::string older = station + "/windows/VNTZEL.KEPT";
    fs::rename(kept, older);
    Start();
    ASSERT_NE(Ready(first), 0) << first.errors;
    ASSERT_TRUE(PumpUntil([&] { return Reconciled(played) >= played.carts.size(); }, kStartMs))
        << first.errors;
    EXPECT_TRUE(Told(first, std::to_string(played.carts.size()) + " lines for " + rec +
                                " held when the program stopped are written where it does not "
                                "hold them (kept in " +
                                older + " by an earlier run)"))
        << first.errors;
    ShutDown();
    EachOnce(first, TestSupport::ReadBytes(rec), played);
    EXPECT_FALSE(fs::exists(older));
    EXPECT_TRUE(NoLineKept(kept)) << TestSupport::ReadBytes(kept);
}

// Two copies on one machine, the second with a settings file of its own: each keeps its lines
// in its own file through a kill, and each start writes its own lines alone, once.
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
    fs::create_directories(recA);
    fs::create_directories(recB);
    Start();
    ASSERT_NE(Ready(first), 0) << first.errors;
    startSecond();
    const LogBreak played = NextBreakPlays(first);
    const LogBreak playedB = NextBreakPlays(second, played.times.front() - 5);
    KillHard();
    ::kill(static_cast<pid_t>(second.program.processId()), SIGKILL);
    ASSERT_TRUE(second.program.waitForFinished(kStartMs));
    ASSERT_EQ(KeptFilesIn(windows).size(), 2u);
    const std::string keptA = KeptFileIn(windows, recA), keptB = KeptFileIn(windows, recB);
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

// The .REC in the incoming folder (LogRecFileInDestDirectory=0), its share hung past any
// interrupt (a hard mount): the break plays on its second and its done lines reach the .DONE
// beside the working logs while the .REC hangs. SIGTERM says the .REC's lines kept and ends the
// run, though the copy cannot end before the share answers: a new start plays the next break, and
// so does the start after that one, killed (-9) while the share still hangs. Once it answers,
// each advert has its one line and no break airs twice.
TEST_F(KeptProcess, ACopyStuckOnAHungReconciliationShareKeepsNoStartOffAir) {
    if (!TestSupport::FaultyShare::CanMount())
        GTEST_SKIP() << TestSupport::FaultyShare::WhyNot()
                     << " (a done line passing a hung line is tested on a seam in test_core)";
    ASSERT_TRUE(MakeStation(first));
    Platform::WritePrivateProfileString("General", "LogRecFileInDestDirectory", "0",
                                        station + "/windows/VNTZEL.INI");
    const std::string rec = DayFile(first, "/app/source", ".REC");
    const std::vector<LogBreak> log = LogFor(first); // read here, not on the share that hangs
    ASSERT_TRUE(share.Over(station + "/app/source")) << share.Error();
    Start();
    ASSERT_NE(Ready(first), 0) << first.errors;
    share.Set("hardhang", "*.REC");
    std::vector<LogBreak> played{NextBreakPlays(first, -1, log)};
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    ASSERT_TRUE(Told(first, " not yet written: kept on this machine")) << first.errors;
    EXPECT_EQ(SaidKept(first.errors, rec), static_cast<int>(played[0].carts.size()))
        << first.errors;
    Machine second, third;
    for (Machine* copy : {&second, &third}) {
        copy->station = station;
        Start(*copy);
        ASSERT_FALSE(ReadyLine(*copy).empty()) << copy->errors;
        played.push_back(NextBreakPlays(*copy, -1, log));
        // Killed, a copy holds its station until its main thread has ended (under load, a while
        // after the signal): the next start waits for that, as an operator's does for the kill.
        const qint64 pid = copy->program.processId();
        ::kill(static_cast<pid_t>(pid), SIGKILL);
        ASSERT_TRUE(PumpUntil([pid] { return Platform::RunOnce::RunEnded(pid); }, kStartMs));
    }
    EXPECT_EQ(first.program.state(), QProcess::Running) << "the share holds it";
    share.Set("ok");
    EXPECT_EQ(Ended(), 0) << first.errors;

    Start();
    ASSERT_NE(Ready(first), 0) << first.errors;
    played.push_back(NextBreakPlays(first));
    ShutDown();
    const std::string text = Files("/app/source", "*.REC");
    const std::string errors = Files("/app/source", "*.ERR");
    EXPECT_EQ(errors.find("[Code:ADT4]"), std::string::npos) << errors;
    for (const LogBreak& b : played) {
        EachOnce(first, text, b);
        EXPECT_EQ(TestSupport::Occurrences(DoneText(), DayText(kTestDay) + " " +
                                                           ClockText(b.times.front()) +
                                                           "\tplayed\t"),
                  1u)
            << DoneText();
    }
}

// The settings file on a share, given by full path, an earlier build's kept lines beside it: the
// start writes those once and that file goes; the kept file is in the Windows folder. The share
// then hangs: a break plays on its second, its .REC and .DONE lines reach their files. The copy
// frozen (SIGSTOP, a paused machine) across the next break plays it late once it runs again,
// saying how late and why. Stopped while the share still hangs, it ends; the next start, the
// share answering, airs no break again.
TEST_F(KeptProcess, SettingsOnAShareThatHangsKeepEveryLineAndAFrozenCopySaysItsLateBreak) {
    if (!TestSupport::FaultyShare::CanMount()) GTEST_SKIP() << TestSupport::FaultyShare::WhyNot();
    ASSERT_TRUE(MakeDemoStation(first, {{"VNTZEL_DEMO_BREAK_SECONDS", "30"},
                                        {"VNTZEL_DEMO_FIRST_BREAK_SECONDS", "30"},
                                        {"VNTZEL_DEMO_BREAKS", "10"},
                                        {"VNTZEL_DEMO_CART_SECONDS", "2"}}));
    LogsTakenEarlier(first);
    const std::string folder = station + "/north", ini = folder + "/SPLIT.INI";
    fs::create_directories(folder);
    fs::copy_file(station + "/windows/VNTZEL.INI", ini);
    const std::string rec = DayFile(first, "/app/dest", ".REC");
    const std::string earlier = "10:06:40 an advert an earlier build kept";
    TestSupport::WriteBytes(folder + "/SPLIT.KEPT", KeptLines::AddedRecord(rec, earlier));
    const std::vector<LogBreak> log = LogFor(first);
    ASSERT_TRUE(share.Over(folder)) << share.Error();
    const QStringList arguments{"/DEBUG", QString::fromStdString("/LI:" + ini)};
    Start(first, "offscreen", arguments);
    ASSERT_NE(Ready(first), 0) << first.errors;
    EXPECT_TRUE(PumpUntil(
        [&] { return TestSupport::Occurrences(TestSupport::ReadBytes(rec), earlier) == 1; },
        kStartMs))
        << first.errors;
    EXPECT_TRUE(PumpUntil([&] { return !fs::exists(share.Backing() + "/SPLIT.KEPT"); }, kStartMs));
    EXPECT_EQ(KeptFilesIn(station + "/windows").size(), 1u);

    share.Set("hang");
    const LogBreak hung = NextBreakPlays(first, -1, log);
    EachOnce(first, TestSupport::ReadBytes(rec), hung);
    const LogBreak late = BreakAfter(log, hung.times.front() + 1);
    WaitFor(late.times.front() - 3);
    const auto pid = static_cast<pid_t>(program.processId());
    ::kill(pid, SIGSTOP);
    WaitFor(late.times.front() + 12);
    ::kill(pid, SIGCONT);
    EXPECT_TRUE(WaitUntil([&] { return PlayedOf(first, late) == late.carts.size(); },
                          late.times.front() + 40))
        << first.errors;
    const std::regex said("\\[Code:ADT8\\] Started " + ClockText(late.times.front()) +
                          " advert break of " + DayText(kTestDay) +
                          " 1\\d s late: the program did not run for 1\\d s \\(stopped, or "
                          "its machine paused\\)");
    EXPECT_TRUE(std::regex_search(ErrorText(), said)) << ErrorText();
    ShutDown();

    share.Set("ok");
    Start(first, "offscreen", arguments);
    ASSERT_NE(Ready(first), 0) << first.errors;
    WaitFor(Seconds() + 3);
    ShutDown();
    for (const LogBreak& b : {hung, late})
        EXPECT_EQ(TestSupport::Occurrences(DoneText(), DayText(kTestDay) + " " +
                                                           ClockText(b.times.front()) +
                                                           "\tplayed\t"),
                  1u)
            << DoneText();
    EXPECT_EQ(TestSupport::Occurrences(TestSupport::ReadBytes(rec), earlier), 1u);
}

// The helper that holds a running copy's station: the copy's child named "vntzel-hold"; 0 when
// there is none.
static long HelperOf(qint64 copy) {
    for (const auto& entry : fs::directory_iterator("/proc")) {
        if (entry.path().filename().string().find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string stat = TestSupport::ReadBytes(entry.path().string() + "/stat");
        const size_t name = stat.rfind(')');
        long parent = 0;
        if (name != std::string::npos &&
            std::sscanf(stat.c_str() + name + 1, " %*c %ld", &parent) == 1 && parent == copy &&
            TestSupport::ReadBytes(entry.path().string() + "/comm") == "vntzel-hold\n")
            return std::atol(entry.path().filename().c_str());
    }
    return 0;
}

// A station is what it writes. While it runs, a start of its settings file under another spelling,
// by full path from another Windows folder, of a copy of it under another name, or of itself once
// saved by a new file renamed over it, ends at once naming the copy that runs, its settings and a
// record both would write; its helper killed alone is heard and the station held again. Another
// station's settings file made in its folder then, and one of the same name in another folder
// read-only, each with records of its own, run beside it. A break's .REC and .DONE lines kept at a
// stop (folders stand in their names) wait in the kept file through a start under the other
// spelling from a read-only Windows folder: the record of breaks done counts them, so the break
// does not air again, and the next break's lines go in first. A collector then takes the .REC;
// the next start writes each kept line once: none comes twice.
TEST_F(KeptProcess, AStationIsWhatItWritesAndItsKeptLinesComeOnce) {
    Machine south, other, east;
    ASSERT_TRUE(MakeStation(first));
    ASSERT_TRUE(MakeStation(south));
    ASSERT_TRUE(MakeStation(east));
    const std::string windows = station + "/windows", north = windows + "/NORTH.INI";
    const std::string southIni = south.station + "/south/NORTH.INI";
    fs::create_directories(south.station + "/south");
    fs::copy_file(windows + "/VNTZEL.INI", north);
    fs::copy_file(windows + "/VNTZEL.INI", other.station + "/windows/VNTZEL.INI");
    fs::copy_file(windows + "/VNTZEL.INI", windows + "/B2.INI");
    fs::copy_file(south.station + "/windows/VNTZEL.INI", southIni);
    const std::string rec = DayFile(first, "/app/dest", ".REC");
    const std::string done = DayFile(first, "/app/dest", ".DONE");
    fs::create_directories(rec);
    fs::create_directories(done);
    const auto settings = [](const std::string& path) {
        return QStringList{"/DEBUG", QString::fromStdString("/LI:" + path)};
    };
    const auto refused = [&](const Machine& runs, const Machine& from, const std::string& path) {
        Machine twin;
        twin.station = from.station;
        Start(twin, "offscreen", settings(path));
        EXPECT_EQ(Ended(twin), 1) << twin.errors;
        EXPECT_NE(twin.errors.find("runs in another copy of the program: process " +
                                   std::to_string(runs.program.processId()) + ", settings "),
                  std::string::npos)
            << twin.errors;
        EXPECT_NE(twin.errors.find("; both write " + fs::canonical(runs.station).string() + "/"),
                  std::string::npos)
            << twin.errors;
    };
    const auto runsBeside = [&](Machine& beside, const std::string& path) {
        QProcessEnvironment env = Environment(beside, "offscreen");
        env.insert("VNTZEL_WINDIR", QString::fromStdString(windows));
        env.insert("VNTZEL_PORT_OFFSET", QString::number(TestSupport::ProgramPortOffset(1)));
        beside.program.setProcessEnvironment(env);
        beside.program.start(VNTZEL_PROGRAM, settings(path));
        ASSERT_NE(Ready(beside), 0) << beside.errors;
        ::kill(static_cast<pid_t>(beside.program.processId()), SIGTERM);
        EXPECT_EQ(Ended(beside), 0) << beside.errors;
    };
    Start(first, "offscreen", settings("NORTH.INI"));
    ASSERT_NE(Ready(first), 0) << first.errors;
    refused(first, first, "North.INI");
    refused(first, other, north);
    refused(first, first, "B2.INI");
    // Saved as the dialogs and editors save: a new file renamed over the old one.
    fs::copy_file(north, north + ".new");
    fs::rename(north + ".new", north);
    fs::copy_file(east.station + "/windows/VNTZEL.INI", windows + "/EAST.INI");
    runsBeside(east, "EAST.INI");
    refused(first, first, "NORTH.INI");
    // Its helper killed alone: heard, and the station held again.
    const long helper = HelperOf(first.program.processId());
    ASSERT_GT(helper, 0);
    EXPECT_EQ(
        TestSupport::ReadBytes("/proc/" + std::to_string(helper) + "/cmdline").find(VNTZEL_PROGRAM),
        std::string::npos);
    ::kill(static_cast<pid_t>(helper), SIGKILL);
    EXPECT_TRUE(Told(first, "The process that held this station for this copy ended: it is held "
                            "again"))
        << first.errors;
    refused(first, first, "NORTH.INI");
    {
        const ReadOnlyFolder readOnly(south.station + "/south");
        QProcessEnvironment env = Environment(south, "offscreen");
        env.insert("VNTZEL_PORT_OFFSET", QString::number(TestSupport::ProgramPortOffset(1)));
        south.program.setProcessEnvironment(env);
        south.program.start(VNTZEL_PROGRAM, settings(southIni));
        ASSERT_NE(Ready(south), 0) << south.errors;
        refused(south, south, southIni);
        ::kill(static_cast<pid_t>(south.program.processId()), SIGTERM);
        EXPECT_EQ(Ended(south), 0) << south.errors;
    }
    const LogBreak played = BreakAfter(LogFor(first), static_cast<int>(Seconds()) + 2);
    ASSERT_TRUE(WaitUntil(
        [&] { return KeptLinesFor(KeptFileIn(windows, rec), rec) == played.carts.size(); },
        played.times.front() + 30))
        << first.errors;
    ShutDown();

    fs::remove(rec);
    fs::remove(done);
    LogBreak next;
    {
        const ReadOnlyFolder readOnly(windows);
        Start(first, "offscreen", settings("North.INI"));
        ASSERT_NE(Ready(first), 0) << first.errors;
        EXPECT_TRUE(Told(first, "Cannot keep lines in " + KeptFileIn(windows, rec) + " (" +
                                    readOnly.Cause() + "): the lines it holds wait there"))
            << first.errors;
        next = NextBreakPlays(first);
        ShutDown();
    }
    const std::string collected = TestSupport::ReadBytes(rec);
    TestSupport::WriteBytes(rec, "");
    Start(first, "offscreen", settings(north));
    ASSERT_NE(Ready(first), 0) << first.errors;
    ASSERT_TRUE(PumpUntil([&] { return PlayedOf(first, played) == played.carts.size(); }, kStartMs))
        << first.errors;
    ShutDown();
    // The kept lines went in after the next break's, which did not wait for them.
    const std::string all = collected + Reconciliation();
    for (const LogBreak& b : {played, next})
        EXPECT_EQ(LinesOf(all, b.reference).lines.size(), b.carts.size()) << all;
    EXPECT_EQ(ErrorText().find("[Code:ADT4]"), std::string::npos) << ErrorText();
    EXPECT_EQ(TestSupport::Occurrences(DoneText(), DayText(kTestDay) + " " +
                                                       ClockText(played.times.front()) +
                                                       "\tplayed\t"),
              1u)
        << DoneText();
}
