// What a start does with the breaks already past, as a process on a demo station: a first start
// with a new log says each break it dumped for the late limit and each it plays late, and after a
// stop the late breaks never make the first break due after the start late.
#include "main_window/ProgramProcessRecordFixture.h"

using namespace ProcessTests;

namespace {

// The demo's breaks of the test day from the moment on, the first after first seconds.
std::vector<LogBreak> BreaksFrom(const std::string& log, const QDateTime& from) {
    std::vector<LogBreak> breaks;
    const int start = from.time().msecsSinceStartOfDay() / 1000;
    for (const LogBreak& b : SplitBreaks(log))
        if (b.times.front() > start) breaks.push_back(b);
    return breaks;
}

} // namespace

TEST_F(RecordProcess, AFirstStartSaysWhatItDidWithTheBreaksPastAndPlaysTheDueOneOnItsSecond) {
    // A new station, its log delivered and not taken: breaks of three-second adverts four and a
    // half minutes apart; started eight minutes after one and three and a half after the next.
    const QDateTime from(kTestDay, kMorning);
    clock.Set(from);
    ASSERT_TRUE(MakeDemoStation({{"VNTZEL_DEMO_BREAK_SECONDS", "270"},
                                 {"VNTZEL_DEMO_FIRST_BREAK_SECONDS", "30"},
                                 {"VNTZEL_DEMO_BREAKS", "4"},
                                 {"VNTZEL_DEMO_CART_SECONDS", "3"}}));
    const std::vector<LogBreak> log = BreaksFrom(TestSupport::ReadBytes(LogOf(kTestDay)), from);
    ASSERT_GE(log.size(), 3u);
    const LogBreak &passed = log[0], &late = log[1], &due = log[2];
    StartAt(from.addSecs(late.times.front() - from.time().msecsSinceStartOfDay() / 1000 + 210));
    ASSERT_NE(Ready(first), 0) << first.errors;
    ASSERT_TRUE(WaitUntil([&] { return Whole(due); }, due.times.front() + 30))
        << Reconciliation() << Trace();
    const std::string errors = ErrorText(), date = DayText(kTestDay);
    EXPECT_EQ(TestSupport::Occurrences(errors, "[Code:ADT1] Automatically dumped " +
                                                   ClockText(passed.times.front()) +
                                                   " advert break of " + date +
                                                   " because not told to play "
                                                   "within time allowed\r\n"),
              1u)
        << errors;
    EXPECT_EQ(TestSupport::Occurrences(errors, "[Code:ADT4] Playing " +
                                                   ClockText(late.times.front()) +
                                                   " advert break of " + date +
                                                   " late because its time passed before the "
                                                   "program started\r\n"),
              1u)
        << errors;
    EXPECT_EQ(TestSupport::Occurrences(errors, "[Code:ADT"), 2u) << errors;
    EXPECT_TRUE(Told(first, "1 advert breaks were dumped at the first start")) << first.errors;
    EXPECT_TRUE(Told(first, "1 advert breaks whose time passed before the program started are "
                            "played late"))
        << first.errors;
    EXPECT_EQ(Reconciled(passed), 0u);
    EXPECT_TRUE(Whole(late)) << Reconciliation();
    EXPECT_EQ(LinesOf(Reconciliation(), due.reference).times.front(), due.times.front())
        << Reconciliation();
    ShutDown();
}

TEST_F(RecordProcess, AfterAFourMinuteStopTheFirstBreakDueAfterTheStartPlaysOnItsSecond) {
    // Breaks of three-second adverts a minute apart; a station that ran before.
    const QDateTime from(kTestDay, kMorning);
    clock.Set(from);
    ASSERT_TRUE(MakeDemoStation({{"VNTZEL_DEMO_BREAK_SECONDS", "60"},
                                 {"VNTZEL_DEMO_FIRST_BREAK_SECONDS", "20"},
                                 {"VNTZEL_DEMO_BREAKS", "10"},
                                 {"VNTZEL_DEMO_CART_SECONDS", "3"}}));
    LogsTakenEarlier(first);
    const std::vector<LogBreak> log = BreaksFrom(TestSupport::ReadBytes(LogOf(kTestDay)), from);
    ASSERT_GE(log.size(), 7u);
    StartAt(from);
    ASSERT_NE(Ready(first), 0) << first.errors;
    ASSERT_TRUE(WaitUntil([&] { return Whole(log[0]); }, log[0].times.front() + 30)) << Trace();
    ShutDown();
    // Closed four minutes: breaks 1 to 4 missed, within the five-minute limit. Those that
    // cannot end before the next break's time are passed over, each said; the one that can
    // plays late, said; the fifth plays on its second.
    StartAt(Now().addSecs(240));
    ASSERT_NE(Ready(first), 0) << first.errors;
    const LogBreak& due = log[5];
    ASSERT_TRUE(WaitUntil([&] { return Whole(due); }, due.times.front() + 30))
        << Reconciliation() << Trace();
    EXPECT_EQ(LinesOf(Reconciliation(), due.reference).times.front(), due.times.front())
        << Reconciliation();
    const std::string errors = ErrorText();
    size_t said = 0;
    for (size_t b = 1; b <= 4; ++b) {
        const std::string time = ClockText(log[b].times.front());
        const size_t passedOver =
            TestSupport::Occurrences(errors, "[Code:ADT6] Passed over " + time + " advert break");
        const size_t playedLate =
            TestSupport::Occurrences(errors, "[Code:ADT4] Playing " + time + " advert break");
        EXPECT_EQ(passedOver + playedLate, 1u) << time << "\n" << errors;
        EXPECT_EQ(Whole(log[b]), playedLate == 1) << time << "\n" << Reconciliation();
        said += passedOver;
    }
    EXPECT_GE(said, 3u) << errors;
    EXPECT_TRUE(Told(first, std::to_string(said) + " late advert breaks were passed over so that "
                                                   "the next break starts on its time"))
        << first.errors;
    ShutDown();
}
