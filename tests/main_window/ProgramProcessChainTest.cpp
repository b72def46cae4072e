// A master and its slaves as processes of their own, on fresh stations whose logs go in a
// check interval after each start: started together with a break gone, a slave that joins the
// running two, a slave whose log comes late, during the day or after midnight, and one whose
// log has a break fewer and one of its own; a master lacking two breaks of its slave's that is
// killed, or whose log is sent again with them; a master frozen for three minutes with its link
// open; a master of the older build whose playout system says "AD_PLAY" twice. Every machine
// plays the master's adverts, or its own clock its breaks, and none plays a break twice.
#include "main_window/ProgramProcessRecordFixture.h"

#include <QTcpServer>
#include <csignal>

using namespace ProcessTests;

namespace {

// Each reconciled line of a machine without its start time, once; false when one is there twice.
bool NoLineTwice(const std::string& rec) {
    std::set<std::string> seen;
    for (const std::string& line : TextLines(rec))
        if (line.size() > 9 && !seen.insert(line.substr(9)).second) return false;
    return true;
}

std::vector<std::string> References(const std::string& rec) {
    std::vector<std::string> references;
    for (const LogBreak& b : SplitBreaks(rec))
        references.push_back(b.reference);
    return references;
}

// The machine's program is a slave of the master on this host, playing at its word, or by its
// own clock as well.
void FollowTheMaster(const Machine& machine, bool ownClock = false) {
    const std::string ini = machine.station + "/windows/VNTZEL.INI";
    Platform::WritePrivateProfileString("Network", "MasterName", "127.0.0.1", ini);
    Platform::WritePrivateProfileString("General", "AutoPlayAdBreaks", ownClock ? "1" : "0", ini);
}

// The log text without the lines of the breaks given.
std::string WithoutBreaks(const std::string& text, const std::vector<LogBreak>& gone) {
    std::string kept;
    for (const std::string& line : TextLines(text))
        if (std::none_of(gone.begin(), gone.end(), [&](const LogBreak& b) {
                return AdvertLog_FN::GetLineReference(line) == b.reference;
            }))
            kept += line + "\r\n";
    return kept;
}

// The master's log as a slave's traffic wrote it: the first advert of each break, none of
// dropped, and a break of its own at time, before the break before.
std::string SlavesLog(const std::string& text, const LogBreak& dropped, const LogBreak& before,
                      int time) {
    std::string kept;
    std::set<std::string> seen;
    for (const std::string& line : TextLines(text)) {
        const std::string reference = AdvertLog_FN::GetLineReference(line);
        if (AdvertLog_FN::GetLineChainCode(line) != "NE" ||
            (reference != dropped.reference && seen.insert(reference).second))
            kept += line + "\r\n";
    }
    return WithBreakAdded(kept, before, time, "OWN1");
}

class ProgramProcessChain : public ProgramProcess {
protected:
    // Demo stations of breaks of three or four 2-second adverts, 40 seconds apart from 40
    // seconds on, the master's first, its slaves following it; the moment the master's was
    // made.
    std::optional<QDateTime> MakeStations(const std::vector<Machine*>& machines, int breaks,
                                          int apart = 40) {
        const std::map<QString, QString> quick = {
            {"VNTZEL_DEMO_BREAK_SECONDS", QString::number(apart)},
            {"VNTZEL_DEMO_FIRST_BREAK_SECONDS", "40"},
            {"VNTZEL_DEMO_BREAKS", QString::number(breaks)},
            {"VNTZEL_DEMO_CART_SECONDS", "2"}};
        std::optional<QDateTime> made;
        for (Machine* machine : machines) {
            if (!MakeDemoStation(*machine, quick)) return std::nullopt;
            if (!made) made = clock.Now();
            if (machine != machines.front()) FollowTheMaster(*machine);
        }
        return made;
    }
    // A master and a slave with its own clock, breaks 20 s apart: the master's log lacks the
    // slave's second and third break (b[1], b[2]) of the four from the first after the start.
    struct Gap {
        std::string log; // the master's delivered log's path in its station
        std::string text;
        LogBreak b[4];
    };
    std::optional<Gap> MakeGap(Machine& master, Machine& slave, int breaks = 8) {
        const std::optional<QDateTime> made = MakeStations({&master, &slave}, breaks, 20);
        if (!made) return std::nullopt;
        Gap gap{"/app/source/" + made->date().toString("yyMMdd").toStdString() + ".LOG", {}, {}};
        gap.text = TestSupport::ReadBytes(master.station + gap.log);
        const std::vector<LogBreak> log = SplitBreaks(gap.text);
        int after = made->time().msecsSinceStartOfDay() / 1000;
        for (LogBreak& b : gap.b)
            after = (b = BreakAfter(log, after)).times.front();
        TestSupport::WriteBytes(master.station + gap.log,
                                WithoutBreaks(gap.text, {gap.b[1], gap.b[2]}));
        for (const Machine* machine : {&master, &slave})
            LogsTakenEarlier(*machine);
        FollowTheMaster(slave, true);
        return gap;
    }
    // The first reconciled line of the break on the machine, as the program's seconds after
    // midnight; -1 when none.
    static int AiredAt(const Machine& machine, const LogBreak& b) {
        const BreakLines lines = LinesOf(Reconciliation(machine), b.reference);
        return lines.times.empty() ? -1 : lines.times.front();
    }
    static bool Whole(const Machine& machine, const LogBreak& b) {
        return LinesOf(Reconciliation(machine), b.reference).lines.size() == b.carts.size();
    }
    static std::string Errors(const Machine& machine) {
        return Files(machine, "/app/dest", "*.ERR") + Files(machine, "/app/source", "*.ERR");
    }
    std::string Dump(const Machine& master, const Machine& slave) const {
        return "master trace:\n" + Trace(master) + "\nslave trace:\n" + Trace(slave) +
               "\nmaster errors:\n" + Errors(master) + "\nslave errors:\n" + Errors(slave) +
               "\nslave reconciliation:\n" + Reconciliation(slave);
    }
    static void Signal(const Machine& machine, int signal) {
        ::kill(static_cast<pid_t>(machine.program.processId()), signal);
    }
};

} // namespace

