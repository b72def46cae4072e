// The record of breaks done as a station's days leave it: each line names its log day (a year
// on, a log name without a year is another day's), a cut line costs that line alone, a moved
// break is known by its adverts while repeated spots each play, a re-sent log keeps the cue it
// was given, and breaks and adverts lost while the program was down each get one line.
#include "ClockCueFixture.h"
#include "support/WaveTestSupport.h"

#include "breaks/BreaksDone.h"
#include "core/KeptLines.h"
#include "platform/Clock.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

using namespace BreaksTest;

namespace {

constexpr double At(int hours, int minutes, int seconds = 0) {
    return hours * 3600.0 + minutes * 60.0 + seconds;
}

std::string ClockText(double seconds) {
    return GeneralFunctions::FormatDuration(seconds, 2);
}

using PlayedCarts = std::vector<int32_t>;

class BreaksRecord : public ClockCue {
protected:
    std::string Record(int32_t day) const {
        return TestSupport::WrittenBytes(BreaksDone::DoneFile(1, day));
    }
    size_t ErrorLines(const std::string& part) const {
        return TestSupport::Occurrences(ErrorFileText(), part);
    }
    // The day's 10:00 break plays; at 10:02 the log is sent again; what the day then plays up
    // to 10:20.
    PlayedCarts PlayThenResend(int32_t day, const std::string& log, const std::string& resent) {
        Deliver(day, log);
        StartAt(day, At(9, 59));
        TicksFrom(day, At(10, 0), At(10, 0, 40));
        const size_t before = Played().size();
        Platform::Clock::SetNow(day, At(10, 2));
        TakeRedelivery(day, resent);
        TicksFrom(day, At(10, 2), At(10, 20));
        const PlayedCarts all = Played();
        return PlayedCarts(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    }
};

} // namespace

TEST_F(BreaksRecord, EachLineNamesItsLogDayAndACutLineCostsItAlone) {
    // Log names without a year: a year on, the day's files have the same names.
    dateFormat = "MMDD";
    Split().DateFormat = dateFormat;
    const int32_t yearBefore = kDec7 - 365;
    ASSERT_EQ(BreaksDone::DoneFile(1, yearBefore), BreaksDone::DoneFile(1, kDec7));
    Deliver(yearBefore, Log({{"10:00:00", 1}, {"10:15:00", 2}}));
    StartAt(yearBefore, At(9, 59));
    TicksFrom(yearBefore, At(10, 0), At(10, 0, 40));
    ASSERT_EQ(Played(), PlayedCarts{1});
    ASSERT_NE(Record(kDec7).find("07/12/2025 10:00:00\tplayed\t"), std::string::npos);

    Redeliver(kDec7, Log({{"10:00:00", 3}, {"10:15:00", 4}, {"10:30:00", 5}, {"10:45:00", 6}}));
    StartAt(kDec7, At(9, 59));
    EXPECT_EQ(Cued(), (Cue{kDec7, At(10, 0)}));
    TicksFrom(kDec7, At(10, 0), At(10, 0, 40));
    EXPECT_EQ(Played(), (PlayedCarts{1, 3}));

    // Lines the earlier version wrote, without their day, are the day's they were written on or
    // the day either side: 10:15, written the evening before, is done; 10:30, a year old, and
    // 10:45, two days old, are not; none is told as cut short.
    TestSupport::AppendBytes(BreaksDone::DoneFile(1, kDec7),
                             "10:15:00\tplayed\t06/12/2026 23:15:02\t4\t10:15:00-4\r\n"
                             "10:30:00\tplayed\t07/12/2025 10:30:02\t5\t10:30:00-5\r\n"
                             "10:45:00\tplayed\t05/12/2026 10:45:02\t6\t10:45:00-6\r\n");
    StartAt(kDec7, At(10, 14));
    EXPECT_EQ(Cued(), (Cue{kDec7, At(10, 30)}));
    EXPECT_EQ(ErrorLines("[Code:ADC2]"), 0u) << ErrorFileText();

    // A power cut left 10:30's line cut: that line alone is lost, and the next starts a line
    // of its own.
    TestSupport::AppendBytes(BreaksDone::DoneFile(1, kDec7), "07/12/2026 10:30:0");
    StartAt(kDec7, At(10, 29));
    EXPECT_EQ(Cued(), (Cue{kDec7, At(10, 30)}));
    TicksFrom(kDec7, At(10, 30), At(10, 30, 40));
    EXPECT_NE(Record(kDec7).find("07/12/2026 10:30:0\r\n07/12/2026 "), std::string::npos)
        << Record(kDec7);
    EXPECT_NE(Record(kDec7).find("\n07/12/2026 10:30:00\tplayed\t"), std::string::npos)
        << Record(kDec7);
    StartAt(kDec7, At(10, 31));
    EXPECT_EQ(Cued(), (Cue{kDec7, At(10, 45)}));
    EXPECT_EQ(Played(), (PlayedCarts{1, 3, 5}));

    // A line naming a day no calendar has is no day's: "31/11" is not the 1st of December.
    const int32_t dec1 = kDec7 - 6;
    Deliver(dec1, Log({{"10:00:00", 7}, {"10:15:00", 8}}));
    TestSupport::WriteBytes(
        BreaksDone::DoneFile(1, dec1),
        "31/11/2026 10:00:00\tplayed\t30/11/2026 10:00:02\t7\t10:00:00-7\t.\r\n");
    StartAt(dec1, At(9, 59));
    EXPECT_EQ(Cued(), (Cue{dec1, At(10, 0)}));
}

TEST_F(BreaksRecord, ABreakLineCutShortOfItsLastAdvertCostsThatLineAlone) {
    // The power is cut as the break starts, its line after the start's, its first advert's
    // line after it; the cut leaves the break's line short of its last advert, or of the end of
    // its last reference, each still a line of the record's form.
    const std::string last = "\t3\tA3";
    for (const int32_t day : {kDec7, kDec7 + 1}) {
        const size_t kept = day == kDec7 ? 0 : last.size() - 1;
        Deliver(day, LogOf({{"10:00:00", {{1, "A1"}, {2, "A2"}, {3, "A3"}}},
                            {"10:15:00", {{4, "B1"}}}}));
        StartAt(day, At(9, 59, 50));
        TicksFrom(day, At(10, 0), At(10, 0, 1));
        const std::string record = Record(day);
        ASSERT_LT(record.find(last), record.find("\r\n", record.find("\tplayed\t"))) << record;
        ASSERT_NE(record.find("\tplayed\t"), std::string::npos) << record;
        std::filesystem::resize_file(BreaksDone::DoneFile(1, day), record.find(last) + kept);
        // The break is not known as started: nothing is told lost, and it plays whole.
        StartAt(day, At(10, 0, 30));
        EXPECT_EQ(ErrorLines("[Code:ADC2]"), 0u) << ErrorFileText();
        EXPECT_EQ(Cued(), (Cue{day, At(10, 0)}));
        const size_t before = Played().size();
        TicksFrom(day, At(10, 0, 30), At(10, 2));
        const PlayedCarts all = Played();
        EXPECT_EQ(PlayedCarts(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()),
                  (PlayedCarts{1, 2, 3}));
    }
}

TEST_F(BreaksRecord, RepeatedSpotsEachPlayAndAMovedBreakIsKnownByItsAdverts) {
    // A sponsor's tag twice in ten minutes, references and all: both play.
    Deliver(kDec7, LogOf({{"10:00:00", {{1, "S1"}}}, {"10:10:00", {{1, "S1"}}}}));
    StartAt(kDec7, At(9, 59));
    TicksFrom(kDec7, At(10, 0), At(10, 10, 40));
    EXPECT_EQ(Played(), (PlayedCarts{1, 1}));

    // Moved by a log without references: known by its carts.
    EXPECT_EQ(PlayThenResend(kDec7 + 1, LogOf({{"10:00:00", {{3, ""}, {4, ""}}}}),
                             LogOf({{"10:05:00", {{3, ""}, {4, ""}}}})),
              PlayedCarts{});
    // New references after a re-export: other adverts, played.
    EXPECT_EQ(PlayThenResend(kDec7 + 2, LogOf({{"10:00:00", {{6, "X1"}}}}),
                             LogOf({{"10:05:00", {{6, "Y1"}}}})),
              PlayedCarts{6});
    // A quarter of an hour on is another break; a second less is the moved one.
    EXPECT_EQ(PlayThenResend(kDec7 + 3, LogOf({{"10:00:00", {{7, "E1"}}}}),
                             LogOf({{"10:15:00", {{7, "E1"}}}})),
              PlayedCarts{7});
    EXPECT_EQ(PlayThenResend(kDec7 + 4, LogOf({{"10:00:00", {{7, "E1"}}}}),
                             LogOf({{"10:14:59", {{7, "E1"}}}})),
              PlayedCarts{});
    // Only the nearest of two is the moved break: the other is a repeat, and plays.
    EXPECT_EQ(PlayThenResend(kDec7 + 5, LogOf({{"10:00:00", {{8, "N1"}}}}),
                             LogOf({{"10:05:00", {{8, "N1"}}}, {"10:10:00", {{8, "N1"}}}})),
              PlayedCarts{8});
    EXPECT_NE(Record(kDec7 + 5).find("12/12/2026 10:10:00\tplayed\t"), std::string::npos)
        << Record(kDec7 + 5);
    // A done break still in the log moved nothing: the same spots later play.
    EXPECT_EQ(PlayThenResend(kDec7 + 6, LogOf({{"10:00:00", {{9, "K1"}}}}),
                             LogOf({{"10:00:00", {{9, "K1"}}}, {"10:05:00", {{9, "K1"}}}})),
              PlayedCarts{9});
    // Of two equally near, the earlier is the moved break; the later plays.
    EXPECT_EQ(PlayThenResend(kDec7 + 7, LogOf({{"10:00:00", {{5, "T1"}}}}),
                             LogOf({{"09:55:00", {{5, "T1"}}}, {"10:05:00", {{5, "T1"}}}})),
              PlayedCarts{5});
    // A log without references finds a done break that had them by its carts.
    EXPECT_EQ(PlayThenResend(kDec7 + 8, LogOf({{"10:00:00", {{2, "W1"}}}}),
                             LogOf({{"10:05:00", {{2, ""}}}})),
              PlayedCarts{});
}

TEST_F(BreaksRecord, AReSentLogKeepsACueGivenByNameAndTheClockCuesByItsTimes) {
    General().AutoPlayAdBreaks = 0;
    Deliver(kDec7, Log({{"10:00:00", 1}, {"10:15:00", 2}, {"10:30:00", 3, "R3"}, {"10:45:00", 4}}));
    StartAt(kDec7, At(9, 59));
    Platform::Clock::SetNow(kDec7, At(10, 0));
    engine->PlayBreak(false);
    players.Run(31);
    ASSERT_EQ(Cued(), (Cue{kDec7, At(10, 15)}));
    // A break added before the one the clock cued is the next to play.
    Platform::Clock::SetNow(kDec7, At(10, 5));
    TakeRedelivery(kDec7, Log({{"10:00:00", 1},
                               {"10:10:00", 7},
                               {"10:15:00", 2},
                               {"10:30:00", 3, "R3"},
                               {"10:45:00", 4}}));
    EXPECT_EQ(Cued(), (Cue{kDec7, At(10, 10)}));

    // The playout system drops both; then the log is sent again with a break more: its cue
    // stands, and the network hears it again.
    engine->SetCurrentAdBreakTime(kDec7, At(10, 30), false, false);
    sender.sent.clear();
    TakeRedelivery(kDec7, Log({{"10:00:00", 1},
                               {"10:10:00", 7},
                               {"10:15:00", 2},
                               {"10:30:00", 3, "R3"},
                               {"10:45:00", 4},
                               {"11:00:00", 5}}));
    EXPECT_EQ(Cued(), (Cue{kDec7, At(10, 30)}));
    EXPECT_EQ(sender.sent, std::vector<std::string>{"AD_CUE 46363 37800 CUED"});
    // Moved by the next delivery: cued where it went, and played there.
    TakeRedelivery(kDec7, Log({{"10:00:00", 1},
                               {"10:10:00", 7},
                               {"10:15:00", 2},
                               {"10:33:00", 3, "R3"},
                               {"10:45:00", 4},
                               {"11:00:00", 5}}));
    EXPECT_EQ(Cued(), (Cue{kDec7, At(10, 33)}));
    Platform::Clock::SetNow(kDec7, At(10, 33));
    engine->PlayBreak(false);
    players.Run(31);
    EXPECT_EQ(Played(), (PlayedCarts{1, 3}));
    // Named once it is done, then the log sent again with a change: the clock cues.
    engine->SetCurrentAdBreakTime(kDec7, At(10, 33), false, false);
    TakeRedelivery(kDec7, Log({{"10:00:00", 1},
                               {"10:10:00", 7},
                               {"10:15:00", 2},
                               {"10:33:00", 3, "R3"},
                               {"10:45:00", 4},
                               {"11:00:00", 5, "R5"}}));
    EXPECT_EQ(Cued(), (Cue{kDec7, At(10, 45)}));
    // Named again, then gone from the log: the clock cues.
    engine->SetCurrentAdBreakTime(kDec7, At(11, 0), false, false);
    TakeRedelivery(kDec7, Log({{"10:00:00", 1},
                               {"10:10:00", 7},
                               {"10:15:00", 2},
                               {"10:33:00", 3, "R3"},
                               {"10:45:00", 4},
                               {"11:15:00", 6}}));
    EXPECT_EQ(Cued(), (Cue{kDec7, At(10, 45)}));

    // The playout system opens the day: its first break not done, one it dropped.
    engine->OpenDay(kDec7);
    EXPECT_EQ(Cued(), (Cue{kDec7, At(10, 10)}));
    // A day without a log changes nothing: the next delivery is still the day's.
    engine->OpenDay(kDec7 + 5);
    EXPECT_EQ(Cued(), (Cue{kDec7, At(10, 10)}));
    const std::string last = Log({{"10:10:00", 7}, {"11:02:00", 5}, {"11:15:00", 6}});
    TakeRedelivery(kDec7, last);
    EXPECT_EQ(TestSupport::ReadBytes(DestLog(kDec7)), last);
    EXPECT_EQ(Split().LoadedLogDate, kDec7);
    EXPECT_EQ(Cued().first, kDec7);

    // The hourly reload leaves a break named by the playout system cued.
    General().LogLoadingMode = 2;
    General().LogLoadHourlyInterval = 300;
    engine->SetCurrentAdBreakTime(kDec7, At(11, 15), false, false);
    TicksFrom(kDec7, At(11, 4, 58), At(11, 5, 3));
    EXPECT_EQ(engine->LastReloadHour(), 11);
    EXPECT_EQ(Cued(), (Cue{kDec7, At(11, 15)}));
}

TEST_F(BreaksRecord, BreaksAndAdvertsLostWhileDownGetOneLineEach) {
    // The 10:00:10 break falls due while the 10:00 one plays; the 10:00 one has its first cart
    // twice.
    Deliver(kDec7, LogOf({{"10:00:00", {{1, "A1"}, {2, "A2"}, {1, "A1"}}},
                          {"10:00:10", {{9, "Z1"}}},
                          {"10:15:00", {{4, "B1"}}},
                          {"10:30:00", {{5, "C1"}}},
                          {"10:45:00", {{6, "D1"}, {7, "D2"}}},
                          {"11:00:00", {{9, "F1"}}},
                          {"11:15:00", {{8, "G1"}}},
                          {"23:55:00", {{8, "E1"}}}}));
    Deliver(kDec7 + 1, LogOf({{"00:00:00", {{1, "00:00:00-1"}}},
                              {"00:10:00", {{2, "00:10:00-2"}}},
                              {"00:30:00", {{3, "00:30:00-3"}}},
                              {"00:40:00", {{4, "H1"}, {5, "H2"}}},
                              {"00:50:00", {{6, "P1"}, {7, "P2"}, {8, "P3"}}}}));
    StartAt(kDec7, At(9, 59, 50));
    // Killed with the break's second advert on air: the first was reconciled.
    TicksFrom(kDec7, At(10, 0), At(10, 0, 40));
    ASSERT_EQ(Played(), (PlayedCarts{1, 2}));
    TestSupport::ToldProblems told;
    StartAt(kDec7, At(10, 40));
    // The advert on air says when it went on; the one not reached that it did not play.
    EXPECT_EQ(
        ErrorLines(
            "[Code:ADC2] Cart 2 (Cart, reference A2) of the 10:00:00 advert break of 07/12/2026 "
            "was cut short because the program stopped during the break: it went on "
            "air at 10:00:28 and aired for part of its 30.0 s\r\n"),
        1u)
        << ErrorFileText();
    // The first cart's line covers its first play alone.
    EXPECT_EQ(
        ErrorLines(
            "[Code:ADC2] Cart 1 (Cart, reference A1) of the 10:00:00 advert break of 07/12/2026 "
            "did not play because the program stopped during the break\r\n"),
        1u);
    EXPECT_EQ(ErrorLines("[Code:ADC2]"), 2u);
    EXPECT_EQ(ErrorLines("[Code:ADT3] Passed over 10:15:00 advert break of 07/12/2026 because "
                         "its time passed while the program was stopped"),
              1u);
    EXPECT_EQ(ErrorLines("[Code:ADT3] Passed over 10:30:00 advert break"), 1u);
    // Due while the program ran, within the late limit of its last record, and never played.
    EXPECT_EQ(ErrorLines("[Code:ADT3] Passed over 10:00:10 advert break"), 1u);
    EXPECT_EQ(ErrorLines("[Code:ADT3]"), 3u);
    EXPECT_EQ(ErrorLines("[Code:ADT1]"), 0u);
    EXPECT_EQ(Sent("AD_DUMP"), 0u);
    EXPECT_EQ(
        told.Count("2 adverts of breaks cut short when the program stopped did not play whole"),
        1u);
    EXPECT_EQ(told.Count("3 advert breaks were passed over"), 1u);
    EXPECT_EQ(Cued(), (Cue{kDec7, At(10, 45)}));
    EXPECT_EQ(Played(), (PlayedCarts{1, 2}));
    // Said once: the next start says nothing more.
    const std::string said = ErrorFileText();
    StartAt(kDec7, At(10, 41));
    EXPECT_EQ(ErrorFileText(), said);

    // A break stopped on purpose, then a crash: nothing of it was lost to the crash.
    TicksFrom(kDec7, At(10, 45), At(10, 45, 5));
    engine->DumpBreak(true);
    StartAt(kDec7, At(10, 46));
    EXPECT_EQ(ErrorLines("[Code:ADC2]"), 2u) << ErrorFileText();
    // A break the playout system dropped is not one passed while down.
    engine->SetCurrentAdBreakTime(kDec7, At(11, 15), false, false);
    TicksFrom(kDec7, At(11, 15), At(11, 15, 40));
    StartAt(kDec7, At(11, 16));
    EXPECT_EQ(ErrorLines("[Code:ADT3]"), 3u) << ErrorFileText();

    // Down from then until after midnight: each break of either day gets its line, in the
    // next day's error file.
    StartAt(kDec7 + 1, At(0, 20));
    EXPECT_EQ(ErrorLines("[Code:ADT3] Passed over 23:55:00 advert break of 07/12/2026"), 1u)
        << ErrorFileText();
    EXPECT_EQ(ErrorLines("[Code:ADT3] Passed over 00:00:00 advert break of 08/12/2026"), 1u);
    EXPECT_EQ(ErrorLines("[Code:ADT3] Passed over 00:10:00 advert break of 08/12/2026"), 1u);
    EXPECT_EQ(ErrorLines("[Code:ADT3]"), 3u);
    EXPECT_EQ(Cued(), (Cue{kDec7 + 1, At(0, 30)}));

    // A break none of whose adverts could play is done: a start in its late window passes it
    // over no second time.
    players.missing = {3};
    TicksFrom(kDec7 + 1, At(0, 30), At(0, 30, 2));
    ASSERT_EQ(ErrorLines("[Code:ADC1] Cart 3 "), 1u) << ErrorFileText();
    StartAt(kDec7 + 1, At(0, 32));
    TicksFrom(kDec7 + 1, At(0, 32), At(0, 32, 3));
    EXPECT_EQ(ErrorLines("[Code:ADC1]"), 1u) << ErrorFileText();

    // An advert ejected by hand as it starts did not play, though its break went on: a crash
    // in the break's next advert tells it lost.
    players.missing.clear();
    Platform::Clock::SetNow(kDec7 + 1, At(0, 40));
    engine->tmrLogReload_Timer();
    ASSERT_EQ(Played().back(), 4);
    players.EjectPlayer(players.plays.back().first);
    TicksFrom(kDec7 + 1, At(0, 40), At(0, 40, 10));
    ASSERT_EQ(Played().back(), 5);
    StartAt(kDec7 + 1, At(0, 41));
    EXPECT_EQ(ErrorLines("[Code:ADC2] Cart 4 (Cart, reference H1) of the 00:40:00 advert break"),
              1u)
        << ErrorFileText();
    // An advert passed over is dealt with: a crash later in its break does not tell it again.
    players.missing = {7};
    TicksFrom(kDec7 + 1, At(0, 49, 59), At(0, 50, 40));
    ASSERT_EQ(Played().back(), 8);
    StartAt(kDec7 + 1, At(0, 51));
    EXPECT_EQ(ErrorLines("[Code:ADC1] Cart 7 "), 1u) << ErrorFileText();
    EXPECT_EQ(ErrorLines("[Code:ADC2] Cart 7 "), 0u) << ErrorFileText();
    EXPECT_EQ(ErrorLines("[Code:ADC2] Cart 8 (Cart, reference P3) of the 00:50:00 advert break"),
              1u);
}

TEST_F(BreaksRecord, AnEarlierDaysLogSentAgainAfterMidnightIsNeverCued) {
    Deliver(kDec7, Log({{"23:00:00", 1}}));
    StartAt(kDec7, At(22, 59, 50));
    TicksFrom(kDec7, At(23, 0), At(23, 0, 40));
    ASSERT_EQ(Played(), PlayedCarts{1});
    // The day's log has not come; yesterday's comes again with a break more.
    Platform::Clock::SetNow(kDec7 + 1, At(0, 10));
    TakeRedelivery(kDec7, Log({{"23:00:00", 1}, {"23:45:00", 2}}));
    EXPECT_EQ(TestSupport::ReadBytes(DestLog(kDec7)), Log({{"23:00:00", 1}, {"23:45:00", 2}}));
    EXPECT_LT(Cued().second, 0.0f);
    TicksFrom(kDec7 + 1, At(0, 10), At(0, 10, 5));
    EXPECT_EQ(Played(), PlayedCarts{1});
    EXPECT_EQ(Sent("AD_DUMP"), 0u);
}

TEST_F(BreaksRecord, ALineThatCannotBePlayedIsPassedOverAtItsTurnAndNeverToldCutShort) {
    // Cart 77 is not in the audiowall; cart 66 is, with no length.
    carts[66] = BreakCarts::CartTiming{0.0f, 0.0f, 30.0f};
    Deliver(kDec7, LogOf({{"10:00:00", {{1, "A1"}, {77, "A2"}, {66, "A3"}, {2, "A4"}}},
                          {"10:15:00", {{3, "B1"}, {78, "B2"}, {4, "B3"}}},
                          {"10:30:00", {{79, "C0"}, {5, "C1"}}}}));
    StartAt(kDec7, At(9, 59, 50));
    EXPECT_EQ(engine->Break().AdvertCount, 4);
    EXPECT_FLOAT_EQ(engine->GetFileBreakLength(kDec7, At(10, 0)), 28 + 28);
    TicksFrom(kDec7, At(10, 0), At(10, 1));
    EXPECT_EQ(Played(), (PlayedCarts{1, 2}));
    // One line each, as the advert before them ends.
    EXPECT_EQ(
        ErrorLines(
            "10:00:28 [Code:ADC1] Cart 77 (Cart, reference A2) passed over in the 10:00:00 advert "
            "break of 07/12/2026 because its cart is not in the audiowall\r\n"),
        1u)
        << ErrorFileText();
    EXPECT_EQ(
        ErrorLines(
            "10:00:28 [Code:ADC1] Cart 66 (Cart, reference A3) passed over in the 10:00:00 advert "
            "break of 07/12/2026 because its cart has no length in the audiowall\r\n"),
        1u);
    EXPECT_EQ(ErrorLines("[Code:ADC1]"), 2u);
    StartAt(kDec7, At(10, 5));
    EXPECT_EQ(ErrorLines("[Code:ADC2]"), 0u) << ErrorFileText();

    // Cut by a crash before its turn: not cut short, and its pass-over said at the next start.
    TestSupport::ToldProblems told;
    TicksFrom(kDec7, At(10, 15), At(10, 15, 10));
    ASSERT_EQ(Played().back(), 3);
    StartAt(kDec7, At(10, 16));
    EXPECT_EQ(ErrorLines("[Code:ADC2] Cart 4 (Cart, reference B3) of the 10:15:00 advert break"),
              1u)
        << ErrorFileText();
    EXPECT_EQ(ErrorLines("[Code:ADC2] Cart 78 "), 0u);
    EXPECT_EQ(ErrorLines("[Code:ADC1] Cart 78 (Cart, reference B2) passed over in the 10:15:00 "
                         "advert break of 07/12/2026 "
                         "because its cart is not in the audiowall"),
              1u);
    EXPECT_EQ(told.Count("2 adverts of breaks cut short"), 1u);
    const std::string said = ErrorFileText();
    StartAt(kDec7, At(10, 17));
    EXPECT_EQ(ErrorFileText(), said);

    // First in its break: passed over as the break starts, the next advert cued in its place.
    StartAt(kDec7, At(10, 29, 50));
    TicksFrom(kDec7, At(10, 29, 50), At(10, 30, 40));
    const PlayedCarts played = Played();
    EXPECT_EQ(played.back(), 5);
    EXPECT_EQ(std::count(played.begin(), played.end(), 79), 0);
    EXPECT_EQ(ErrorLines("10:30:00 [Code:ADC1] Cart 79 (Cart, reference C0) passed over"), 1u)
        << ErrorFileText();
}

TEST_F(BreaksRecord, AnAdvertCutShortByAStopGetsOneLineSayingHowMuchAiredWhateverTheStop) {
    Deliver(kDec7, LogOf({{"10:00:00", {{1, "A1"}, {2, "A2"}, {3, "A3"}}},
                          {"10:15:00", {{4, "B1"}, {5, "B2"}}}}));
    MainSettings::Settings().LoggingAllowed = true;
    const std::string rec = ZEL_Specific::ReconcileFile(1);
    // Closed a second into the second advert, the first in its tail past its segue point: the
    // first aired whole and is reconciled; the second gets its line as the program closes.
    StartAt(kDec7, At(9, 59, 50));
    TicksFrom(kDec7, At(10, 0), At(10, 0, 28));
    TestSupport::ToldProblems told;
    engine->StopPlayout();
    for (int16_t p = 1; p <= players.count; ++p)
        players.EjectPlayer(p);
    const std::string cut =
        "[Code:ADC2] Cart 2 (Cart, reference A2) of the 10:00:00 advert break of 07/12/2026 "
        "was cut short because the program stopped during the break: it went "
        "on air at 10:00:28 and aired for 1.0 s of its 30.0 s";
    EXPECT_EQ(ErrorLines(cut + "\r\n"), 1u) << ErrorFileText();
    EXPECT_EQ(told.Count(cut), 1u);
    EXPECT_EQ(TestSupport::Occurrences(TestSupport::WrittenBytes(rec), "|A1\r\n"), 1u);
    EXPECT_EQ(TestSupport::Occurrences(TestSupport::WrittenBytes(rec), "|A2\r\n"), 0u);
    // The next start tells the advert not reached, and the cut one no more.
    StartAt(kDec7, At(10, 5));
    EXPECT_EQ(ErrorLines("[Code:ADC2] Cart 2 "), 1u) << ErrorFileText();
    EXPECT_EQ(ErrorLines("[Code:ADC2] Cart 3 (Cart, reference A3) of the 10:00:00 advert break of "
                         "07/12/2026 did "
                         "not play because the program stopped during the break"),
              1u);
    EXPECT_EQ(told.Count("1 adverts of breaks cut short"), 1u);

    // Killed in the same place: the same line, of how long it is known to have aired.
    TicksFrom(kDec7, At(10, 15), At(10, 15, 28));
    StartAt(kDec7, At(10, 20));
    EXPECT_EQ(
        ErrorLines(
            "[Code:ADC2] Cart 5 (Cart, reference B2) of the 10:15:00 advert break of 07/12/2026 "
            "was cut short because the program stopped during the break: it went on "
            "air at 10:15:28 and aired for part of its 30.0 s\r\n"),
        1u)
        << ErrorFileText();
    EXPECT_EQ(TestSupport::Occurrences(TestSupport::WrittenBytes(rec), "|B2\r\n"), 0u);
}

TEST_F(BreaksRecord, AStartOnAClockAheadPassesNoBreakForGoodAndTheTrueClockPlaysEachOnItsSecond) {
    std::vector<Spots> log;
    for (int minute = 0; minute <= 10; ++minute)
        log.push_back({"10:" + std::string(minute < 10 ? "0" : "") + std::to_string(minute) + ":00",
                       {{1 + minute % 9, "M" + std::to_string(minute)}}});
    Deliver(kDec7, LogOf(log));
    StartAt(kDec7, At(9, 59, 50));
    TicksFrom(kDec7, At(10, 0), At(10, 0, 40));
    ASSERT_EQ(Played(), PlayedCarts{1});
    // Started on a clock ten minutes ahead, then again later with a wider late limit, then on
    // the true clock: the breaks those clocks said passed while the program was stopped are each
    // told once, and play on their second.
    StartAt(kDec7, At(10, 10, 45));
    EXPECT_EQ(ErrorLines("[Code:ADT3]"), 5u) << ErrorFileText();
    General().DropLateAdBreaks = 10;
    StartAt(kDec7, At(10, 20));
    General().DropLateAdBreaks = 5;
    for (int minute = 1; minute <= 10; ++minute)
        EXPECT_EQ(ErrorLines("[Code:ADT3] Passed over " + ClockText(At(10, minute))), 1u)
            << ErrorFileText();
    EXPECT_EQ(ErrorLines("[Code:ADT3]"), 10u);
    TestSupport::ToldProblems told;
    StartAt(kDec7, At(10, 0, 50));
    EXPECT_EQ(Cued(), (Cue{kDec7, At(10, 1)}));
    TicksFrom(kDec7, At(10, 0, 50), At(10, 6, 40));
    EXPECT_EQ(Played(), (PlayedCarts{1, 2, 3, 4, 5, 6, 7}));
    for (int minute = 1; minute <= 6; ++minute) {
        const std::string time = ClockText(At(10, minute)), at = "07/12/2026 " + time;
        EXPECT_NE(Record(kDec7).find(at + "\tplayed\t" + at + "\t"), std::string::npos)
            << Record(kDec7);
        const std::string said = "[Code:ADT5] Played " + time +
                                 " advert break of 07/12/2026 after all: it was told passed over "
                                 "while the program was stopped by a start on a clock that was "
                                 "ahead";
        EXPECT_EQ(ErrorLines(at + " " + said), 1u) << ErrorFileText();
        EXPECT_EQ(told.Count(said), 1u);
    }
    EXPECT_EQ(ErrorLines("[Code:ADT5]"), 6u);
    EXPECT_EQ(ErrorLines("[Code:ADT3]"), 10u);
    EXPECT_EQ(ErrorLines("[Code:ADT1]"), 0u);
}

TEST_F(BreaksRecord, BreaksMissedWhileStoppedWithinTheLateLimitNeverMakeTheDueOneLate) {
    // Breaks of one advert, 28 s to its segue, a minute apart.
    Deliver(kDec7, Log({{"10:00:00", 1},
                        {"10:01:00", 2},
                        {"10:02:00", 3},
                        {"10:03:00", 4},
                        {"10:04:00", 5},
                        {"10:10:00", 6}}));
    StartAt(kDec7, At(9, 59, 50));
    TicksFrom(kDec7, At(10, 0), At(10, 0, 40));
    // Down for two minutes and a half: the breaks whose second went play late only where they
    // end before the next break's second. 10:01 and 10:02 would run into the break after them:
    // each is passed over with its line, said once; 10:03 plays late with its line, and 10:04
    // starts on its second.
    TestSupport::ToldProblems told;
    StartAt(kDec7, At(10, 3, 20));
    EXPECT_EQ(ErrorLines("[Code:ADT4] Playing 10:03:00 advert break of 07/12/2026 late because "
                         "its time passed while the program was stopped"),
              1u)
        << ErrorFileText();
    EXPECT_EQ(ErrorLines("[Code:ADT4]"), 1u);
    EXPECT_EQ(told.Count("1 advert breaks whose time passed while the program was stopped are "
                         "played late"),
              1u);
    TicksFrom(kDec7, At(10, 3, 21), At(10, 3, 59));
    for (const char* time : {"10:01:00", "10:02:00"})
        EXPECT_EQ(ErrorLines(std::string("[Code:ADT6] Passed over ") + time +
                             " advert break of 07/12/2026 because, played this late, it would not "
                             "end before the next break's time"),
                  1u)
            << ErrorFileText();
    EXPECT_EQ(ErrorLines("[Code:ADT6]"), 2u);
    EXPECT_EQ(ErrorLines("[Code:ADT3]"), 0u);
    EXPECT_EQ(told.Count("2 late advert breaks were passed over so that the next break starts on "
                         "its time"),
              1u);
    EXPECT_EQ(Played(), (PlayedCarts{1, 4}));
    TicksFrom(kDec7, At(10, 4), At(10, 4));
    EXPECT_EQ(Played(), (PlayedCarts{1, 4, 5})) << "10:04 starts on its second";
    TicksFrom(kDec7, At(10, 4, 1), At(10, 10));
    EXPECT_EQ(Played(), (PlayedCarts{1, 4, 5, 6}));
    EXPECT_EQ(Sent("AD_PLAY"), 4u);
    EXPECT_EQ(Sent("AD_DUMP"), 2u);
}

// A record of breaks done that cannot be read (a failing disk) at a start: the breaks that could
// have been done before it are taken as done, so that none plays twice, and so are those its
// lines still kept say were done, whatever the file does; the later ones play on their second;
// that is told once, and the record is read again once it can be.
TEST_F(BreaksRecord, AnUnreadableRecordLeavesOnlyTheBreaksBeforeTheStartInDoubt) {
    Deliver(
        kDec7,
        LogOf({{"10:00:00", {{1, "A1"}}}, {"10:02:00", {{2, "B1"}}}, {"10:04:00", {{3, "C1"}}}}));
    const std::string record = BreaksDone::DoneFile(1, kDec7);
    std::filesystem::create_directories(record); // a read fails, and so does a write
    // The 10:02 break played ahead of its time, its line still kept when the program started.
    KeptLines::Append(record, "07/12/2026 10:02:00\tplayed\t07/12/2026 09:58:00\t2\tB1\t.");
    TestSupport::ToldProblems told;
    StartAt(kDec7, At(10, 0, 30)); // the 10:00 break would play late
    TicksFrom(kDec7, At(10, 0, 30), At(10, 5));
    EXPECT_EQ(Played(), PlayedCarts{3});
    const std::string doubt = "The record of breaks done " + record +
                              " cannot be read (Is a directory): the day's breaks before "
                              "07/12/2026 10:00:30 count as done, later breaks play";
    EXPECT_EQ(told.Count(doubt), 1u) << told.Count("The record of breaks done");
    std::filesystem::remove(record);
    EXPECT_TRUE(TestSupport::PumpUntil(
        [&] { return told.Count("is read: every break is known again") == 1; }, 30000));
}

// The day's last break runs past midnight while the next day's record cannot be read: that
// record was asked for before the day began, so nothing waits for it at the first look, and
// the next day's first break, due while the last one played, is in no doubt and plays late.
TEST_F(BreaksRecord, TheNextDaysRecordIsReadAheadSoItsFirstBreakIsNeverInDoubt) {
    Deliver(kDec7, Log({{"23:59:50", 1}}));
    Deliver(kDec7 + 1, Log({{"00:00:05", 2}, {"00:10:00", 3}}));
    const std::string next = BreaksDone::DoneFile(1, kDec7 + 1);
    std::filesystem::create_directories(next); // a read fails
    TestSupport::ToldProblems told;
    StartAt(kDec7, At(23, 59, 40));
    TicksFrom(kDec7, At(23, 59, 40), At(23, 59, 59));
    EXPECT_EQ(told.Count("The record of breaks done " + next +
                         " cannot be read (Is a directory): it is read again"),
              1u);
    ASSERT_EQ(Played(), PlayedCarts{1});
    TicksFrom(kDec7 + 1, 0, At(0, 1));
    EXPECT_EQ(Played(), (PlayedCarts{1, 2}));
    EXPECT_EQ(told.Count("count as done"), 0u);
    EXPECT_EQ(ErrorLines("[Code:ADT3]"), 0u) << ErrorFileText();
    std::filesystem::remove(next);
}

TEST_F(BreaksRecord, AnAdvertWhoseAudioCannotBeReadEndsThereWithOneLineAndTheBreakGoesOn) {
    // The second advert's read fails five seconds in; the last's data gives no audio at all.
    Deliver(kDec7, LogOf({{"10:00:00", {{1, "A1"}, {2, "A2"}, {3, "A3"}, {4, "A4"}}}}));
    MainSettings::Settings().LoggingAllowed = true;
    const std::string rec = ZEL_Specific::ReconcileFile(1);
    players.readFailsAt[2] = 5.0f;
    players.givesNothing.insert(4);
    TestSupport::ToldProblems told;
    StartAt(kDec7, At(9, 59, 50));
    TicksFrom(kDec7, At(10, 0), At(10, 1, 40));
    const PlayedCarts played = Played();
    EXPECT_EQ(std::count(played.begin(), played.end(), 3), 1) << "the break went on";
    const std::string cut =
        "[Code:ADC2] Cart 2 (Cart, reference A2) of the 10:00:00 advert break of 07/12/2026 "
        "was cut short because its audio could not be read: it went on air at "
        "10:00:28 and aired for 5.0 s of its 30.0 s";
    EXPECT_EQ(ErrorLines(cut + "\r\n"), 1u) << ErrorFileText();
    EXPECT_EQ(told.Count(cut), 1u);
    // Its .REC line says what aired: five seconds of it.
    const std::string recText = TestSupport::WrittenBytes(rec);
    EXPECT_EQ(TestSupport::Occurrences(recText, "|A1\r\n"), 1u) << recText;
    EXPECT_EQ(TestSupport::Occurrences(recText, "|   5|A2\r\n"), 1u) << recText;
    EXPECT_EQ(TestSupport::Occurrences(recText, "|A3\r\n"), 1u);
    // None of the last aired: no .REC line, its pass-over line, and a restart tells nothing more.
    EXPECT_EQ(TestSupport::Occurrences(recText, "|A4\r\n"), 0u);
    EXPECT_EQ(ErrorLines("[Code:ADC1] Cart 4 (Cart, reference A4) passed over in the 10:00:00 "
                         "advert break of 07/12/2026 because its audio file /wall/VNT4.WAV does "
                         "not decode\r\n"),
              1u)
        << ErrorFileText();
    const std::string said = ErrorFileText();
    StartAt(kDec7, At(10, 5));
    EXPECT_EQ(ErrorFileText(), said);
}

TEST_F(BreaksRecord, ABreakLoadedWhileTheAudiowallIsUnreadableKeepsItsAdvertsEachPassedOver) {
    Deliver(kDec7, LogOf({{"10:00:00", {{1, "A1"}, {2, "A2"}, {3, "A3"}}},
                          {"10:15:00", {{4, "B1"}, {5, "B2"}}}}));
    unreadable = {1, 2, 3};
    StartAt(kDec7, At(9, 59, 50));
    ASSERT_EQ(engine->Break().AdvertCount, 3) << "its adverts are kept";
    // The list answers again for the first and the last advert before their turns; the next
    // break is loaded while it cannot be read for any of its adverts.
    unreadable = {2, 4, 5};
    TicksFrom(kDec7, At(10, 0), At(10, 1, 40));
    EXPECT_EQ(Played(), (PlayedCarts{1, 3}));
    EXPECT_EQ(
        ErrorLines(
            "10:00:28 [Code:ADC1] Cart 2 (Cart, reference A2) passed over in the 10:00:00 advert "
            "break of 07/12/2026 because the audiowall could not be read"),
        1u)
        << ErrorFileText();
    ASSERT_EQ(engine->Break().AdvertCount, 2);

    // Unreadable to its end: each advert passed over at its turn, the break's words as ever.
    TicksFrom(kDec7, At(10, 14, 50), At(10, 15, 30));
    EXPECT_EQ(
        ErrorLines(
            "10:15:00 [Code:ADC1] Cart 4 (Cart, reference B1) passed over in the 10:15:00 advert "
            "break of 07/12/2026 because the audiowall could not be read"),
        1u)
        << ErrorFileText();
    EXPECT_EQ(ErrorLines("10:15:00 [Code:ADC1] Cart 5 (Cart, reference B2) passed over"), 1u);
    EXPECT_EQ(Played(), (PlayedCarts{1, 3}));
    EXPECT_EQ(Sent("AD_PLAY"), 2u);
    EXPECT_EQ(std::count(sender.vantor.begin(), sender.vantor.end(), "AD_BREAK_COMPLETED"), 2);
}
