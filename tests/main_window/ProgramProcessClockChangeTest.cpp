// The program as a process while the clocks go forward: how late a break is is the time elapsed
// since it, so the breaks of the hour that never comes go at the jump, with the others past the
// late-dump limit, and the break due then starts on its second.
#include "main_window/ProgramProcessFixture.h"

#include <QElapsedTimer>

using namespace ProcessTests;

namespace {

// The log text with its first breaks (each a block of lines ended by an empty one) moved to
// the times given, in order; their lines and references stay.
std::string Retimed(const std::string& text, const std::vector<int>& times) {
    std::string result;
    size_t block = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty())
            ++block;
        else if (block < times.size())
            line = QTime::fromMSecsSinceStartOfDay(times[block] * 1000)
                       .toString("hh:mm:ss")
                       .toStdString() +
                   line.substr(8);
        result += line + "\r\n";
    }
    return result;
}

} // namespace

TEST_F(ProgramProcess, BreaksOfTheHourTheClocksSkipGoAtTheJumpAndTheDueOneStartsOnItsSecond) {
    // In London on 2027-03-28 the clocks go from 01:00 GMT to 02:00 BST; what this process
    // starts takes its zone. Half a minute before the jump, the day's log holds a break every
    // two minutes from 01:00 to 01:58, then one at 02:00.
    TestSupport::LocalZone london("Europe/London");
    const QDateTime beforeJump(QDate(2027, 3, 28), QTime(0, 59, 30));
    clock.Set(beforeJump);
    ASSERT_TRUE(MakeDemoStation());
    const std::string source = station + "/app/source/270328.LOG";
    std::vector<int> times;
    for (int time = 3600; time <= 7200; time += 120)
        times.push_back(time);
    TestSupport::WriteBytes(source, Retimed(TestSupport::ReadBytes(source), times));
    LogsTakenEarlier(first);
    const std::vector<LogBreak> log = SplitBreaks(TestSupport::ReadBytes(source));
    ASSERT_GT(log.size(), times.size());
    const LogBreak& due = log[times.size() - 1];
    ASSERT_EQ(due.times.front(), 7200);
    ASSERT_GT(log[times.size()].times.front(), 7200);

    QElapsedTimer sinceStart;
    clock.Set(beforeJump);
    sinceStart.start();
    Start();
    const uint16_t machinesPort = Ready(first);
    ASSERT_NE(machinesPort, 0) << output;
    LoopbackPeer slave;
    ASSERT_TRUE(slave.Connect(machinesPort));
    ASSERT_TRUE(PumpUntil([&] { return CountLines(slave, "AD_PLAY") > 0; }, 2 * kStartMs))
        << slave.Raw() << Trace();
    const qint64 heardMs = sinceStart.elapsed();
    ASSERT_TRUE(PumpUntil(
        [&] { return LinesOf(Reconciliation(), due.reference).lines.size() == due.carts.size(); },
        kStartMs))
        << Reconciliation() << Trace();

    // The thirty breaks went at the jump, the two within five minutes of it by the clock's face
    // too; the slave heard them dumped and the one break played, at the jump.
    const std::string errors = Files("/app/source", "*.ERR") + Files("/app/dest", "*.ERR");
    EXPECT_EQ(TestSupport::Occurrences(errors, "[Code:ADT1] Automatically dumped "), 30u) << errors;
    for (const char* late : {"dumped 01:56:00 advert break", "dumped 01:58:00 advert break"})
        EXPECT_NE(errors.find(late), std::string::npos) << late << "\n" << errors;
    EXPECT_EQ(CountLines(slave, "AD_DUMP"), 30u) << slave.Raw();
    EXPECT_EQ(CountLines(slave, "AD_PLAY"), 1u) << slave.Raw();
    EXPECT_GE(heardMs, 28000);
    EXPECT_LE(heardMs, 36000);
    const int started = LinesOf(Reconciliation(), due.reference).times.front();
    EXPECT_GE(started, 7200) << Reconciliation();
#ifdef __SANITIZE_ADDRESS__
    constexpr int kLate = 2; // thirty dumps at the jump run several times slower here
#else
    constexpr int kLate = 1;
#endif
    EXPECT_LE(started, 7200 + kLate) << Reconciliation();
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    EXPECT_EQ(Ended(), 0);
}