TEST_F(ProgramProcessChain, SlavesStartedWithTheirMasterOrJoiningItPlayItsAdvertsAndNoBreakTwice) {
    // Three stations on the master's logs, none taken yet.
    Machine& master = first;
    Machine slave, joiner;
    const std::optional<QDateTime> stations = MakeStations({&master, &slave, &joiner}, 20);
    ASSERT_TRUE(stations);
    const QDateTime made = *stations;
    for (Machine* machine : {&slave, &joiner}) {
        QDir source(QString::fromStdString(master.station + "/app/source"));
        for (const QString& name : source.entryList({"*.LOG"}, QDir::Files))
            TestSupport::WriteBytes(machine->station + "/app/source/" + name.toStdString(),
                                    TestSupport::ReadBytes(source.filePath(name).toStdString()));
    }
    const std::vector<LogBreak> log = SplitBreaks(Files(master, "/app/source", "*.LOG"));
    // The moment the breaks are timed from: 40 seconds before the first.
    const int at = BreakAfter(log, made.time().msecsSinceStartOfDay() / 1000).times.front() - 40;
    auto breakAt = [&](int seconds) { return BreakAfter(log, at + seconds - 1); };
    const LogBreak b2 = breakAt(120), b5 = breakAt(240);
    ASSERT_EQ(b2.times.front() - at, 120);
    auto dump = [&] {
        return "master trace:\n" + Trace(master) + "\nslave trace:\n" + Trace(slave) +
               "\njoining slave trace:\n" + Trace(joiner) + "\nmaster errors:\n" +
               Files(master, "/app/dest", "*.ERR");
    };

    // Started together five seconds after the third break, the slave once the master holds the
    // ports of this host: the logs go in some 20 seconds on, the master's first; the breaks
    // before it cannot end before the next one's time.
    clock.Set(made.addSecs(at + 125 - made.time().msecsSinceStartOfDay() / 1000));
    Start(master);
    ASSERT_NE(Ready(master), 0) << master.output;
    Start(slave);
    ASSERT_NE(ReadyLine(slave), "") << slave.errors;
    // Joining once the fourth break has started, before the fifth.
    ASSERT_TRUE(PumpUntil([&] { return ProgramNow().seconds >= at + 165; }, 2 * kStartMs));
    Start(joiner);
    ASSERT_NE(ReadyLine(joiner), "") << joiner.errors;
    const auto whole = [&](const Machine& machine, const LogBreak& played) {
        return LinesOf(Reconciliation(machine), played.reference).lines.size() ==
               played.carts.size();
    };
    ASSERT_TRUE(PumpUntil(
        [&] { return whole(master, b5) && whole(slave, b5) && whole(joiner, b5); }, 4 * kStartMs))
        << dump();

    // No machine played a break twice; the slaves never ordered their master to cue.
    for (const Machine* machine : {&master, &slave, &joiner})
        EXPECT_TRUE(NoLineTwice(Reconciliation(*machine))) << Reconciliation(*machine);
    EXPECT_EQ(Trace(master).find("):AD_CUE"), std::string::npos) << dump();
    // The slave played the master's adverts from the late third break on, the joining slave
    // from the master's next break after it joined: the one the master cued it on.
    const std::vector<std::string> played = References(Reconciliation(master));
    ASSERT_FALSE(played.empty());
    EXPECT_EQ(played.front(), b2.reference) << dump();
    EXPECT_EQ(References(Reconciliation(slave)), played) << dump();
    const size_t joined = Trace(master).rfind("MSGOUT:NewSlave:AD_CUE ");
    ASSERT_NE(joined, std::string::npos) << dump();
    const LogBreak next = breakAt(CuedTime(Trace(master).substr(joined)) - at);
    const auto from = std::find(played.begin(), played.end(), next.reference);
    ASSERT_NE(from, played.end()) << dump();
    EXPECT_EQ(References(Reconciliation(joiner)), std::vector<std::string>(from, played.end()))
        << dump();
    EXPECT_NE(Trace(joiner).find("AD_CUE:Taken as the log is in"), std::string::npos) << dump();
    for (const Machine* machine : {&slave, &joiner})
        for (const std::string& reference : References(Reconciliation(*machine)))
            EXPECT_EQ(LinesOf(Reconciliation(*machine), reference).lines,
                      LinesOf(Reconciliation(master), reference).lines)
                << dump();
}

