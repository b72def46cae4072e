// The break rules at their edges on the program as a process, on a clock of its own: a start on
// a clock ten minutes ahead passes no break for good, an advert whose file cannot be played is
// not counted in the near-end word, a log line of a cart not in the audiowall is passed over at its
// turn with one line, never told lost after a restart, and a corrected spot renamed over its file
// after its break was cued airs in its new version, as does a WAV written through a pipe.
#include "main_window/ProgramProcessRecordFixture.h"
#include "support/WavBuild.h"

#include <QElapsedTimer>

using namespace ProcessTests;

namespace {

// The day's log of the demo maker kept to the breaks from start on for seconds.
std::vector<LogBreak> KeepRun(const std::string& path, int start, int seconds) {
    const std::string text = KeptBreaks(TestSupport::ReadBytes(path), start, start + seconds);
    TestSupport::WriteBytes(path, text);
    return SplitBreaks(text);
}

std::string AudioFile(const std::string& station, int32_t cart) {
    char name[32];
    std::snprintf(name, sizeof name, "/audiowall/VNT%05d.WAV", cart);
    return station + name;
}

// Seconds of a tone as a WAV file.
std::string Tone(int seconds) {
    return WavFixtures::PcmWav(2, 44100, WavFixtures::Sine(2, 44100, 44100 * seconds, 440));
}

class BreakRulesProcess : public RecordProcess {
protected:
    // Waits for the playout system's near-end word and the break's end: the seconds the word
    // said, and the seconds from the one to the other; -1 for a word that did not come.
    std::pair<double, double> NearEndAndRest(LoopbackPeer& vantor, int breakTime) {
        const std::string word = "AD_BREAK_NEAREND ";
        const auto said = [&] { return vantor.Raw().find(word) != std::string::npos; };
        if (!WaitUntil(said, breakTime + 60)) return {-1.0, -1.0};
        QElapsedTimer rest;
        rest.start();
        if (!WaitUntil([&] { return CountLines(vantor, "AD_BREAK_COMPLETED") > 0; },
                       breakTime + 90))
            return {-1.0, -1.0};
        const double seconds = static_cast<double>(rest.elapsed()) / 1000.0;
        const size_t at = vantor.Raw().find(word) + word.size();
        return {std::atof(vantor.Raw().c_str() + at), seconds};
    }
};

} // namespace

TEST_F(BreakRulesProcess,
       AStartOnAClockTenMinutesAheadThenOnTheTrueClockPlaysEveryBreakOnItsSecond) {
    // Five breaks of one-second adverts half a minute apart from 30 s on, alone in the day's log.
    const QDate day = kTestDay;
    const QDateTime from(day, kMorning);
    clock.Set(from);
    ASSERT_TRUE(MakeDemoStation({{"VNTZEL_DEMO_BREAK_SECONDS", "30"},
                                 {"VNTZEL_DEMO_FIRST_BREAK_SECONDS", "30"},
                                 {"VNTZEL_DEMO_BREAKS", "5"}}));
    const std::vector<LogBreak> log =
        KeepRun(LogOf(day), from.time().msecsSinceStartOfDay() / 1000, 160);
    ASSERT_EQ(log.size(), 5u);
    LogsTakenEarlier(first);
    const std::string date = DayText(day);

    // The first break plays on the true clock; the program is closed.
    StartAt(from);
    ASSERT_NE(Ready(first), 0) << first.errors;
    ASSERT_TRUE(WaitUntil([&] { return Whole(log[0]); }, log[0].times.front() + 30))
        << Reconciliation() << Trace();
    ShutDown();

    // Started on a clock ten minutes ahead, it says the other four passed while it was stopped.
    // Its lines are written off the on-air thread: all are on disk once it has ended.
    StartAt(Now().addSecs(600));
    ASSERT_NE(Ready(first), 0) << first.errors;
    ShutDown();
    for (size_t b = 1; b < log.size(); ++b)
        EXPECT_EQ(TestSupport::Occurrences(ErrorText(), "[Code:ADT3] Passed over " +
                                                            ClockText(log[b].times.front()) +
                                                            " advert break of " + date),
                  1u)
            << ErrorText();

    // Its time service steps it back and it starts on the true clock: each of the four plays on
    // its second, the network told, and is said.
    StartAt(Now().addSecs(-600));
    const uint16_t port = Ready(first);
    ASSERT_NE(port, 0) << first.errors;
    ASSERT_LT(Seconds(), log[1].times.front()) << "started after the second break";
    LoopbackPeer slave;
    ASSERT_TRUE(slave.Connect(port));
    ASSERT_TRUE(WaitUntil([&] { return Whole(log.back()); }, log.back().times.front() + 30))
        << Reconciliation() << Trace();
    for (size_t b = 1; b < log.size(); ++b) {
        const int time = log[b].times.front();
        const BreakLines lines = LinesOf(Reconciliation(), log[b].reference);
        ASSERT_EQ(lines.times.size(), log[b].carts.size()) << Reconciliation();
        EXPECT_GE(lines.times.front(), time);
        EXPECT_LE(lines.times.front(), time + 1) << log[b].reference;
        EXPECT_EQ(TestSupport::Occurrences(ErrorText(), "[Code:ADT5] Played " + ClockText(time) +
                                                            " advert break of " + date +
                                                            " after all"),
                  1u)
            << ErrorText();
    }
    EXPECT_EQ(CountLines(slave, "AD_PLAY"), log.size() - 1) << slave.Raw();
    EXPECT_EQ(TestSupport::Occurrences(first.errors, "[Code:ADT5]"), log.size() - 1)
        << first.errors;
    EXPECT_EQ(TestSupport::Occurrences(ErrorText(), "[Code:ADT3]"), log.size() - 1);
    EXPECT_EQ(TestSupport::Occurrences(ErrorText(), "[Code:ADT1]"), 0u) << ErrorText();
    ShutDown();
}

