// Breaks played end to end on real cart players on the capture device: what came out and
// where, the words sent, the reconciliation lines and the hardware lines.
#include "support/BreakRig.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>

using BreakRig::Advert;
using BreakRig::Rig;
using BreakRig::Sound;

namespace {

constexpr int64_t kStepFrames = Rig::kRate * Rig::kStepMs / 1000;
constexpr int64_t kMsFrames = (Rig::kRate + 999) / 1000;

// 10:00 three adverts, 11:00 one advert, on a player of two channels and one of one. Segue points
// lie between position steps: the players' event timers find them within a millisecond.
class BreakPlayersEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(rig.Open());
        int32_t mono = 1;
        rig.Player(2).Player->SetNumberChannels(mono);
        for (const Advert& a : {Advert{801, 6.0f, 5.505f, "Advert One", "REF801", 1000},
                                Advert{802, 5.0f, 4.2553f, "Advert Two", "REF802", 2000},
                                Advert{803, 7.0f, 6.305f, "Advert Three", "REF803", 4000},
                                Advert{901, 4.0f, 3.505f, "Later", "REF901", 8000}})
            ASSERT_TRUE(rig.AddAdvert(a));
        rig.WriteLog({{36000, {801, 802, 803}}, {39600, {901}}});
        rig.CueBreak(36000);
        ASSERT_EQ(rig.Engine().Break().AdvertCount, 3);
        rig.SetLineState(Rig::kSourceLine, -1); // the source is on before the break
    }

    static std::vector<int32_t> Carts(const std::vector<Sound>& sounds) {
        std::vector<int32_t> carts;
        for (const Sound& s : sounds)
            carts.push_back(s.cart);
        return carts;
    }
    size_t Count(const std::string& prefix) const {
        const std::vector<std::string>& words = rig.sender.vantor;
        return static_cast<size_t>(
            std::count_if(words.begin(), words.end(),
                          [&](const std::string& w) { return w.rfind(prefix, 0) == 0; }));
    }
    bool AnyPlaying() {
        return rig.Player(1).Status == CartPlayers::Playing ||
               rig.Player(2).Status == CartPlayers::Playing;
    }
    // The error file's lines without their dates and times.
    std::string Said() const {
        std::string said;
        for (std::istringstream lines(rig.ErrorFileText()); !lines.eof();) {
            std::string line;
            std::getline(lines, line);
            said += line.substr(std::min<size_t>(line.size(), 20)) + (lines.eof() ? "" : "\n");
        }
        return said;
    }
    // Plays the cued break, or runs the one playing, until it has ended and nothing plays.
    void PlayToTheEnd(bool play = true) {
        if (play) rig.PlayBreak();
        ASSERT_TRUE(rig.RunUntil([&] { return rig.Completed(); }, 20000));
        ASSERT_TRUE(rig.RunUntil([&] { return !AnyPlaying(); }, 5000));
        rig.sender.vantor.clear();
    }
    // Its looks due, the watched audio is looked at until done holds; whether it did.
    bool LooksUntil(const std::function<bool()>& done) {
        Platform::Clock::Advance(Vantor_Cart_Routines::kLookAgainMs / 1000.0);
        return rig.RunRealTime(done, 2 * Vantor_Cart_Routines::kWatchMs + 3000);
    }
    // Virtual milliseconds until the line has the state (at most 5 s).
    uint32_t RunUntilLine(int line, int16_t state) {
        uint32_t ms = 0;
        for (; rig.LineState(line) != state && ms < 5000; ms += Rig::kStepMs)
            rig.Run(Rig::kStepMs);
        return ms;
    }

    TestSupport::ScriptedBoxes boxes;
    Rig rig;
};

} // namespace