TEST_F(ProgramProcessChain,
       ASlaveWhoseLogComesAfterTheMastersSecondBreakPlaysItsAdvertsFromTheNext) {
    // The slave has no log until the master's second break has played.
    Machine& master = first;
    Machine slave;
    const std::optional<QDateTime> stations = MakeStations({&master, &slave}, 10);
    ASSERT_TRUE(stations);
    const QDateTime made = *stations;
    for (const char* folder : {"/app/source", "/app/dest"}) {
        QDir logs(QString::fromStdString(slave.station + folder));
        for (const QString& name : logs.entryList({"*.LOG"}, QDir::Files))
            ASSERT_TRUE(logs.remove(name));
    }
    Platform::WritePrivateProfileString("General", "LogUpdateInterval1", "2",
                                        slave.station + "/windows/VNTZEL.INI");
    LogsTakenEarlier(master);
    const std::vector<LogBreak> log = SplitBreaks(Files(master, "/app/source", "*.LOG"));
    const LogBreak b1 = BreakAfter(log, made.time().msecsSinceStartOfDay() / 1000);
    const LogBreak b2 = BreakAfter(log, b1.times.front()), b3 = BreakAfter(log, b2.times.front());
    const LogBreak b5 = BreakAfter(log, BreakAfter(log, b3.times.front()).times.front());
    ASSERT_FALSE(b5.carts.empty());
    auto dump = [&] {
        return "master trace:\n" + Trace(master) + "\nslave trace:\n" + Trace(slave) +
               "\nslave errors:\n" + Files(slave, "/app/dest", "*.ERR");
    };
    const auto whole = [&](const Machine& machine, const LogBreak& played) {
        return LinesOf(Reconciliation(machine), played.reference).lines.size() ==
               played.carts.size();
    };

    Start(master);
    ASSERT_NE(Ready(master), 0) << master.output;
    Start(slave);
    ASSERT_NE(ReadyLine(slave), "") << slave.errors;
    ASSERT_LT(ProgramNow().seconds, b1.times.front()) << "started after the first break";
    // The slave's log comes once the master's second break has played.
    ASSERT_TRUE(PumpUntil([&] { return whole(master, b2); }, 4 * kStartMs)) << dump();
    QDir source(QString::fromStdString(master.station + "/app/source"));
    for (const QString& name : source.entryList({"*.LOG"}, QDir::Files))
        TestSupport::WriteBytes(slave.station + "/app/source/" + name.toStdString(),
                                TestSupport::ReadBytes(source.filePath(name).toStdString()));
    ASSERT_TRUE(PumpUntil([&] { return whole(master, b5) && whole(slave, b5); }, 4 * kStartMs))
        << dump();

    // From the master's next break on, the slave plays the master's adverts, at the master's
    // time; the two it could not play are said, once each; nothing plays twice.
    const std::vector<std::string> played = References(Reconciliation(master));
    const auto from = std::find(played.begin(), played.end(), b3.reference);
    ASSERT_NE(from, played.end()) << dump();
    EXPECT_EQ(References(Reconciliation(slave)), std::vector<std::string>(from, played.end()))
        << dump();
    for (auto at = from; at != played.end(); ++at) {
        const BreakLines a = LinesOf(Reconciliation(master), *at);
        const BreakLines b = LinesOf(Reconciliation(slave), *at);
        EXPECT_EQ(a.lines, b.lines) << dump();
        for (size_t i = 0; i < a.times.size() && i < b.times.size(); ++i)
            EXPECT_LE(std::abs(a.times[i] - b.times[i]), 3) << *at;
    }
    EXPECT_TRUE(NoLineTwice(Reconciliation(slave))) << Reconciliation(slave);
    const std::string errors = Files(slave, "/app/dest", "*.ERR");
    for (const LogBreak& passed : {b1, b2}) {
        const std::string time = QTime::fromMSecsSinceStartOfDay(passed.times.front() * 1000)
                                     .toString("hh:mm:ss")
                                     .toStdString();
        EXPECT_EQ(
            TestSupport::Occurrences(errors, "[Code:ADN2] Passed over " + time + " advert break"),
            1u)
            << errors;
    }
}