TEST_F(BreakRulesProcess, AnAdvertWhoseFileCannotBePlayedIsNotCountedInTheNearEndWord) {
    // One break of three or four five-second adverts 40 s on: over ten seconds to their segue
    // points.
    const QDate day = kTestDay;
    const QDateTime from(day, kMorning);
    clock.Set(from);
    ASSERT_TRUE(MakeDemoStation({{"VNTZEL_DEMO_CART_SECONDS", "5"},
                                 {"VNTZEL_DEMO_BREAK_SECONDS", "60"},
                                 {"VNTZEL_DEMO_FIRST_BREAK_SECONDS", "40"},
                                 {"VNTZEL_DEMO_BREAKS", "1"}}));
    const std::vector<LogBreak> log =
        KeepRun(LogOf(day), from.time().msecsSinceStartOfDay() / 1000, 120);
    ASSERT_EQ(log.size(), 1u);
    const LogBreak& b = log[0];
    ASSERT_GE(b.carts.size(), 3u);
    LogsTakenEarlier(first);
    // The file of the advert before the last is there but cannot be played: the break has less
    // than ten seconds to play without it, and the word says so.
    const int32_t failing = b.carts[b.carts.size() - 2];
    TestSupport::WriteBytes(AudioFile(station, failing), "RIFF");

    StartAt(from);
    ASSERT_NE(Ready(first), 0) << first.errors;
    LoopbackPeer vantor;
    ASSERT_TRUE(LogOnAsPlayoutSystem(vantor));
    const auto [said, rest] = NearEndAndRest(vantor, b.times.front());
    ASSERT_GE(said, 0.0) << vantor.Raw() << Trace();
    EXPECT_LT(said, 10.0);
    EXPECT_NEAR(said, rest, 1.0) << vantor.Raw() << Trace();
    EXPECT_TRUE(
        WaitUntil([&] { return Reconciled(b) == b.carts.size() - 1; }, b.times.front() + 60))
        << Reconciliation();
    EXPECT_EQ(TestSupport::Occurrences(ErrorText(), "[Code:ADC1]"), 1u) << ErrorText();
    EXPECT_EQ(TestSupport::Occurrences(vantor.Raw(), "AD_BREAK_NEAREND"), 1u) << vantor.Raw();
    ShutDown();
}