TEST_F(BreakPlayersEndToEnd, ThreeAdvertsPlayBackToBackWithTheirWordsLinesAndOutputs) {
    rig.PlayBreak();
    // The slaves heard the break cued.
    EXPECT_EQ(rig.sender.sent, (std::vector<std::string>{"AD_CUE 46363 36000 CUED", "AD_PLAY"}));
    EXPECT_EQ(rig.LineState(Rig::kSourceLine), 0);
    rig.Run(8000); // into the second advert
    EXPECT_EQ(rig.Engine().Break().CurrentAdvert, 2);
    EXPECT_EQ(rig.LineState(Rig::kSourceLine), 0) << "the source stays off during the break";

    ASSERT_TRUE(rig.RunUntil([&] { return rig.Completed(); }, 20000));
    EXPECT_FALSE(Breaks::State().BreakRunning);
    EXPECT_EQ(rig.LineState(Rig::kSourceLine), -1);
    EXPECT_EQ(rig.Engine().Break().Advert(1).CartNumber, 901); // the next break is cued
    EXPECT_EQ(rig.LineState(Rig::kRunEndedLine), 0);

    // The end-of-break output: on after the wait, off after the signal length; the heartbeat
    // output (same action, other data) is left alone.
    EXPECT_EQ(RunUntilLine(Rig::kRunEndedLine, -1), 100u) << "the wait before the signal";
    EXPECT_EQ(rig.LineState(Rig::kRunEndedLine), -1);
    EXPECT_EQ(RunUntilLine(Rig::kRunEndedLine, 0), 200u) << "the signal's length";
    EXPECT_EQ(rig.LineState(Rig::kRunEndedLine), 0);
    EXPECT_EQ(rig.LineState(Rig::kHeartbeatLine), 0);

    // The last advert is not stopped at completion: it plays to its end.
    ASSERT_TRUE(rig.RunUntil([&] { return !AnyPlaying(); }, 5000));
    rig.Run(500);

    std::vector<Sound> sounds = rig.Sounds();
    ASSERT_EQ(Carts(sounds), (std::vector<int32_t>{801, 802, 803}));
    EXPECT_GE(sounds[0].first, rig.PlayFrame());
    EXPECT_LE(sounds[0].first - rig.PlayFrame(), kStepFrames) << "the first advert starts at once";
    // Every advert whole.
    EXPECT_EQ(sounds[0].end - sounds[0].first, 6 * Rig::kRate);
    EXPECT_EQ(sounds[1].end - sounds[1].first, 5 * Rig::kRate);
    EXPECT_EQ(sounds[2].end - sounds[2].first, 7 * Rig::kRate);

    // Each next advert starts on the first frame at or after the previous one's segue point,
    // whatever their channels, while the previous one plays out its end over it.
    const std::vector<int16_t> timeline = Platform::WaveCapture::Timeline();
    const auto left = [&](int64_t frame) { return timeline.at(static_cast<size_t>(frame) * 2); };
    for (const BreakRig::Join& join : rig.Joins())
        EXPECT_EQ(join.actual, join.expected) << join.next;
    EXPECT_EQ(left(sounds[1].first - 1), 1000);
    EXPECT_EQ(left(sounds[1].first), 1000 + 2000);
    EXPECT_EQ(left(sounds[0].end), 2000);
    EXPECT_EQ(left(sounds[2].first - 1), 2000);
    EXPECT_EQ(left(sounds[2].first), 2000 + 4000);
    EXPECT_EQ(left(sounds[2].end - 1), 4000);

    // One near-end word when under 10 s remain: in the second advert, 6.305 s of the third
    // advert's segue length plus the second's seconds to its segue point, at the first tick
    // after that fell below 10.
    ASSERT_EQ(rig.sender.vantor.size(), 2u);
    ASSERT_EQ(Count("AD_BREAK_NEAREND "), 1u);
    const float nearEnd = std::stof(rig.sender.vantor[0].substr(17));
    EXPECT_LT(nearEnd, 10.0f);
    EXPECT_GE(nearEnd, 10.0f - Rig::kTickMs / 1000.0f - 0.001f);
    EXPECT_EQ(rig.sender.vantor[1], "AD_BREAK_COMPLETED");
    EXPECT_EQ(rig.sender.sent, (std::vector<std::string>{"AD_CUE 46363 36000 CUED", "AD_PLAY",
                                                         "AD_CUE 46363 39600 CUED"}));
    EXPECT_EQ(rig.sender.zoz.size(), 3u);

    // Start times of day on the program clock (09:00:00 at the play), cut to the whole second
    // (each next advert starts at the previous one's segue point, a fraction before the next
    // second), the whole seconds played.
    EXPECT_EQ(rig.RecLines(),
              (std::vector<std::string>{
                  "09:00:00|NE  |     801|Advert One                    |   6|REF801",
                  "09:00:05|NE  |     802|Advert Two                    |   5|REF802",
                  "09:00:09|NE  |     803|Advert Three                  |   7|REF803"}));
    EXPECT_EQ(rig.ErrorFileText(), "");
    EXPECT_EQ(boxes.Count(), 0u);
}