TEST_F(ProgramProcess, ASlaveWhoseNewDaysLogComesAfterMidnightPlaysNoBreakOfYesterdayAgain) {
    // Breaks of three or four one-second adverts 15 s apart: two before midnight, then from
    // some 15 s after it; the master reloads its day at 00:00:25. The slave (playing at its
    // master's word) has no log of the new day until the master's third break of it started.
    Machine& master = first;
    Machine slave;
    const QDate day = kTestDay, nextDay = kTestDay.addDays(1);
    // Made a second or two into the new day: the maker's close breaks are of its first day.
    clock.Set(QDateTime(nextDay, QTime(0, 0, 2)));
    ASSERT_TRUE(MakeDemoStation(master, {{"VNTZEL_DEMO_BREAK_SECONDS", "15"},
                                         {"VNTZEL_DEMO_FIRST_BREAK_SECONDS", "13"},
                                         {"VNTZEL_DEMO_BREAKS", "6"}}));
    clock.Set(QDateTime(day, QTime(23, 59, 0)));
    ASSERT_TRUE(MakeDemoStation(slave, {{"VNTZEL_DEMO_BREAK_SECONDS", "15"},
                                        {"VNTZEL_DEMO_FIRST_BREAK_SECONDS", "30"},
                                        {"VNTZEL_DEMO_BREAKS", "2"}}));
    const auto logName = [](const QDate& of) {
        return "/app/source/" + of.toString("yyMMdd").toStdString() + ".LOG";
    };
    const std::string nextText = TestSupport::ReadBytes(master.station + logName(nextDay));
    TestSupport::WriteBytes(master.station + logName(day),
                            TestSupport::ReadBytes(slave.station + logName(day)));
    ASSERT_TRUE(std::filesystem::remove(slave.station + logName(nextDay)));
    for (Machine* machine : {&master, &slave}) {
        const std::string ini = machine->station + "/windows/VNTZEL.INI";
        Platform::WritePrivateProfileString("General", "LogUpdateInterval1", "2", ini);
        Platform::WritePrivateProfileString("General", "LogLoadDailyInterval", "25", ini);
        LogsTakenEarlier(*machine);
    }
    FollowTheMaster(slave);
    const std::vector<LogBreak> dayLog = SplitBreaks(
                                    TestSupport::ReadBytes(master.station + logName(day))),
                                next = SplitBreaks(nextText);
    ASSERT_GE(next.size(), 7u);
    ASSERT_EQ(next[3].times.front() - next[0].times.front(), 45);
    auto dump = [&] {
        return "master trace:\n" + Trace(master) + "\nslave trace:\n" + Trace(slave) +
               "\nslave errors:\n" + Files(slave, "/app/dest", "*.ERR");
    };
    const auto whole = [&](const Machine& machine, const LogBreak& played) {
        return LinesOf(Reconciliation(machine), played.reference).lines.size() ==
               played.carts.size();
    };

    clock.Set(QDateTime(day, QTime(23, 59, 20)));
    Start(master);
    ASSERT_NE(Ready(master), 0) << master.output;
    Start(slave);
    ASSERT_NE(ReadyLine(slave), "") << slave.errors;
    const QDateTime delivered(nextDay, QTime(0, 0).addSecs(next[2].times.front() + 5));
    ASSERT_TRUE(PumpUntil([&] { return clock.Now() >= delivered; }, 3 * kStartMs));
    TestSupport::WriteBytes(slave.station + logName(nextDay), nextText);
    ASSERT_TRUE(
        PumpUntil([&] { return whole(master, next[4]) && whole(slave, next[4]); }, 2 * kStartMs))
        << dump();

    // Yesterday's two breaks played once on each machine, before midnight; the new day's from
    // the master's first after the log came, each as the master played it and at its time; the
    // three it could not play are said, once each.
    std::vector<std::string> played = {dayLog.end()[-2].reference, dayLog.end()[-1].reference},
                             expected = played;
    for (size_t i = 0; i < 5; ++i)
        played.push_back(next[i].reference);
    expected.insert(expected.end(), played.end() - 2, played.end());
    ASSERT_EQ(References(Reconciliation(master)), played) << dump();
    EXPECT_EQ(References(Reconciliation(slave)), expected) << dump();
    EXPECT_TRUE(NoLineTwice(Reconciliation(slave))) << Reconciliation(slave);
    for (const std::string& reference : expected) {
        const BreakLines a = LinesOf(Reconciliation(master), reference);
        const BreakLines b = LinesOf(Reconciliation(slave), reference);
        EXPECT_EQ(a.lines, b.lines) << dump();
        for (size_t i = 0; i < a.times.size() && i < b.times.size(); ++i)
            EXPECT_LE(std::abs(a.times[i] - b.times[i]), 3) << reference;
    }
    // The master's day's reload told the slave its cue again while the slave waited.
    const std::string reloadCue = "MSGOUT:ToSlaves:AD_CUE " + std::to_string(Serial(nextDay)) +
                                  " " + std::to_string(next[1].times.front());
    EXPECT_GE(TestSupport::Occurrences(Trace(master), reloadCue), 2u) << dump();
    const std::string errors = Files(slave, "/app/dest", "*.ERR");
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(TestSupport::Occurrences(errors, "[Code:ADN2] Passed over " +
                                                       ClockText(next[i].times.front()) +
                                                       " advert break of " + DayText(nextDay)),
                  1u)
            << errors;
}

