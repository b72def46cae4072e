// What the clock may cue: never a break that is done (played or dumped), after a restart, a
// reload, a new or re-sent log or a clock set back; only a cue that names a done break plays it
// again. A late or re-sent log is cued by its own times, on the clock's day; breaks past the
// late-dump limit all go at once. How late a break is is the time elapsed since it, however the
// clocks changed.
#include "ClockCueFixture.h"

#include "breaks/BreaksDone.h"
#include "breaks/ZEL_Common.h"
#include "breaks/frmSplit.h"
#include "platform/Clock.h"

#include <QDateTime>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <utility>

using namespace BreaksTest;
namespace fs = std::filesystem;

TEST_F(ClockCue, ABreakPlayedOrDumpedIsNeverCuedAgainByTheClock) {
    Deliver(kDec7, Log({{"10:00:00", 1}, {"10:15:00", 2}, {"10:30:00", 3}}));
    Deliver(kDec7 + 1, Log({{"00:00:00", 4}, {"10:00:00", 5}, {"10:15:00", 6}}));
    StartAt(kDec7, 9 * 3600 + 58 * 60);
    ASSERT_EQ(Cued(), (Cue{kDec7, 36000}));
    // Played two minutes early, as a controller may ask; the program then stops and starts
    // again before the break's time (nothing is saved at shut-down: a crash is the same).
    engine->PlayBreak(true);
    players.Run(31);
    EXPECT_EQ(Cued(), (Cue{kDec7, 36900}));
    EXPECT_NE(TestSupport::WrittenBytes(BreaksDone::DoneFile(1, kDec7)).find("10:00:00\tplayed\t"),
              std::string::npos);
    StartAt(kDec7, 9 * 3600 + 59 * 60);
    EXPECT_EQ(Cued(), (Cue{kDec7, 36900}));
    // Started again in the break's late-play window: still not played again.
    StartAt(kDec7, 36000 + 90);
    EXPECT_EQ(Cued(), (Cue{kDec7, 36900}));
    TicksFrom(kDec7, 36091, 36100);
    EXPECT_EQ(Played(), std::vector<int32_t>{1});

    // Dumped by hand: a start within its late-play window passes it too.
    engine->DumpBreak(true);
    EXPECT_EQ(Cued(), (Cue{kDec7, 37800}));
    StartAt(kDec7, 36900 + 60);
    EXPECT_EQ(Cued(), (Cue{kDec7, 37800}));
    // A break not done is cued in its window and plays late, once.
    StartAt(kDec7, 37800 + 60);
    EXPECT_EQ(Cued(), (Cue{kDec7, 37800}));
    TicksFrom(kDec7, 37861, 37900);
    EXPECT_EQ(Played(), (std::vector<int32_t>{1, 3}));

    // A cue that names a done break plays it again.
    engine->SetCurrentAdBreakTime(kDec7, 36000, false, false);
    EXPECT_EQ(Cued(), (Cue{kDec7, 36000}));
    engine->PlayBreak(false);
    EXPECT_EQ(Played(), (std::vector<int32_t>{1, 3, 1}));
    players.Run(31);

    // The next day's breaks at the same times are other breaks.
    StartAt(kDec7 + 1, 9 * 3600);
    EXPECT_EQ(Cued(), (Cue{kDec7 + 1, 36000}));
    EXPECT_EQ(engine->Break().Advert(1).CartNumber, 5);
    EXPECT_EQ(Sent("AD_DUMP"), 1u);
    EXPECT_EQ(ErrorFileText().find("[Code:ADT1]"), std::string::npos) << ErrorFileText();
}