// The event loop held across the first segue point: the play command comes late, the next
// advert's audio does not.
TEST_F(BreakPlayersEndToEnd, AnEventLoopHeldAtTheSeguePointDelaysThePlayCommandNotTheJoin) {
    rig.PlayBreak();
    rig.Run(5480);
    ASSERT_EQ(rig.Engine().Break().CuedPlayer, 2) << "the second advert is cued";
    const uint64_t held = 40 * kMsFrames; // past the segue point at 5.505 s
    Platform::WaveCapture::AdvanceFrames(held);
    Platform::Clock::Advance(static_cast<double>(held) / Rig::kRate);
    EXPECT_EQ(rig.Engine().Break().CurrentAdvert, 1) << "no play command while the loop is held";
    ASSERT_TRUE(rig.RunUntil([&] { return rig.Completed(); }, 20000));
    ASSERT_TRUE(rig.RunUntil([&] { return !AnyPlaying(); }, 10000));
    ASSERT_EQ(Carts(rig.Sounds()), (std::vector<int32_t>{801, 802, 803}));
    for (const BreakRig::Join& join : rig.Joins())
        EXPECT_EQ(join.actual, join.expected) << join.next;
    EXPECT_EQ(rig.RecLines().size(), 3u);
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST(BreakPlayersOnSteps, SeguePointsOnPositionStepsSegueAtOnce) {
    // Segue points on whole steps and ticks: each is reached exactly, and the break's
    // finished test agrees with the extro event there.
    TestSupport::ScriptedBoxes boxes;
    Rig rig;
    ASSERT_TRUE(rig.Open());
    for (const Advert& a : {Advert{811, 3.0f, 2.5f, "On A Tick", "REF811", 100},
                            Advert{812, 3.0f, 2.02f, "On A Step", "REF812", 200},
                            Advert{813, 2.0f, 1.5f, "Last", "REF813", 400}})
        ASSERT_TRUE(rig.AddAdvert(a));
    rig.WriteLog({{36000, {811, 812, 813}}});
    rig.CueBreak(36000);
    ASSERT_EQ(rig.Engine().Break().AdvertCount, 3);
    rig.PlayBreak();
    ASSERT_TRUE(rig.RunUntil([&] { return rig.Completed(); }, 10000));
    rig.Run(3000);
    std::vector<int32_t> carts;
    for (const Sound& sound : rig.Sounds())
        carts.push_back(sound.cart);
    ASSERT_EQ(carts, (std::vector<int32_t>{811, 812, 813}));
    for (const BreakRig::Join& join : rig.Joins())
        EXPECT_EQ(join.actual, join.expected) << join.next;
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(BreakPlayersEndToEnd, ADumpInTheMiddleOfAnAdvertStopsTheBreaksPlayers) {
    rig.PlayBreak();
    ASSERT_TRUE(rig.RunUntil(
        [&] {
            return rig.Engine().Break().CuedPlayer > 0 && rig.Engine().Break().CurrentAdvert == 2;
        },
        10000));
    rig.Run(2300); // the first advert has ended, the third is cued; 2.8 s of the second
    ASSERT_GT(rig.Engine().Break().CuedPlayer, 0);
    const int64_t dumpFrame = static_cast<int64_t>(Platform::WaveCapture::NowFrames());
    rig.Engine().DumpBreak(true);

    EXPECT_FALSE(Breaks::State().BreakRunning);
    EXPECT_FALSE(AnyPlaying());
    for (int16_t p = 1; p <= 2; ++p) // only the next break's first advert is loaded
        EXPECT_TRUE(rig.Player(p).CartNumber == 0 || rig.Player(p).CartNumber == 901);
    EXPECT_EQ(rig.sender.sent, (std::vector<std::string>{"AD_CUE 46363 36000 CUED", "AD_PLAY",
                                                         "AD_DUMP", "AD_CUE 46363 39600 CUED"}));
    EXPECT_EQ(rig.LineState(Rig::kSourceLine), -1);
    EXPECT_FALSE(rig.Engine().EndPulseWaiting());

    rig.Run(8000);
    std::vector<Sound> sounds = rig.Sounds();
    ASSERT_EQ(Carts(sounds), (std::vector<int32_t>{801, 802}));
    EXPECT_EQ(sounds[0].end - sounds[0].first, 6 * Rig::kRate);
    EXPECT_EQ(sounds[1].end, dumpFrame) << "the advert stops where it was dumped";
    EXPECT_EQ(Count("AD_BREAK_COMPLETED"), 0u);
    // What played is reconciled once each; the cued advert never played and writes nothing.
    std::vector<std::string> rec = rig.RecLines();
    ASSERT_EQ(rec.size(), 2u);
    EXPECT_EQ(rec[0], "09:00:00|NE  |     801|Advert One                    |   6|REF801");
    EXPECT_EQ(rec[1].substr(0, 59), "09:00:05|NE  |     802|Advert Two                    |   3|");
    EXPECT_EQ(rec[1].substr(59), "REF802");
    // No end-of-break output after a dump.
    EXPECT_FALSE(rig.RunUntil([&] { return rig.LineState(Rig::kRunEndedLine) != 0; }, 400));
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(BreakPlayersEndToEnd, AMissingAudioFileIsPassedOverAtTheSeguePoint) {
    ASSERT_TRUE(rig.RemoveAudio(802));
    TestSupport::ToldProblems told;
    rig.PlayBreak();
    ASSERT_TRUE(rig.RunUntil([&] { return rig.Completed(); }, 20000));
    ASSERT_TRUE(rig.RunUntil([&] { return !AnyPlaying(); }, 5000));
    // The second advert's cue failed while the first played; at the first's segue point the
    // break went on with the third, as a join.
    std::vector<Sound> sounds = rig.Sounds();
    ASSERT_EQ(Carts(sounds), (std::vector<int32_t>{801, 803}));
    const BreakRig::Join join = rig.Joins().at(0);
    EXPECT_GE(join.actual, join.expected);
    EXPECT_LE(join.actual - join.expected, Rig::kRate * (Rig::kTickMs + Rig::kStepMs) / 1000);
    EXPECT_EQ(rig.RecLines(),
              (std::vector<std::string>{
                  "09:00:00|NE  |     801|Advert One                    |   6|REF801",
                  "09:00:05|NE  |     803|Advert Three                  |   7|REF803"}));
    // The missing file is said as the break loads, with the file and the break; the pass-over
    // says why.
    const std::string errors = rig.ErrorFileText();
    const std::string file = rig.AudioFile(802);
    EXPECT_EQ(TestSupport::Occurrences(errors, "\n"), 2u) << errors;
    const std::string name = "Cart 802 (Advert Two, reference REF802)";
    EXPECT_EQ(errors.find("09:00:00 [Code:ADC3] " + name + ": its audio file " + file +
                          " is missing: the 10:00:00 advert break of 07/12/2026 passes it over unless it comes "
                          "back\r\n"),
              11u)
        << errors;
    const std::string line = "[Code:ADC1] " + name +
                             " passed over in the 10:00:00 advert break of 07/12/2026 because its audio file " +
                             file + " is missing";
    EXPECT_NE(errors.find(line), std::string::npos) << errors;
    // Told where the operator looks as well, with tracing off: the trace, standard error and
    // the status bar.
    ASSERT_EQ(GeneralFunctions::State().DebugMode, 0);
    EXPECT_EQ(told.Count(line), 1u);
    EXPECT_EQ(TestSupport::Occurrences(rig.TraceText(), line), 1u) << rig.TraceText();
    EXPECT_EQ(Count("AD_BREAK_COMPLETED"), 1u);
    EXPECT_EQ(rig.LineState(Rig::kSourceLine), -1);
    EXPECT_EQ(rig.Engine().Break().Advert(1).CartNumber, 901);
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(BreakPlayersEndToEnd, AudioThatComesBackIsCuedOnTheNextTickAndTheBreakGoesOn) {
    // At the load the file is still being written: it ends half way through its audio.
    const std::string audio = TestSupport::ReadBytes(rig.AudioFile(802));
    ASSERT_TRUE(rig.RemoveAudio(802));
    TestSupport::WriteBytes(rig.AudioFile(802), audio.substr(0, audio.size() / 2));
    rig.CueBreak(39600);
    rig.CueBreak(36000);
    rig.PlayBreak();
    rig.Run(1500);
    ASSERT_EQ(rig.Engine().Break().CurrentAdvert, 1);
    for (int16_t n = 1; n <= 2; ++n)
        EXPECT_FALSE(rig.Player(n).CartNumber == 802 && rig.Player(n).Status != CartPlayers::Empty)
            << "a cut file was given to player " << n;
    // Whole while the first advert still plays: cued at the next tick, joined at its segue point.
    TestSupport::WriteBytes(rig.AudioFile(802), audio);
    ASSERT_TRUE(rig.RunUntil([&] { return rig.Completed(); }, 20000));
    ASSERT_TRUE(rig.RunUntil([&] { return !AnyPlaying(); }, 5000));

    std::vector<Sound> sounds = rig.Sounds();
    ASSERT_EQ(Carts(sounds), (std::vector<int32_t>{801, 802, 803}));
    for (const BreakRig::Join& join : rig.Joins()) {
        EXPECT_GE(join.actual, join.expected);
        EXPECT_LE(join.actual - join.expected, kMsFrames);
    }
    EXPECT_EQ(rig.RecLines().size(), 3u);
    // Said at the load, and back once it is whole.
    const std::string errors = rig.ErrorFileText();
    EXPECT_EQ(TestSupport::Occurrences(errors, "\n"), 2u) << errors;
    EXPECT_EQ(TestSupport::Occurrences(errors, "[Code:ADC3] Cart 802 (Advert Two, reference "
                                               "REF802): its audio file " +
                                                   rig.AudioFile(802) +
                                                   " cannot be read (it ends before its audio "
                                                   "does): "),
              1u)
        << errors;
    EXPECT_EQ(TestSupport::Occurrences(errors, "[Code:ADC4] Cart 802 (Advert Two, reference "
                                               "REF802): its audio file " +
                                                   rig.AudioFile(802) +
                                                   " is there again: the 10:00:00 advert break of 07/12/2026 "
                                                   "plays it\r\n"),
              1u)
        << errors;
    EXPECT_EQ(Count("AD_BREAK_COMPLETED"), 1u);
}

TEST_F(BreakPlayersEndToEnd, AFileGoneAfterItsAudioWasReadPlaysFromMemoryAndItsAbsenceIsSaid) {
    ASSERT_TRUE(std::filesystem::remove(rig.AudioFile(802)));
    // A while after it was read.
    Platform::Clock::Advance(Vantor_Cart_Routines::kLookAgainMs / 1000.0);
    rig.CueBreak(39600);
    rig.CueBreak(36000); // loaded again: each file looked at
    rig.PlayBreak();
    ASSERT_TRUE(rig.RunUntil([&] { return rig.Completed(); }, 20000));
    ASSERT_TRUE(rig.RunUntil([&] { return !AnyPlaying(); }, 5000));
    EXPECT_EQ(Carts(rig.Sounds()), (std::vector<int32_t>{801, 802, 803}));
    EXPECT_EQ(rig.RecLines().size(), 3u);
    const std::string errors = rig.ErrorFileText();
    EXPECT_EQ(TestSupport::Occurrences(errors, "\n"), 1u) << errors;
    EXPECT_EQ(TestSupport::Occurrences(errors, "[Code:ADC3] Cart 802 (Advert Two, reference "
                                               "REF802): its audio file " +
                                                   rig.AudioFile(802) +
                                                   " is missing since it was read: the 10:00:00 "
                                                   "advert break of 07/12/2026 plays it from memory\r\n"),
              1u)
        << errors;
}

TEST_F(BreakPlayersEndToEnd, ACorrectedSpotAfterTheCueAirsInItsNewVersionIfInByItsTurnElseTheOld) {
    // The corrected versions: the audio of carts 811 and 812, as long, at levels of their own.
    ASSERT_TRUE(rig.AddAdvert({811, 6.0f, 5.505f, "Corrected", "REF811", 1500}));
    ASSERT_TRUE(rig.AddAdvert({812, 5.0f, 4.2553f, "Corrected", "REF812", 2500}));
    const std::string one = TestSupport::ReadBytes(rig.AudioFile(811));
    const std::string two = TestSupport::ReadBytes(rig.AudioFile(812));
    const auto holds = [&](int16_t player, const std::string& bytes) {
        const Platform::FileImages::Bytes held = rig.Player(player).Player->AudioImage();
        return held && *held == bytes;
    };
    // The first advert cued on its player as the break is cued, then renamed over: looked at
    // within 10 s of the last look, not before, and cued again.
    rig.Settings().General.CueAdBreaksImmediately = 1;
    rig.CueBreak(39600);
    rig.CueBreak(36000);
    const int16_t first = rig.Engine().Break().PlayingPlayer;
    ASSERT_EQ(rig.Player(first).CartNumber, 801);
    TestSupport::ReplaceBytes(rig.AudioFile(801), one);
    EXPECT_FALSE(rig.RunRealTime([&] { return holds(first, one); }, 1500)) << "looked at too soon";
    ASSERT_TRUE(LooksUntil([&] { return holds(first, one); }));
    // The second, cued while the first plays, then renamed over: cued again.
    rig.PlayBreak();
    ASSERT_TRUE(rig.RunUntil([&] { return rig.Engine().Break().CuedPlayer > 0; }, 1000));
    const int16_t second = rig.Engine().Break().CuedPlayer;
    TestSupport::ReplaceBytes(rig.AudioFile(802), two);
    ASSERT_TRUE(LooksUntil([&] { return holds(second, two); }));
    PlayToTheEnd(false);
    EXPECT_EQ(Carts(rig.Sounds()), (std::vector<int32_t>{811, 812, 803}));
    for (const BreakRig::Join& join : rig.Joins())
        EXPECT_EQ(join.actual, join.expected) << join.next;
    EXPECT_EQ(rig.ErrorFileText(), "");

    // The next break's advert, cued: its corrected version is still being copied in place at its
    // turn. The version read before plays, and that is said once.
    TestSupport::WriteBytes(rig.AudioFile(901), one.substr(0, one.size() / 2));
    ASSERT_TRUE(LooksUntil([] { return Vantor_Cart_Routines::CartAudioImage(901).changed; }));
    PlayToTheEnd();
    EXPECT_EQ(Carts(rig.Sounds()), (std::vector<int32_t>{811, 812, 803, 901}));
    EXPECT_EQ(Said(),
              "[Code:ADC5] Cart 901 (Later, reference REF901): its audio file " +
                  rig.AudioFile(901) +
                  " changed after it was read and its new version could not be read (it ends "
                  "before its audio does): the 11:00:00 advert break of 07/12/2026 plays the version read "
                  "before\r\n");
}

TEST_F(BreakPlayersEndToEnd, AStreamedWavPlaysOnceItStaysTheSameAndOneThatStillGrowsIsPassedOver) {
    // Written through a pipe, sizes "to the end": the second advert's file whole, put over the
    // version read at the cue as the break starts (looked at once a second till it is in), the
    // third's growing while the break plays, until past its turn.
    const std::string three = WavFixtures::Streamed(TestSupport::ReadBytes(rig.AudioFile(803)));
    size_t written = three.size() / 4;
    TestSupport::WriteBytes(rig.AudioFile(803), three.substr(0, written));
    Platform::FileImages::Forget(rig.AudioFile(803));
    rig.CueBreak(39600);
    rig.CueBreak(36000);
    TestSupport::WriteBytes(rig.AudioFile(802), WavFixtures::Streamed(rig.VersionBytes(802, 2500)));
    rig.PlayBreak();
    for (; !rig.Completed() && rig.Engine().Break().CurrentAdvert < 3;
         written += three.size() / 100) {
        rig.Run(250);
        TestSupport::AppendBytes(rig.AudioFile(803), three.substr(written, three.size() / 100));
    }
    ASSERT_LT(written, three.size()) << "it stopped growing before its turn";
    ASSERT_TRUE(rig.RunUntil([&] { return rig.Completed(); }, 20000));
    rig.Run(2000);
    const std::vector<Sound> sounds = rig.Sounds();
    ASSERT_EQ(Carts(sounds), (std::vector<int32_t>{801, 802}));
    EXPECT_EQ(sounds[1].end - sounds[1].first, 5 * Rig::kRate) << "whole, to the file's end";
    EXPECT_EQ(sounds[1].level, 2500) << "the version put over the one read at the cue";
    EXPECT_EQ(Said(),
              "[Code:ADC1] Cart 803 (Advert Three, reference REF803) passed over in the 10:00:00 "
              "advert break of 07/12/2026 because its audio file " +
                  rig.AudioFile(803) + " is still being written\r\n");
}

TEST_F(BreakPlayersEndToEnd, AnAudiowallFolderThatFailsIsSaidOnceAsTheFolderAndOnceBack) {
    // The folder goes; the next break's audio is not in memory.
    const std::string wall = std::filesystem::path(rig.AudioFile(901)).parent_path().string();
    Platform::FileImages::Forget(rig.AudioFile(901));
    std::filesystem::rename(wall, wall + ".away");
    const auto failing = [](int32_t cart) {
        return Vantor_Cart_Routines::CartAudioImage(cart).folderError != 0;
    };
    ASSERT_TRUE(LooksUntil([&] { return failing(801) && failing(901); }));
    // The cued break plays from memory; the next one passes over what is not in memory.
    PlayToTheEnd();
    PlayToTheEnd();
    EXPECT_EQ(Carts(rig.Sounds()), (std::vector<int32_t>{801, 802, 803}));
    std::filesystem::rename(wall + ".away", wall);
    ASSERT_TRUE(LooksUntil([&] { return !failing(901); }));
    const std::string errors = rig.ErrorFileText();
    EXPECT_EQ(TestSupport::Occurrences(errors, "\n"), 3u) << errors;
    const std::string cause = "(No such file or directory)";
    for (const std::string& line :
         {"[Code:ADC6] The audiowall folder " + wall + " cannot be read " + cause + " at " + wall +
              "/VNT00",
          "[Code:ADC1] Cart 901 (Later, reference REF901) passed over in the 11:00:00 advert break of 07/12/2026 "
          "because its audio file " +
              rig.AudioFile(901) + " cannot be read: its folder cannot be read " + cause,
          "[Code:ADC7] The audiowall folder " + wall + " answers again (it failed at " + wall})
        EXPECT_EQ(TestSupport::Occurrences(errors, line), 1u) << line << "\n" << errors;
}

TEST(BreakPlayersPassingOver, TheNearEndWordCountsOnlyAdvertsStillToPlayAndComesOnceBeforeTheEnd) {
    // The near-end word comes once a break, before the completion, and says the seconds the
    // break then still plays: adverts whose files are missing from the start (the last, the last
    // two, all, a middle one), or there but not playable (the last), are known at the load and
    // never counted; an advert whose file comes back after the load counts, as it plays. The
    // 20-second adverts alone would hold the break time over 10 s.
    struct Case {
        const char* name;
        std::vector<int32_t> carts, missing;
        int32_t away = 0; // its file not playable at the load, or gone at the load and back
        bool gone = false;
    };
    const std::vector<Case> cases = {
        {"last", {821, 822, 823}, {823}},
        {"last two", {821, 822, 823, 824}, {823, 824}},
        {"all", {823, 824}, {823, 824}},
        {"middle", {821, 823, 822}, {823}},
        {"last not playable", {821, 822, 824}, {824}, 824},
        {"back after the load", {821, 822, 823}, {}, 823, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::ScriptedBoxes boxes;
        Rig rig;
        ASSERT_TRUE(rig.Open());
        for (const Advert& a : {Advert{821, 6.0f, 5.5f, "First", "REF821", 1000},
                                Advert{822, 5.0f, 4.25f, "Second", "REF822", 2000},
                                Advert{823, 20.0f, 19.5f, "Long Gone", "REF823", 4000},
                                Advert{824, 20.0f, 19.5f, "Long Lost", "REF824", 8000}})
            ASSERT_TRUE(rig.AddAdvert(a));
        rig.WriteLog({{36000, c.carts}, {39600, {822}}});
        std::string audio;
        if (c.away) {
            audio = TestSupport::ReadBytes(rig.AudioFile(c.away));
            TestSupport::WriteBytes(rig.AudioFile(c.away), "RIFF");
            if (c.gone) {
                ASSERT_TRUE(rig.RemoveAudio(c.away));
            }
        }
        for (int32_t cart : c.missing) {
            if (cart != c.away) {
                ASSERT_TRUE(rig.RemoveAudio(cart));
            }
        }
        rig.CueBreak(36000);
        // A file gone at the load is back as the break starts.
        if (c.gone) TestSupport::WriteBytes(rig.AudioFile(c.away), audio);
        rig.PlayBreak();
        const std::vector<std::string>& words = rig.sender.vantor;
        ASSERT_TRUE(rig.RunUntil([&] { return !words.empty(); }, 40000));
        const double said = Platform::Clock::NowInstant();
        ASSERT_TRUE(rig.RunUntil([&] { return rig.Completed(); }, 40000));
        const double played = Platform::Clock::NowInstant() - said;
        rig.Run(1000);
        ASSERT_EQ(words.size(), 2u) << ::testing::PrintToString(words);
        ASSERT_EQ(words[0].rfind("AD_BREAK_NEAREND ", 0), 0u) << words[0];
        const float remaining = std::stof(words[0].substr(17));
        // As soon as less than 10 s are left: each break that plays anything plays 9.75 s or
        // more.
        EXPECT_LT(remaining, 10.0f);
        if (c.missing.size() < c.carts.size()) {
            EXPECT_GT(remaining, 9.5f);
        }
        EXPECT_NEAR(remaining, played, 0.1) << words[0];
        EXPECT_EQ(words[1], "AD_BREAK_COMPLETED");
        EXPECT_EQ(TestSupport::Occurrences(rig.ErrorFileText(), "[Code:ADC1]"), c.missing.size());
        EXPECT_EQ(rig.RecLines().size(), c.carts.size() - c.missing.size());
    }
}