TEST_F(ProgramProcessChain, ASlaveWithABreakFewerAndOneOfItsOwnAirsTheOthersInStepAndSaysBoth) {
    // The slave's traffic sold one advert a break and nothing in the master's second break; it
    // has a break of its own 20 s after the third. The playout system says "AD_PLAY" again
    // during the master's third break, after the slave's has ended.
    Machine& master = first;
    Machine slave;
    const std::optional<QDateTime> made = MakeStations({&master, &slave}, 8);
    ASSERT_TRUE(made);
    const std::string name =
        "/app/source/" + made->date().toString("yyMMdd").toStdString() + ".LOG";
    const std::string text = TestSupport::ReadBytes(master.station + name);
    const std::vector<LogBreak> log = SplitBreaks(text);
    const LogBreak b1 = BreakAfter(log, made->time().msecsSinceStartOfDay() / 1000);
    const LogBreak b2 = BreakAfter(log, b1.times.front()), b3 = BreakAfter(log, b2.times.front());
    const LogBreak b4 = BreakAfter(log, b3.times.front());
    ASSERT_FALSE(b4.carts.empty());
    TestSupport::WriteBytes(slave.station + name, SlavesLog(text, b2, b4, b3.times.front() + 20));
    for (const Machine* machine : {&master, &slave})
        LogsTakenEarlier(*machine);
    ASSERT_EQ(SplitBreaks(TestSupport::ReadBytes(slave.station + name)).size(), log.size());
    auto dump = [&] {
        return "master trace:\n" + Trace(master) + "\nslave trace:\n" + Trace(slave) +
               "\nslave errors:\n" + Files(slave, "/app/dest", "*.ERR");
    };

    Start(master);
    ASSERT_NE(Ready(master), 0) << master.output;
    LoopbackPeer vantor;
    ASSERT_TRUE(LogOnAsPlayoutSystem(vantor));
    Start(slave);
    ASSERT_NE(ReadyLine(slave), "") << slave.errors;
    ASSERT_LT(ProgramNow().seconds, b1.times.front()) << "started after the first break";
    ASSERT_TRUE(
        PumpUntil([&] { return ProgramNow().seconds >= b3.times.front() + 4; }, 4 * kStartMs));
    vantor.SendLine("AD_PLAY");
    ASSERT_TRUE(PumpUntil(
        [&] { return !LinesOf(Reconciliation(slave), b4.reference).lines.empty(); }, 2 * kStartMs))
        << dump();
    ASSERT_TRUE(PumpUntil([&] { return ProgramNow().seconds >= b4.times.front() + 10; }, kStartMs));

    // The breaks both have, each at the master's time; the one the slave has not and its own
    // said once each.
    EXPECT_EQ(References(Reconciliation(slave)),
              (std::vector<std::string>{b1.reference, b3.reference, b4.reference}))
        << dump();
    for (const LogBreak& b : {b1, b3, b4})
        EXPECT_LE(std::abs(LinesOf(Reconciliation(slave), b.reference).times.at(0) -
                           LinesOf(Reconciliation(master), b.reference).times.at(0)),
                  2)
            << dump();
    const std::string errors = Files(slave, "/app/dest", "*.ERR");
    const std::string day = " advert break of " + DayText(made->date());
    EXPECT_EQ(TestSupport::Occurrences(errors, "[Code:ADN4] The master's " +
                                                   ClockText(b2.times.front()) + day +
                                                   " is not in this machine's log"),
              1u)
        << errors;
    EXPECT_EQ(TestSupport::Occurrences(errors, "[Code:ADN2] Passed over " +
                                                   ClockText(b3.times.front() + 20) + day +
                                                   " because its master cued no break at its time"),
              1u)
        << errors;
}