TEST_F(BreakRulesProcess,
       ALogLineOfACartNotInTheAudiowallGetsOneLineAtItsTimeAndNoneAfterARestart) {
    // One break of one-second adverts 40 s on, cart 77 (not in the audiowall) its second line.
    const QDate day = kTestDay;
    const QDateTime from(day, kMorning);
    clock.Set(from);
    ASSERT_TRUE(MakeDemoStation({{"VNTZEL_DEMO_BREAK_SECONDS", "60"},
                                 {"VNTZEL_DEMO_FIRST_BREAK_SECONDS", "40"},
                                 {"VNTZEL_DEMO_BREAKS", "1"}}));
    const int start = from.time().msecsSinceStartOfDay() / 1000;
    const std::vector<LogBreak> kept = KeepRun(LogOf(day), start, 120);
    ASSERT_EQ(kept.size(), 1u);
    const LogBreak b = kept[0];
    std::string text = TestSupport::ReadBytes(LogOf(day));
    const std::string line = AdvertLog_FN::BuildLogLine(
        static_cast<float>(b.times.front()), "NE", 77, "Not In The Wall", b.reference, 30, false);
    text.insert(text.find("\r\n") + 2, line + "\r\n");
    TestSupport::WriteBytes(LogOf(day), text);
    ASSERT_EQ(SplitBreaks(text).front().carts.at(1), 77);
    LogsTakenEarlier(first);

    StartAt(from);
    ASSERT_NE(Ready(first), 0) << first.errors;
    LoopbackPeer vantor;
    ASSERT_TRUE(LogOnAsPlayoutSystem(vantor));
    const auto [said, rest] = NearEndAndRest(vantor, b.times.front());
    ASSERT_GE(said, 0.0) << vantor.Raw() << Trace();
    EXPECT_NEAR(said, rest, 1.0) << vantor.Raw();
    ASSERT_TRUE(WaitUntil([&] { return Whole(b); }, b.times.front() + 30)) << Reconciliation();
    // One line, as the advert before it ends; no reconciliation line, none of the others missing.
    const std::string passed = "[Code:ADC1] Cart 77 (Not In The Wall, reference " + b.reference +
                               ") passed over in the " + ClockText(b.times.front()) +
                               " advert break of " + DayText(kTestDay) +
                               " because its cart is not in the audiowall\r\n";
    EXPECT_EQ(TestSupport::Occurrences(ErrorText(), passed), 1u) << ErrorText();
    EXPECT_EQ(TestSupport::Occurrences(ErrorText(), "[Code:AD"), 1u) << ErrorText();
    const size_t at = ErrorText().find(passed);
    ASSERT_NE(at, std::string::npos);
    const int stamped = static_cast<int>(
        QTime::fromString(QString::fromStdString(ErrorText().substr(at - 9, 8)), "hh:mm:ss")
            .msecsSinceStartOfDay() /
        1000);
    EXPECT_GE(stamped, b.times.front());
    EXPECT_LE(stamped, b.times.front() + 2);
    EXPECT_EQ(LinesOf(Reconciliation(), b.reference).lines.size(), b.carts.size());
    EXPECT_NE(first.errors.find(passed.substr(0, passed.size() - 2)), std::string::npos)
        << first.errors;

    // Closed well after the break and started again: nothing of it is told lost.
    WaitFor(b.times.front() + 15);
    ShutDown();
    StartAgain();
    ASSERT_NE(Ready(first), 0) << first.errors;
    EXPECT_EQ(TestSupport::Occurrences(ErrorText(), "[Code:ADC2]"), 0u) << ErrorText();
    EXPECT_EQ(TestSupport::Occurrences(ErrorText(), passed), 1u) << ErrorText();
    ShutDown();
}

TEST_F(BreakRulesProcess,
       ACorrectedSpotRenamedOverItsFileAfterTheCueAirsInItsNewVersionAsAStreamedWav) {
    // One break of ten-second adverts a minute on, cued (its first advert on a player) at start.
    const QDate day = kTestDay;
    const QDateTime from(day, kMorning);
    clock.Set(from);
    ASSERT_TRUE(MakeDemoStation({{"VNTZEL_DEMO_CART_SECONDS", "10"},
                                 {"VNTZEL_DEMO_BREAK_SECONDS", "120"},
                                 {"VNTZEL_DEMO_FIRST_BREAK_SECONDS", "60"},
                                 {"VNTZEL_DEMO_BREAKS", "1"}}));
    const std::vector<LogBreak> log =
        KeepRun(LogOf(day), from.time().msecsSinceStartOfDay() / 1000, 150);
    ASSERT_EQ(log.size(), 1u);
    const LogBreak& b = log[0];
    LogsTakenEarlier(first);
    // Its last advert written through a pipe (sizes "to the end"); the others are corrected.
    TestSupport::ReplaceBytes(AudioFile(station, b.carts.back()), WavFixtures::Streamed(Tone(10)));

    StartAt(from);
    ASSERT_NE(Ready(first), 0) << first.errors;
    // Traffic renames two-second versions over the files 30 s before the break.
    WaitFor(b.times.front() - 30);
    for (size_t k = 0; k + 1 < b.carts.size(); ++k)
        TestSupport::ReplaceBytes(AudioFile(station, b.carts[k]), Tone(2));
    ASSERT_TRUE(WaitUntil([&] { return Whole(b); }, b.times.front() + 60)) << Reconciliation();
    // Reconciled in order: the two-second versions, then the streamed file whole.
    const std::vector<std::string> lines = LinesOf(Reconciliation(), b.reference).lines;
    for (size_t k = 0; k < lines.size(); ++k)
        EXPECT_NE(lines[k].find(k + 1 < lines.size() ? "|   2|" : "|  10|"), std::string::npos)
            << Reconciliation();
    EXPECT_TRUE(TraceHas("CueNewAudio:Cart " + std::to_string(b.carts.front()) +
                         " cued again in its new version"))
        << Trace();
    EXPECT_EQ(TestSupport::Occurrences(ErrorText(), "[Code:AD"), 0u) << ErrorText();
    ShutDown();
}
