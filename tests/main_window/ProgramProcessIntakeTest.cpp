// The program as a process taking delivered logs whose stamps come from another machine's clock,
// and a next day's log that comes after midnight.
#include "ProgramProcessRecordFixture.h"

#include <filesystem>

namespace ProcessTests {
namespace {

namespace fs = std::filesystem;

class ProgramProcessIntake : public ProgramProcess {
protected:
    // Today's log in the station's folder ("/app/source", "/app/dest").
    std::string TodaysLog(const std::string& folder) const {
        return LogOf(clock.Now().date(), folder);
    }
};

} // namespace

TEST_F(ProgramProcessIntake, ALogStampedAheadIsTakenOnceAndOneReSentStampedBehindIsTaken) {
    // Breaks of one-second adverts a minute apart from a minute on; a look every second.
    ASSERT_TRUE(MakeDemoStation({{"VNTZEL_DEMO_BREAK_SECONDS", "60"},
                                 {"VNTZEL_DEMO_FIRST_BREAK_SECONDS", "60"},
                                 {"VNTZEL_DEMO_BREAKS", "5"}}));
    Platform::WritePrivateProfileString("General", "LogUpdateInterval1", "1",
                                        station + "/windows/VNTZEL.INI");
    const std::string source = TodaysLog("/app/source");
    ASSERT_TRUE(fs::exists(source));
    // From a traffic machine whose clock is an hour ahead.
    fs::last_write_time(source, fs::file_time_type::clock::now() + std::chrono::hours(1));
    const std::string copied = "CopyNewLogFile:SourceFileName:";

    Start();
    ASSERT_NE(Ready(first), 0) << output;
    ASSERT_TRUE(WaitTrace(copied)) << Trace();
    // Six looks later it is still the one copy.
    const std::string look = "CheckForFutureLogFiles";
    const size_t from = Trace().find(copied);
    PumpUntil([&] { return TestSupport::Occurrences(Trace().substr(from), look) >= 7; }, kStartMs);
    ASSERT_GE(TestSupport::Occurrences(Trace().substr(from), look), 7u) << Trace();
    EXPECT_EQ(TestSupport::Occurrences(Trace(), copied), 1u) << Trace();
    const std::string working = TodaysLog("/app/dest");
    ASSERT_EQ(TestSupport::ReadBytes(working), TestSupport::ReadBytes(source));

    // Re-sent with a break added half a minute before one of the run, stamped ten minutes
    // behind the working copy: it is taken, and the added break plays on its time.
    const std::string text = TestSupport::ReadBytes(source);
    const std::vector<LogBreak> log = SplitBreaks(text);
    const auto next = std::find_if(log.begin(), log.end(), [&](const LogBreak& b) {
        return b.times.front() >= ProgramNow().seconds + 40;
    });
    ASSERT_NE(next, log.end());
    const int addedAt = next->times.front() - 30;
    const std::string reference = "ADDED-" + Today();
    TestSupport::WriteBytes(source, WithBreakAdded(text, *next, addedAt, reference));
    fs::last_write_time(source, fs::last_write_time(working) - std::chrono::minutes(10));
    ASSERT_TRUE(PumpUntil([&] { return TestSupport::Occurrences(Trace(), copied) == 2; }, kStartMs))
        << Trace();
    const BreakLines expected = LinesOf(TestSupport::ReadBytes(source), reference);
    ASSERT_EQ(expected.lines.size(), next->carts.size());
    PumpUntil(
        [&] { return LinesOf(Reconciliation(), reference).lines.size() >= next->carts.size(); },
        static_cast<int>((addedAt + 20 - ProgramNow().seconds) * 1000));
    const BreakLines played = LinesOf(Reconciliation(), reference);
    ASSERT_EQ(played.lines.size(), next->carts.size()) << Reconciliation() << Trace();
    EXPECT_GE(played.times.front(), addedAt);
    EXPECT_EQ(TestSupport::Occurrences(Trace(), copied), 2u);
}

TEST_F(ProgramProcessIntake, ANextDaysLogThatComesAfterMidnightIsCuedAsItGoesIn) {
    // The day's last break, of one-second adverts, at 23:59:10; a look every 4 s.
    const QDate nextDay = kTestDay.addDays(1);
    clock.Set(QDateTime(kTestDay, QTime(23, 59, 0)));
    ASSERT_TRUE(MakeDemoStation({{"VNTZEL_DEMO_BREAK_SECONDS", "10"},
                                 {"VNTZEL_DEMO_FIRST_BREAK_SECONDS", "10"},
                                 {"VNTZEL_DEMO_BREAKS", "1"}}));
    Platform::WritePrivateProfileString("General", "LogUpdateInterval1", "4",
                                        station + "/windows/VNTZEL.INI");
    // The next day's log, of breaks at 00:00:00 and 00:00:40, comes at 00:00:20.
    const std::string source = LogOf(nextDay);
    const std::string demo = TestSupport::ReadBytes(source);
    const std::vector<LogBreak> demoBreaks = SplitBreaks(demo);
    ASSERT_GE(demoBreaks.size(), 2u);
    ASSERT_GT(demoBreaks.back().times.front(), 40);
    const std::string text = KeptBreaks(
        WithBreakAdded(demo, demoBreaks.back(), 40, "AFTER-" + std::to_string(Serial(nextDay))), 0,
        40);
    const std::vector<LogBreak> log = SplitBreaks(text);
    ASSERT_EQ(log.size(), 2u);
    ASSERT_EQ(log[0].times.front(), 0);
    fs::remove(source);
    fs::remove(LogOf(nextDay, "/app/dest"));

    clock.Set(QDateTime(kTestDay, QTime(23, 59, 35)));
    Start();
    ASSERT_NE(Ready(first), 0) << output;
    const int32_t next = Serial(nextDay);
    ASSERT_TRUE(PumpUntil([&] { return ProgramNow().day == next && ProgramNow().seconds >= 20; },
                          2 * kStartMs));
    TestSupport::WriteBytes(source, text);
    auto started = [&](const LogBreak& b) { return LinesOf(Reconciliation(), b.reference).times; };
    ASSERT_TRUE(PumpUntil([&] { return !started(log[1]).empty(); }, kStartMs))
        << Reconciliation() << Trace();
    // Played as it went in, not a look later; the break after it on its second.
    const std::string copied = "CopyNewLogFile:SourceFileName:" + source;
    const std::string trace = Trace();
    const size_t at = trace.find(copied);
    ASSERT_NE(at, std::string::npos) << trace;
    const std::string stamp = trace.substr(trace.rfind('\n', at) + 1, 8);
    const int taken =
        QTime::fromString(QString::fromStdString(stamp), "hh:mm:ss").msecsSinceStartOfDay() / 1000;
    ASSERT_FALSE(started(log[0]).empty()) << Reconciliation();
    EXPECT_LE(started(log[0]).front() - taken, 1) << stamp << "\n" << Reconciliation();
    EXPECT_GE(started(log[1]).front(), 40) << Reconciliation();
    EXPECT_LE(started(log[1]).front(), 41) << Reconciliation();
}

TEST_F(ProgramProcessIntake, ANextDaysLogDeliveredBeforeMidnightIsNotSaidMissingAfterALateBreak) {
    // The day's last break at 23:59:50, of 8 s adverts, ends past midnight. The next day's log,
    // delivered long before, is in the source folder alone; a look every 4 s.
    const QDate nextDay = kTestDay.addDays(1);
    clock.Set(QDateTime(kTestDay, QTime(23, 59, 30)));
    ASSERT_TRUE(MakeDemoStation({{"VNTZEL_DEMO_BREAK_SECONDS", "60"},
                                 {"VNTZEL_DEMO_FIRST_BREAK_SECONDS", "20"},
                                 {"VNTZEL_DEMO_BREAKS", "1"},
                                 {"VNTZEL_DEMO_CART_SECONDS", "8"}}));
    Platform::WritePrivateProfileString("General", "LogUpdateInterval1", "4",
                                        station + "/windows/VNTZEL.INI");
    const std::vector<LogBreak> today = SplitBreaks(TestSupport::ReadBytes(LogOf(kTestDay)));
    const std::vector<LogBreak> next = SplitBreaks(TestSupport::ReadBytes(LogOf(nextDay)));
    ASSERT_FALSE(today.empty());
    ASSERT_GT(today.back().times.front() + 8 * static_cast<int>(today.back().carts.size()), 86400);
    ASSERT_FALSE(next.empty());
    ASSERT_EQ(next.front().times.front(), 0);
    clock.Set(QDateTime(kTestDay, QTime(23, 59, 44)));
    Start();
    ASSERT_NE(Ready(first), 0) << output;
    // The next day's first break, due while the last one played, starts as that one ends.
    ASSERT_TRUE(
        PumpUntil([&] { return !LinesOf(Reconciliation(), next.front().reference).lines.empty(); },
                  2 * kStartMs))
        << Reconciliation() << Trace();
    const std::string errors = Files("/app/dest", "*.ERR");
    EXPECT_EQ(TestSupport::Occurrences(errors, "[Code:ADL7]"), 0u) << errors;
    EXPECT_EQ(first.errors.find("No log for"), std::string::npos) << first.errors;
}

} // namespace ProcessTests