TEST_F(ProgramProcessChain, ASlaveAirsTheBreaksItsMasterLacksOnTheirSecondsOnceTheMasterIsKilled) {
    // The master's log lacks the slave's second and third breaks: it names the fourth as the
    // first ends, and is killed.
    Machine& master = first;
    Machine slave;
    const std::optional<Gap> gap = MakeGap(master, slave);
    ASSERT_TRUE(gap);
    const LogBreak* b = gap->b;
    Start(master);
    ASSERT_NE(Ready(master), 0) << master.output;
    Start(slave);
    ASSERT_NE(ReadyLine(slave), "") << slave.errors;
    ASSERT_LT(ProgramNow().seconds, b[0].times.front()) << "started after the first break";
    ASSERT_TRUE(PumpUntil([&] { return Whole(master, b[0]) && Whole(slave, b[0]); }, 2 * kStartMs))
        << Dump(master, slave);
    // Neither break is passed before its second.
    EXPECT_EQ(TestSupport::Occurrences(Errors(slave), "Passed over"), 0u) << Errors(slave);
    Signal(master, SIGKILL);
    ASSERT_TRUE(master.program.waitForFinished(kStartMs));
    ASSERT_TRUE(PumpUntil([&] { return Whole(slave, b[3]); }, 2 * kStartMs)) << Dump(master, slave);

    // The slave's own clock airs them on their seconds; it says its master is not heard.
    for (int i = 1; i < 4; ++i)
        EXPECT_LE(std::abs(AiredAt(slave, b[i]) - b[i].times.front()), 2)
            << i << Dump(master, slave);
    const std::string errors = Errors(slave);
    EXPECT_EQ(TestSupport::Occurrences(errors, "Passed over"), 0u) << errors;
    EXPECT_EQ(
        TestSupport::Occurrences(errors, "[Code:ADN5] Its master (127.0.0.1) has not been heard"),
        1u)
        << errors;
}