TEST_F(ClockCue, AClockSetBackNeverPlaysADoneBreakAgain) {
    General().LogLoadingMode = 1;
    Deliver(kDec7, Log({{"10:00:00", 1}, {"23:59:20", 2}}));
    Deliver(kDec7 + 1, Log({{"00:00:00", 3}, {"06:00:00", 4}}));
    StartAt(kDec7, 86340);
    TicksFrom(kDec7, 86358, 86399);
    TicksFrom(kDec7 + 1, 0, 20);
    ASSERT_EQ(Played(), (std::vector<int32_t>{2, 3}));
    // A time service steps the clock back 30 s: the day's reload runs for the day before, and
    // neither break plays again.
    TicksFrom(kDec7, 86390, 86399);
    TicksFrom(kDec7 + 1, 0, 40);
    EXPECT_EQ(Played(), (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(Cued(), (Cue{kDec7 + 1, 21600}));

    // The clocks go back an hour after the 01:00 break, and the program starts again in the
    // hour that comes twice: the 01:00 break is not played again.
    Deliver(kDec7 + 2, Log({{"01:00:00", 5}, {"01:30:00", 6}, {"02:00:00", 7}}));
    StartAt(kDec7 + 2, 3600 - 10);
    TicksFrom(kDec7 + 2, 3590, 3640);
    ASSERT_EQ(Played(), (std::vector<int32_t>{2, 3, 5}));
    StartAt(kDec7 + 2, 3600 + 30);
    EXPECT_EQ(Cued(), (Cue{kDec7 + 2, 5400}));
    TicksFrom(kDec7 + 2, 3630, 3700);
    EXPECT_EQ(Played(), (std::vector<int32_t>{2, 3, 5}));
}

TEST_F(ClockCue, ALateOrReSentLogIsCuedByItsOwnTimesOnTheClocksDay) {
    // No log at start-up; the day before's log is there.
    General().LogLoadingMode = 0;
    Deliver(kDec7 - 1, Log({{"03:01:13", 9}, {"03:04:45", 9}, {"03:07:47", 9}}));
    StartAt(kDec7, 3 * 3600);
    EXPECT_EQ(Split().LogFileNumber, 0);
    // The day's log comes late, written the day before: its break of 35 s ago is cued and
    // plays at once, within the late-dump limit; nothing of the day before.
    Deliver(kDec7, Log({{"03:01:13", 1}, {"03:04:45", 2}, {"03:07:47", 3}}));
    const QDateTime dayBefore(QDate(2026, 12, 6), QTime(18, 0));
    fs::last_write_time(SourceLog(kDec7),
                        fs::file_time_type::clock::now() -
                            std::chrono::seconds(dayBefore.secsTo(QDateTime::currentDateTime())));
    engine->SourceSettled(SourceLog(kDec7));
    LetSourcesSettle();
    Platform::Clock::SetNow(kDec7, 3 * 3600 + 108);
    engine->tmrLogUpdateInterval_Timer();
    EXPECT_EQ(Cued(), (Cue{kDec7, 3 * 3600 + 73}));
    TicksFrom(kDec7, 3 * 3600 + 108, 3 * 3600 + 110);
    EXPECT_EQ(Played(), std::vector<int32_t>{1});
    EXPECT_EQ(Split().LoadedLogDate, kDec7);

    // Re-sent after 03:04:45 played, moving the cued 03:07:47 to 03:07:30: delivered at
    // 03:07:15, it is cued at its new time and plays then.
    TicksFrom(kDec7, 3 * 3600 + 111, 3 * 3600 + 434);
    ASSERT_EQ(Played(), (std::vector<int32_t>{1, 2}));
    Redeliver(kDec7, Log({{"03:01:13", 1}, {"03:04:45", 2}, {"03:07:30", 3}}));
    Platform::Clock::SetNow(kDec7, 3 * 3600 + 435);
    engine->tmrLogUpdateInterval_Timer();
    LetSourcesSettle();
    engine->tmrLogUpdateInterval_Timer();
    EXPECT_EQ(Cued(), (Cue{kDec7, 3 * 3600 + 450}));
    TicksFrom(kDec7, 3 * 3600 + 449, 3 * 3600 + 451);
    EXPECT_EQ(Played(), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(ErrorFileText().find("[Code:ADT1]"), std::string::npos) << ErrorFileText();
    EXPECT_EQ(Sent("AD_DUMP"), 0u);
}

TEST_F(ClockCue, ALogThatComesInAfterTheReloadTimeIsThatDaysReload) {
    // Start-up past the daily reload's time, the day's log still being written.
    General().LogLoadingMode = 1;
    TestSupport::WriteBytes(SourceLog(kDec7),
                            Log({{"03:05:00", 1}, {"04:00:00", 2}, {"06:00:00", 3}}));
    StartAt(kDec7, 3 * 3600, false);
    TicksFrom(kDec7, 10800, 10800);
    ASSERT_EQ(Split().LogFileNumber, 0);
    LetSourcesSettle();
    Platform::Clock::SetNow(kDec7, 10806);
    engine->tmrLogUpdateInterval_Timer();
    ASSERT_EQ(Cued(), (Cue{kDec7, 11100}));
    const size_t ejects = players.ejects.size();
    // Taken in and cued, it is not cued again by the reload: heard once, advert left cued.
    TicksFrom(kDec7, 10806, 10830);
    EXPECT_EQ(sender.sent, std::vector<std::string>{"AD_CUE 46363 11100 CUED"});
    EXPECT_EQ(players.ejects.size(), ejects);
    EXPECT_EQ(engine->LastReloadDate(), kDec7);
    // Reloads each hour from then on: the next hour's runs, and cues by the clock again.
    General().LogLoadingMode = 2;
    General().LogLoadHourlyInterval = 300;
    TicksFrom(kDec7, 10831, 14705);
    ASSERT_EQ(Played(), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(engine->LastReloadHour(), 4);
    // Heard as the 04:00 break ended, and again as the reload cued it.
    EXPECT_EQ(sender.sent.back(), "AD_CUE 46363 21600 CUED")
        << ::testing::PrintToString(sender.sent);
    EXPECT_EQ(Sent("AD_CUE 46363 21600 CUED"), 2u);
}

TEST_F(ClockCue, ADayWithoutALogLeavesTheNextDaysBreaksToPlayOnTheirSecond) {
    // No reload to open a day: the day starting opens its log.
    General().LogLoadingMode = 0;
    StartAt(kDec7, 86000);
    ASSERT_EQ(Split().LogFileNumber, 0);
    Deliver(kDec7 + 1, Log({{"00:00:30", 1}, {"06:00:00", 2}}));
    TicksFrom(kDec7, 86000, 86399);
    TicksFrom(kDec7 + 1, 0, 29);
    EXPECT_EQ(Cued(), (Cue{kDec7 + 1, 30}));
    EXPECT_TRUE(Played().empty());
    TicksFrom(kDec7 + 1, 30, 30);
    EXPECT_EQ(Played(), std::vector<int32_t>{1});
    // A next day whose log comes after midnight is taken as any late log is.
    StartAt(kDec7 + 3, 86390);
    TicksFrom(kDec7 + 3, 86390, 86399);
    TicksFrom(kDec7 + 4, 0, 5);
    ASSERT_EQ(Split().LogFileNumber, 0);
    Deliver(kDec7 + 4, Log({{"00:00:30", 3}}));
    Platform::Clock::SetNow(kDec7 + 4, 10);
    engine->tmrLogUpdateInterval_Timer();
    TicksFrom(kDec7 + 4, 10, 30);
    EXPECT_EQ(Played(), (std::vector<int32_t>{1, 3}));
}

TEST_F(ClockCue, AReSentLogThatMovesTheRunningBreakNeverPlaysItAgain) {
    General().DropLateAdBreaks = 0;
    Deliver(kDec7, Log({{"10:00:00", 1, "A1"}, {"10:15:00", 2, "A2"}, {"10:30:00", 3, "A3"}}));
    StartAt(kDec7, 35990);
    TicksFrom(kDec7, 35999, 36002);
    ASSERT_TRUE(Breaks::State().BreakRunning);
    // While it runs, a new log moves it to 10:12 and the cued 10:15 to 10:10; nothing is
    // taken while the break runs.
    Redeliver(kDec7, Log({{"10:10:00", 2, "A2"}, {"10:12:00", 1, "A1"}, {"10:30:00", 3, "A3"}}));
    engine->tmrLogUpdateInterval_Timer();
    EXPECT_EQ(Cued(), (Cue{kDec7, 36000}));
    TicksFrom(kDec7, 36003, 36040);
    ASSERT_FALSE(Breaks::State().BreakRunning);
    Platform::Clock::SetNow(kDec7, 36590.0);
    engine->tmrLogUpdateInterval_Timer();
    LetSourcesSettle();
    // Taken at the second of the moved cued break, before that second's tick: it is cued and
    // plays on time.
    Platform::Clock::SetNow(kDec7, 36600.0);
    engine->tmrLogUpdateInterval_Timer();
    EXPECT_EQ(Cued(), (Cue{kDec7, 36600}));
    TicksFrom(kDec7, 36600, 36640);
    // The running break, moved to 10:12, is the one that played: 10:30 is next.
    EXPECT_EQ(Cued(), (Cue{kDec7, 37800}));
    TicksFrom(kDec7, 36700, 36730);
    EXPECT_EQ(Played(), (std::vector<int32_t>{1, 2}));
}

TEST_F(ClockCue, BreaksPastTheLimitAreDumpedAtOnceAndTheDueOneStartsOnItsSecond) {
    // The clocks go forward an hour over 28 breaks, all more than five minutes before 02:00.
    std::vector<Entry> breaks;
    for (int minute = 0; minute < 56; minute += 2)
        breaks.push_back(
            {"01:" + std::string(minute < 10 ? "0" : "") + std::to_string(minute) + ":00",
             1 + minute % 3});
    breaks.push_back({"02:00:00", 9});
    Deliver(kDec7, Log(breaks));
    StartAt(kDec7, 3600 - 30);
    ASSERT_EQ(Cued(), (Cue{kDec7, 3600}));
    Platform::Clock::SetNow(kDec7, 7200.002);
    engine->tmrLogReload_Timer();
    EXPECT_EQ(Played(), std::vector<int32_t>{9});
    EXPECT_TRUE(Breaks::State().BreakRunning);
    EXPECT_EQ(Sent("AD_DUMP"), 28u);
    EXPECT_EQ(TestSupport::Occurrences(ErrorFileText(), "[Code:ADT1] Automatically dumped "), 28u);
    EXPECT_NE(ErrorFileText().find("dumped 01:54:00 advert break"), std::string::npos);
    // Dumped breaks are done: a start in the hour's late-play window plays none of them.
    players.Run(31);
    StartAt(kDec7, 7200 + 40);
    TicksFrom(kDec7, 7240, 7245);
    EXPECT_EQ(Played(), std::vector<int32_t>{9});
}

TEST_F(ClockCue, BreaksInTheHourTheClocksSkipAreDumpedAsTheyJump) {
    // 2027-03-28 in London: at 01:00 GMT the clocks go to 02:00 BST. A break every two minutes
    // in the hour that never comes, then one at 02:00.
    TestSupport::LocalZone london("Europe/London");
    const int32_t day = Platform::Clock::SerialOfDate(2027, 3, 28);
    std::vector<Entry> breaks;
    for (int minute = 0; minute < 60; minute += 2)
        breaks.push_back({QTime(1, minute).toString("hh:mm:ss").toStdString(), 1 + minute % 3});
    breaks.push_back({"02:00:00", 9});
    Deliver(day, Log(breaks));
    StartAt(day, 3600 - 30);
    ASSERT_EQ(Cued(), (Cue{day, 3600}));
    // Up to the jump they are still to come.
    TicksFrom(day, 3570, 3599);
    EXPECT_EQ(Cued(), (Cue{day, 3600}));
    EXPECT_EQ(Sent("AD_DUMP"), 0u);
    // At the jump all thirty are past the limit, the last two too: they go at once, and the
    // 02:00 break starts on its second.
    Platform::Clock::SetNow(day, 7200.002);
    engine->tmrLogReload_Timer();
    EXPECT_EQ(Played(), std::vector<int32_t>{9});
    EXPECT_TRUE(Breaks::State().BreakRunning);
    EXPECT_EQ(Sent("AD_DUMP"), 30u);
    EXPECT_EQ(TestSupport::Occurrences(ErrorFileText(), "[Code:ADT1] Automatically dumped "), 30u);
    for (const char* late :
         {"dumped 01:00:00 advert", "dumped 01:56:00 advert", "dumped 01:58:00 advert"})
        EXPECT_NE(ErrorFileText().find(late), std::string::npos) << late;
    players.Run(31);
    StartAt(day, 7200 + 40);
    TicksFrom(day, 7240, 7245);
    EXPECT_EQ(Played(), std::vector<int32_t>{9});
}

TEST_F(ClockCue, AStartCuesTheBreaksWithinTheLimitByTimeElapsed) {
    TestSupport::LocalZone london("Europe/London");
    const int32_t day = Platform::Clock::SerialOfDate(2027, 3, 28);
    Deliver(day, Log({{"00:00:00", 4}, {"00:58:00", 1}, {"01:30:00", 2}, {"02:10:00", 3}}));
    // Two minutes after midnight, the limit reaching into the day before: midnight's break.
    StartAt(day, 120);
    EXPECT_EQ(Cued(), (Cue{day, 0}));
    TicksFrom(day, 120, 160);
    // A minute after the clocks go forward: the 00:58 break, three minutes ago, plays late;
    // the one of the skipped hour is dumped.
    StartAt(day, 7260);
    EXPECT_EQ(Cued(), (Cue{day, 3480}));
    TicksFrom(day, 7260, 7300);
    EXPECT_EQ(Played(), (std::vector<int32_t>{4, 1}));
    EXPECT_EQ(Cued(), (Cue{day, 7800}));
    EXPECT_NE(ErrorFileText().find("dumped 01:30:00 advert"), std::string::npos);
    EXPECT_EQ(TestSupport::Occurrences(ErrorFileText(), "[Code:ADT1]"), 1u);
}

TEST_F(ClockCue, ALogStillBeingWrittenIsTakenOnlyWhenWhole) {
    const std::string whole = Log({{"10:00:00", 1}, {"10:15:00", 2}, {"10:30:00", 3}});
    const size_t third = whole.size() / 3;
    {
        // Its writer holds it open and writes on between the looks.
        std::ofstream writer(SourceLog(kDec7), std::ios::binary);
        writer << whole.substr(0, third) << std::flush;
        StartAt(kDec7, 9 * 3600, false);
        EXPECT_EQ(Split().LogFileNumber, 0);
        writer << whole.substr(third, third) << std::flush;
        LetSourcesSettle();
        engine->tmrLogUpdateInterval_Timer();
        EXPECT_FALSE(fs::exists(DestLog(kDec7)));
        writer << whole.substr(2 * third);
    }
    // Closed, but written just now: not before it has been quiet for the check interval.
    engine->tmrLogUpdateInterval_Timer();
    EXPECT_FALSE(fs::exists(DestLog(kDec7)));
    LetSourcesSettle();
    engine->tmrLogUpdateInterval_Timer();
    EXPECT_EQ(TestSupport::ReadBytes(DestLog(kDec7)), whole);
    EXPECT_EQ(Cued(), (Cue{kDec7, 36000}));
}

TEST_F(ClockCue, TheNextDaysLogIsWatchedSoItsMidnightBreakPlaysOnItsSecond) {
    AddCart(1, 5.0f, 4.0f);
    Deliver(kDec7, Log({{"23:59:50", 1}}));
    StartAt(kDec7, 86400 - 120);
    // The next day's log comes in the day's last minutes; the log-update timer looks at it.
    TestSupport::WriteBytes(SourceLog(kDec7 + 1), Log({{"00:00:00", 2}}));
    engine->tmrLogUpdateInterval_Timer();
    LetSourcesSettle();
    engine->tmrLogUpdateInterval_Timer();
    TicksFrom(kDec7, 86400 - 11, 86399);
    ASSERT_EQ(Played(), std::vector<int32_t>{1});
    EXPECT_EQ(Cued(), (Cue{kDec7 + 1, 0}));
    TicksFrom(kDec7 + 1, 0, 0);
    EXPECT_EQ(Played(), (std::vector<int32_t>{1, 2}));
}

TEST_F(ClockCue, ASlaveFollowsItsMasterFromBeforeItsLogIsIn) {
    // A slave starts before its day's log is in; it plays at its master's word.
    General().LogLoadingMode = 0;
    General().AutoPlayAdBreaks = 0;
    AddCart(2, 10.0f, 9.5f);
    const std::vector<Entry> day{{"09:56:00", 1}, {"10:01:00", 2}, {"10:02:00", 3}};
    StartAt(kDec7, 10 * 3600);
    ASSERT_EQ(Split().LogFileNumber, 0);
    // The master's cue of its next break, heard first, is taken as the log goes in: not the
    // late break the slave's clock would cue. That break is said passed over, once.
    engine->CueFromMaster(kDec7, 10 * 3600 + 60, true);
    Deliver(kDec7, Log(day));
    Platform::Clock::SetNow(kDec7, 10 * 3600 + 20);
    engine->tmrLogUpdateInterval_Timer();
    EXPECT_EQ(Cued(), (Cue{kDec7, 10 * 3600 + 60}));
    EXPECT_TRUE(players.plays.empty());
    EXPECT_EQ(TestSupport::Occurrences(ErrorFileText(), "[Code:ADN2] Passed over 09:56:00 advert "
                                                        "break of 07/12/2026 because its log came "
                                                        "in after its time"),
              1u)
        << ErrorFileText();
    // Its master hears nothing of it; its own slaves heard the master's words relayed.
    EXPECT_TRUE(sender.sent.empty());

    // Its log comes after the master's second break, from a master that names no break after
    // each (an older one, its cues without a day): each "AD_PLAY" heard once the break before
    // has ended moves the kept cue on. The slave joins the master's next break, never one it
    // played.
    StartAt(kDec7 + 1, 9 * 3600 + 55 * 60);
    engine->CueFromMaster(std::nullopt, 9 * 3600 + 56 * 60, true);
    for (double at : {9 * 3600 + 56 * 60.0, 10 * 3600 + 60.0}) {
        Platform::Clock::SetNow(kDec7 + 1, at);
        EXPECT_TRUE(engine->PlayFromMaster(SplitEngine::Joined::No)) << at;
    }
    Deliver(kDec7 + 1, Log(day));
    Platform::Clock::SetNow(kDec7 + 1, 10 * 3600 + 60 + 15);
    engine->tmrLogUpdateInterval_Timer();
    EXPECT_EQ(Cued(), (Cue{kDec7 + 1, 10 * 3600 + 120}));
    EXPECT_TRUE(players.plays.empty());
    Platform::Clock::SetNow(kDec7 + 1, 10 * 3600 + 120);
    EXPECT_FALSE(engine->PlayFromMaster(SplitEngine::Joined::No));
    engine->PlayBreak(false);
    EXPECT_EQ(Played(), std::vector<int32_t>{3});

    // After midnight, its new day's log late: the master's cues of that day are kept for it,
    // the next in place of the one before, never read on yesterday's log; its "AD_PLAY" is
    // kept with them. The path that opens the late log takes them: the master's break still on
    // its air is played late, said; the one before, said passed over; yesterday's, none again.
    players.Run(31);
    StartAt(kDec7 + 2, 86400 - 60);
    Deliver(kDec7 + 2, Log({{"23:59:00", 1}}));
    TakeRedelivery(kDec7 + 2, Log({{"23:59:00", 1}}));
    ASSERT_EQ(Cued(), (Cue{kDec7 + 2, 86340}));
    engine->CueFromMaster(kDec7 + 2, 86340, false);
    Platform::Clock::SetNow(kDec7 + 2, 86340);
    EXPECT_FALSE(engine->PlayFromMaster(SplitEngine::Joined::No));
    engine->PlayBreak(false);
    players.Run(31);
    ASSERT_EQ(Played(), (std::vector<int32_t>{3, 1}));
    TicksFrom(kDec7 + 3, 0, 5);
    engine->CueFromMaster(kDec7 + 3, 60, false);
    Platform::Clock::SetNow(kDec7 + 3, 60);
    EXPECT_TRUE(engine->PlayFromMaster(SplitEngine::Joined::No));
    engine->CueFromMaster(kDec7 + 3, 120, false);
    Platform::Clock::SetNow(kDec7 + 3, 120);
    EXPECT_TRUE(engine->PlayFromMaster(SplitEngine::Joined::No));
    Deliver(kDec7 + 3, Log({{"00:01:00", 2}, {"00:02:00", 2}, {"06:00:00", 3}}));
    Platform::Clock::SetNow(kDec7 + 3, 125);
    engine->tmrLogUpdateInterval_Timer();
    EXPECT_EQ(Played(), (std::vector<int32_t>{3, 1, 2}));
    EXPECT_EQ(Split().CuedBreakDate, kDec7 + 3);
    EXPECT_NE(ErrorFileText().find("[Code:ADN3] Playing 00:02:00 advert break of 10/12/2026 late"),
              std::string::npos)
        << ErrorFileText();
    EXPECT_NE(ErrorFileText().find("[Code:ADN2] Passed over 00:01:00 advert break of 10/12/2026 "
                                   "because its log was not in at its master's word to play it"),
              std::string::npos)
        << ErrorFileText();
}

TEST_F(ClockCue, AFirstStartSaysWhatItDidWithTheBreaksPast) {
    // A new station: nothing recorded, its first log delivered after the start. Breaks 20, 8
    // and 3.5 minutes before it.
    General().LogLoadingMode = 0;
    TestSupport::ToldProblems told;
    StartAt(kDec7, 10 * 3600);
    ASSERT_EQ(Split().LogFileNumber, 0);
    EXPECT_EQ(ErrorFileText(), "");
    Deliver(kDec7, Log({{"09:40:00", 1}, {"09:52:00", 2}, {"09:56:30", 3}, {"10:10:00", 4}}));
    Platform::Clock::SetNow(kDec7, 10 * 3600 + 1);
    engine->tmrLogUpdateInterval_Timer();
    // As it goes in: the break past the late limit is said dumped, the one within it played
    // late, each once, with a count; the one before the limit's own limit is the past.
    EXPECT_EQ(TestSupport::Occurrences(ErrorFileText(), "[Code:ADT1] Automatically dumped 09:52:00 "
                                                        "advert break of 07/12/2026 because not told to play "
                                                        "within time allowed"),
              1u)
        << ErrorFileText();
    EXPECT_EQ(TestSupport::Occurrences(ErrorFileText(), "[Code:ADT4] Playing 09:56:30 advert break "
                                                        "of 07/12/2026 late because its time "
                                                        "passed before the program started"),
              1u)
        << ErrorFileText();
    EXPECT_EQ(TestSupport::Occurrences(ErrorFileText(), "[Code:"), 2u) << ErrorFileText();
    EXPECT_EQ(told.Count("1 advert breaks were dumped at the first start because their time "
                         "passed more than the late limit before it"),
              1u);
    EXPECT_EQ(told.Count("1 advert breaks whose time passed before the program started are "
                         "played late"),
              1u);
    TicksFrom(kDec7, 10 * 3600 + 1, 10 * 3600 + 610);
    EXPECT_EQ(Played(), (std::vector<int32_t>{3, 4}));
    // Started again, nothing is said again.
    players.Run(31);
    StartAt(kDec7, 10 * 3600 + 640);
    EXPECT_EQ(TestSupport::Occurrences(ErrorFileText(), "[Code:"), 2u) << ErrorFileText();
}

TEST_F(ClockCue, ATickHeldAFewSecondsPassesNoBreakThatRunsIntoTheNext) {
    // Breaks 20 s apart, each 28 s to its last segue point: the first starts late when the
    // clock's tick is held, and plays; the next follows it.
    Deliver(kDec7, Log({{"10:00:00", 1}, {"10:00:20", 2}, {"10:30:00", 3}}));
    StartAt(kDec7, 10 * 3600 - 10);
    TicksFrom(kDec7, 10 * 3600 + 4, 10 * 3600 + 60);
    EXPECT_EQ(Played(), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(ErrorFileText().find("[Code:ADT6]"), std::string::npos) << ErrorFileText();
}

TEST_F(ClockCue, AMastersDumpOrPlayIsOfItsOwnBreakNeverOneDoneHere) {
    // A slave playing at its master's word, its own late limit a minute.
    General().AutoPlayAdBreaks = 0;
    General().DropLateAdBreaks = 1;
    Deliver(kDec7, Log({{"10:00:00", 1}, {"10:05:00", 2}, {"10:10:00", 3}}));
    StartAt(kDec7, 9 * 3600 + 59 * 60);
    engine->CueFromMaster(kDec7, 36000, true);
    // Not played in time: this machine's clock, a second ahead, dumps it first; the master's
    // "AD_DUMP" of it then dumps nothing here.
    TicksFrom(kDec7, 36059, 36061);
    ASSERT_EQ(Cued(), (Cue{kDec7, 36300}));
    Platform::Clock::SetNow(kDec7, 36061.5);
    EXPECT_FALSE(engine->DumpFromMaster());
    EXPECT_EQ(Cued(), (Cue{kDec7, 36300}));
    // The master's next cue and a late "AD_PLAY" of the dumped break: never played here.
    engine->CueFromMaster(kDec7, 36000, false);
    EXPECT_EQ(Cued(), (Cue{kDec7, 36300}));
    EXPECT_TRUE(engine->PlayFromMaster(SplitEngine::Joined::No));
    EXPECT_TRUE(players.plays.empty());
    EXPECT_EQ(TestSupport::Occurrences(ErrorFileText(), "[Code:ADT1]"), 1u) << ErrorFileText();
    EXPECT_EQ(ErrorFileText().find("[Code:ADT2]"), std::string::npos) << ErrorFileText();
}

TEST_F(ClockCue, OpeningTheDayWaitsForTheBreakOnAirAndCuesNoneFromBeforeTheStart) {
    // Started at 09:45 with the late limit off: the breaks before are the start's, passed with
    // no line.
    General().DropLateAdBreaks = 0;
    Deliver(kDec7, LogOf({{"09:00:00", {{1, "A"}}},
                          {"09:30:00", {{2, "B"}}},
                          {"10:00:00", {{3, "C1"}, {4, "C2"}, {5, "C3"}}},
                          {"10:30:00", {{6, "D"}}}}));
    StartAt(kDec7, 9 * 3600 + 45 * 60);
    TicksFrom(kDec7, 36000, 36004);
    ASSERT_TRUE(Breaks::State().BreakRunning);
    // The playout system opens the day four seconds into the break: it plays whole first.
    engine->OpenDay(kDec7);
    EXPECT_EQ(Cued(), (Cue{kDec7, 36000}));
    TicksFrom(kDec7, 36005, 36100);
    EXPECT_EQ(Played(), (std::vector<int32_t>{3, 4, 5}));
    EXPECT_EQ(sender.vantor.back(), "AD_BREAK_COMPLETED");
    // Then the day's first break not done from the start on.
    EXPECT_EQ(Cued(), (Cue{kDec7, 37800}));
    EXPECT_EQ(ErrorFileText(), "");
}