TEST_F(ProgramProcessChain, TheBreaksALogSentAgainGivesTheMasterAirOnBothMachines) {
    // The master's log lacks the slave's second and third breaks; after the first it is sent
    // again with them.
    Machine& master = first;
    Machine slave;
    const std::optional<Gap> gap = MakeGap(master, slave);
    ASSERT_TRUE(gap);
    const LogBreak* b = gap->b;
    Platform::WritePrivateProfileString("General", "LogUpdateInterval1", "2",
                                        master.station + "/windows/VNTZEL.INI");
    Start(master);
    ASSERT_NE(Ready(master), 0) << master.output;
    Start(slave);
    ASSERT_NE(ReadyLine(slave), "") << slave.errors;
    ASSERT_LT(ProgramNow().seconds, b[0].times.front()) << "started after the first break";
    ASSERT_TRUE(PumpUntil([&] { return Whole(master, b[0]) && Whole(slave, b[0]); }, 2 * kStartMs))
        << Dump(master, slave);
    TestSupport::WriteBytes(master.station + gap->log, gap->text);
    ASSERT_TRUE(PumpUntil([&] { return Whole(master, b[3]) && Whole(slave, b[3]); }, 2 * kStartMs))
        << Dump(master, slave);

    // Both air them at their times, the slave as its master does; nothing is passed over.
    for (int i = 1; i < 4; ++i) {
        EXPECT_LE(std::abs(AiredAt(master, b[i]) - b[i].times.front()), 2)
            << i << Dump(master, slave);
        EXPECT_LE(std::abs(AiredAt(slave, b[i]) - AiredAt(master, b[i])), 2) << i;
    }
    EXPECT_EQ(TestSupport::Occurrences(Errors(slave), "Passed over"), 0u) << Errors(slave);
}

TEST_F(ProgramProcessChain, ASlaveNotHearingItsMasterThroughAnOpenLinkAirsItsBreaksByItsClock) {
    // The master is frozen three minutes after the first break: its link stays open, nothing
    // comes through it.
    Machine& master = first;
    Machine slave;
    const std::optional<QDateTime> made = MakeStations({&master, &slave}, 16, 20);
    ASSERT_TRUE(made);
    FollowTheMaster(slave, true);
    for (const Machine* machine : {&master, &slave})
        LogsTakenEarlier(*machine);
    const std::vector<LogBreak> log = SplitBreaks(Files(master, "/app/source", "*.LOG"));
    const LogBreak b0 = BreakAfter(log, made->time().msecsSinceStartOfDay() / 1000);
    Start(master);
    ASSERT_NE(Ready(master), 0) << master.output;
    Start(slave);
    ASSERT_NE(ReadyLine(slave), "") << slave.errors;
    ASSERT_LT(ProgramNow().seconds, b0.times.front()) << "started after the first break";
    ASSERT_TRUE(PumpUntil([&] { return Whole(master, b0) && Whole(slave, b0); }, 2 * kStartMs))
        << Dump(master, slave);
    Signal(master, SIGSTOP);
    const int stopped = static_cast<int>(ProgramNow().seconds);
    ASSERT_TRUE(PumpUntil([&] { return ProgramNow().seconds >= stopped + 180; }, 4 * kStartMs));
    Signal(master, SIGCONT);
    const LogBreak after = BreakAfter(log, stopped + 185);
    ASSERT_TRUE(
        PumpUntil([&] { return Whole(master, after) && Whole(slave, after); }, 2 * kStartMs))
        << Dump(master, slave);

    // Each break due while the master was frozen aired on the slave by its clock, on its
    // second; the master not heard is said once, and its return; then they are in step again.
    int frozen = 0;
    for (LogBreak b = BreakAfter(log, stopped); b.times.front() < stopped + 180;
         b = BreakAfter(log, b.times.front()), ++frozen)
        EXPECT_LE(std::abs(AiredAt(slave, b) - b.times.front()), 2)
            << b.reference << Dump(master, slave);
    EXPECT_GE(frozen, 7);
    EXPECT_LE(std::abs(AiredAt(slave, after) - AiredAt(master, after)), 2) << Dump(master, slave);
    const std::string errors = Errors(slave);
    EXPECT_EQ(TestSupport::Occurrences(errors, "[Code:ADN5]"), 1u) << errors;
    EXPECT_EQ(TestSupport::Occurrences(errors, "[Code:ADN6]"), 1u) << errors;
    EXPECT_LT(errors.find("[Code:ADN5]"), errors.find("[Code:ADN6]")) << errors;
}

TEST_F(ProgramProcessChain, ASlaveOfAnOlderMasterTakesNoPlaySaidAgainDuringTheMastersBreak) {
    // A master of the older build, here the test: it names each break with its day alone, says
    // "AD_PLAY" at its time and again while its break runs on past the slave's, and names the
    // next as its break ends. It answers "STATUS?".
    Machine& slave = first;
    const std::optional<QDateTime> made = MakeStations({&slave}, 8, 20);
    ASSERT_TRUE(made);
    FollowTheMaster(slave);
    LogsTakenEarlier(slave);
    const std::vector<LogBreak> log = SplitBreaks(Files(slave, "/app/source", "*.LOG"));
    LogBreak b[3];
    int from = made->time().msecsSinceStartOfDay() / 1000;
    for (LogBreak& each : b)
        from = (each = BreakAfter(log, from)).times.front();
    QTcpServer older, status;
    ASSERT_TRUE(older.listen(QHostAddress::LocalHost, Port(Platform::SlavePort)));
    ASSERT_TRUE(status.listen(QHostAddress::LocalHost, Port(Platform::PlayoutControlPort)));
    QTcpSocket* link = nullptr;
    QObject::connect(&older, &QTcpServer::newConnection,
                     [&] { link = older.nextPendingConnection(); });
    QObject::connect(&status, &QTcpServer::newConnection, [&] {
        QTcpSocket* asking = status.nextPendingConnection();
        QObject::connect(asking, &QTcpSocket::readyRead, [asking] {
            asking->readAll();
            asking->write("-\r-No Current Controller\r-\r");
        });
    });
    const auto say = [&](const std::string& words) {
        ASSERT_NE(link, nullptr);
        link->write(words.c_str());
        link->flush();
    };
    const auto until = [&](int seconds) {
        PumpUntil([&] { return ProgramNow().seconds >= seconds; }, 2 * kStartMs);
    };
    const auto cue = [&](const LogBreak& next) {
        say("AD_CUE " + Today() + " " + std::to_string(next.times.front()) + "\r\n");
    };
    Start(slave);
    ASSERT_NE(ReadyLine(slave), "") << slave.errors;
    ASSERT_TRUE(PumpUntil([&] { return link != nullptr; }, kStartMs));
    cue(b[0]);
    for (int i = 0; i < 3; ++i) {
        const int at = b[i].times.front();
        until(at);
        say("AD_PLAY\r\n");
        // The slave's copy (four 2-second adverts at most) has ended; the master's runs on.
        until(at + 12);
        say("AD_PLAY\r\n");
        until(at + 15);
        if (i < 2) cue(b[i + 1]);
    }
    ASSERT_TRUE(PumpUntil([&] { return Whole(slave, b[2]); }, kStartMs)) << Trace(slave);

    // Each break at its master's time; none a break ahead; nothing passed over, nor said not
    // heard.
    for (const LogBreak& each : b)
        EXPECT_LE(std::abs(AiredAt(slave, each) - each.times.front()), 2)
            << each.reference << "\n"
            << Reconciliation(slave) << Trace(slave);
    const std::string errors = Errors(slave);
    EXPECT_EQ(TestSupport::Occurrences(errors, "Passed over"), 0u) << errors;
    EXPECT_EQ(TestSupport::Occurrences(errors, "[Code:ADN5]"), 0u) << errors;
    EXPECT_EQ(SplitBreaks(Reconciliation(slave)).size(), 3u) << Reconciliation(slave);
}
