// VNTZEL as a process with its audiowall on a share that hangs, crawls, goes or fails a cart's
// read: breaks start on their second as the slave hears them, "HELP" is answered at once, and
// each advert of the breaks played meanwhile gets its line, once; a folder that fails is said
// once as the folder, and once back.
#include "main_window/ProgramProcessFixture.h"
#include "support/FaultyShare.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <limits>
#include <regex>

using namespace ProcessTests;

namespace {

class ProgramProcessAudiowall : public ProgramProcess {
public:
    // When the share turns: once a break has played (the cart list and the audio of the breaks
    // to come in memory), or before the program starts.
    enum class Turns { AfterABreak, FromStartUp };
    // Which breaks of the stretch play whole: none need to; the first after the turn (read
    // ahead); every one (read ahead and read in time).
    enum class Whole { None, First, Every };

protected:
    // Runs a station of breaks spacing seconds apart with the audiowall on a share that turns
    // to fault (for the WAV files when glob says so); then checks the breaks of the next stretch
    // of seconds.
    void RunWithAudiowall(const std::string& fault, const std::string& glob, int seconds,
                          bool slow = false, Whole whole = Whole::None,
                          Turns turns = Turns::AfterABreak, int spacing = 10) {
        if (!TestSupport::FaultyShare::CanMount())
            GTEST_SKIP() << TestSupport::FaultyShare::WhyNot()
                         << " (the player and the engine test the rules on seams)";
        const double made = ProgramNow().seconds;
        ASSERT_TRUE(MakeDemoStation({{"VNTZEL_DEMO_BREAK_SECONDS", QString::number(spacing)},
                                     {"VNTZEL_DEMO_FIRST_BREAK_SECONDS", "25"},
                                     {"VNTZEL_DEMO_BREAKS", "40"}}));
        LogsTakenEarlier(first);
        TestSupport::FaultyShare share;
        ASSERT_TRUE(share.Over(station + "/audiowall")) << share.Error();
        if (turns == Turns::FromStartUp) share.Set(fault, glob);
        const auto starting = std::chrono::steady_clock::now();
        Start();
        const uint16_t machinesPort = Ready(first);
        startUp_ = std::chrono::steady_clock::now() - starting;
        ASSERT_NE(machinesPort, 0) << output;

        BreakStarts starts = BreaksDueAfter(made + 20);
        const std::vector<double>& late = starts.late;
        LoopbackPeer slave, playout;
        ASSERT_TRUE(slave.Connect(machinesPort));
        ASSERT_TRUE(LogOnAsPlayoutSystem(playout));
        WatchBreakStarts(slave, starts, 5);
        // One break plays on a sound share, then the share turns.
        double turned = made;
        if (turns == Turns::AfterABreak) {
            ASSERT_TRUE(PumpUntil([&] { return !late.empty(); }, kStartMs)) << slave.Raw();
            turned = ProgramNow().seconds;
            share.Set(fault, glob);
        }

        // "HELP" is answered within a few seconds all the while.
        double slowest = 0;
        for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
             std::chrono::steady_clock::now() < until;) {
            playout.ClearReceived();
            const auto asked = std::chrono::steady_clock::now();
            playout.SendLine("HELP");
            ASSERT_TRUE(PumpUntil(
                [&] { return playout.Raw().find("Vantor Control Commands") != std::string::npos; },
                20000));
            slowest = std::max(
                slowest,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count());
            PumpUntil([] { return false; }, 1500);
        }
        EXPECT_LT(slowest, 3.0) << "\"HELP\" waited on the audiowall";
        ASSERT_GE(late.size(), 3u) << slave.Raw();
        for (const double ms : late) {
            EXPECT_GE(ms, -5) << "before its second";
            EXPECT_LT(ms, 1500) << "a break waited on the audiowall";
        }

        // Every advert of the breaks started since the share turned has one line: reconciled, or
        // passed over or cut short at its time.
        share.Set("ok");
        if (!saidBack_.empty()) {
            EXPECT_TRUE(Told(first, saidBack_)) << first.errors;
        }
        // A slow audiowall is said once, with its end.
        if (slow) {
            EXPECT_TRUE(Told(first, "answers again")) << first.errors;
            EXPECT_EQ(TestSupport::Occurrences(first.errors, "has not ended after"), 1u)
                << first.errors;
            EXPECT_NE(first.errors.find("/audiowall/"), std::string::npos) << first.errors;
        }
        // Hung from start-up: said once as start-up goes on without it, naming its file, and
        // once as it is connected; the breaks loaded after that play whole.
        double connected = std::numeric_limits<double>::infinity();
        if (turns == Turns::FromStartUp) {
            EXPECT_EQ(TestSupport::Occurrences(first.errors,
                                               startUpSaid_.empty()
                                                   ? "The audiowall does not answer: " + station +
                                                         "/audiowall/Audwall.ini"
                                                   : startUpSaid_),
                      1u)
                << first.errors;
            ASSERT_TRUE(Told(first, "it is connected, and its adverts play")) << first.errors;
            connected = ProgramNow().seconds;
            EXPECT_EQ(TestSupport::Occurrences(first.errors, "The audiowall "), 2u) << first.errors;
            const size_t started = late.size();
            ASSERT_TRUE(PumpUntil([&] { return late.size() >= started + 4; }, kStartMs))
                << slave.Raw();
            // Its folder was looked at by the worker alone, never where the breaks are run.
            EXPECT_FALSE(TraceHas("Call Dir(" + station + "/audiowall")) << Trace();
        }
        const std::string log = Files("/app/source", "*.LOG");
        const std::string errors = Files("/app/dest", "*.ERR");
        const std::string rec = Reconciliation();
        // Every cart of the station is in its audiowall: a list not read says nothing of them.
        EXPECT_EQ(errors.find("its cart is not in the audiowall"), std::string::npos) << errors;
        size_t breaks = 0, afterConnected = 0;
        for (const LogBreak& b : SplitBreaks(log)) {
            if (b.times.front() <= turned + 1 || b.times.front() > ProgramNow().seconds - 12)
                continue;
            ++breaks;
            const size_t adverts = LinesOf(log, b.reference).lines.size();
            const size_t reconciled = LinesOf(rec, b.reference).lines.size();
            const std::string at = "the " +
                                   QTime::fromMSecsSinceStartOfDay(b.times.front() * 1000)
                                       .toString("hh:mm:ss")
                                       .toStdString() +
                                   " advert break";
            size_t said = 0;
            // When the break was heard of: its start, each advert's start, each line said.
            std::vector<int> moments = LinesOf(rec, b.reference).times;
            moments.push_back(b.times.front());
            for (const std::string& line : TextLines(errors)) {
                if ((line.find("[Code:ADC1]") == std::string::npos &&
                     line.find("[Code:ADC2]") == std::string::npos) ||
                    line.find(at) == std::string::npos)
                    continue;
                ++said;
                std::smatch time;
                if (std::regex_search(line, time,
                                      std::regex("(\\d\\d):(\\d\\d):(\\d\\d) \\[Code:ADC[12]")))
                    moments.push_back(std::stoi(time[1]) * 3600 + std::stoi(time[2]) * 60 +
                                      std::stoi(time[3]));
            }
            EXPECT_EQ(reconciled + said, adverts) << b.reference << "\n" << rec << errors;
            if (whole == Whole::Every || (whole == Whole::First && breaks == 1)) {
                EXPECT_EQ(reconciled, adverts) << "not read ahead or in time\n" << rec << errors;
            }
            if (b.times.front() > connected + spacing) {
                ++afterConnected;
                EXPECT_EQ(reconciled, adverts) << "not played once connected\n" << rec << errors;
            }
            // No silence of more than five seconds (after a one-second advert) goes unsaid.
            std::sort(moments.begin(), moments.end());
            for (size_t k = 1; k < moments.size(); ++k)
                EXPECT_LE(moments[k] - moments[k - 1], 6) << at << "\n" << rec << errors;
        }
        EXPECT_GE(breaks, whole == Whole::Every ? 3u : 1u);
        if (turns == Turns::FromStartUp) {
            EXPECT_GE(afterConnected, 1u);
        }
        ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        EXPECT_EQ(Ended(), 0);
        share.Release();
    }

    std::string saidBack_;    // waited for once the share answers again
    std::string startUpSaid_; // said as start-up goes on without the audiowall
    std::chrono::steady_clock::duration startUp_{};
};

} // namespace

// Hung once the cart list and the audio ahead are in memory, or from start-up, before they are.
class HungAudiowall : public ProgramProcessAudiowall,
                      public ::testing::WithParamInterface<ProgramProcessAudiowall::Turns> {};

TEST_P(HungAudiowall, CostsNoBreakItsSecondAndNoWord) {
    // From start-up the stretch begins before the first break.
    const bool fromStartUp = GetParam() == ProgramProcessAudiowall::Turns::FromStartUp;
    RunWithAudiowall("hang", "", fromStartUp ? 50 : 35, true, Whole::None, GetParam());
}

INSTANTIATE_TEST_SUITE_P(ProgramProcessAudiowall, HungAudiowall,
                         ::testing::Values(ProgramProcessAudiowall::Turns::AfterABreak,
                                           ProgramProcessAudiowall::Turns::FromStartUp),
                         [](const auto& info) {
                             return std::string(info.param ==
                                                        ProgramProcessAudiowall::Turns::FromStartUp
                                                    ? "FromStartUp"
                                                    : "AfterABreak");
                         });

// A minute's hang from just after a break's first advert began: the breaks read ahead play,
// the rest are passed over each advert with its line at its time.
TEST_F(ProgramProcessAudiowall, AMinutesHangCostsNoBreakItsSecondAndNoSilenceUnsaid) {
    RunWithAudiowall("hang", "", 62, true, Whole::First);
}

// Two seconds an operation through three breaks: the audio of the break after the cued one is
// read as the cued one loads, several carts at once, and is in memory when it plays.
TEST_F(ProgramProcessAudiowall, ACrawlingAudiowallCostsNoBreakItsSecondNorAnAdvert) {
    RunWithAudiowall("slow 2000", "", 75, true, Whole::Every, Turns::AfterABreak, 20);
}

// 300 ms an operation from start-up: its files answer, but too slowly to be connected in the
// first wait; start-up goes on, says so, and connects it once read.
TEST_F(ProgramProcessAudiowall, AnAudiowallThatCrawlsFromStartUpHoldsStartUpNoLongerThanItsWait) {
    startUpSaid_ = station + "/audiowall/Audwall.ini answers slowly: it is not connected after 5 s";
    RunWithAudiowall("slow 300", "", 50, false, Whole::None, Turns::FromStartUp);
    EXPECT_LT(startUp_, std::chrono::seconds(20));
}

TEST_F(ProgramProcessAudiowall, AnAudiowallGoneCostsNoBreakItsSecondAndEachAdvertGetsALine) {
    RunWithAudiowall("gone", "", 35);
}

TEST_F(ProgramProcessAudiowall, CartsThatFailTheirReadArePassedOverEachWithALine) {
    RunWithAudiowall("readfail 65536", "*.WAV", 35);
}

// Every call failing (EIO) across breaks: the folder is said once, with its cause, and once back;
// no line for an advert that plays from memory or comes back, one for each passed over.
TEST_F(ProgramProcessAudiowall, AFailingAudiowallFolderIsSaidOnceAsTheFolderAndOnceBack) {
    const std::string folder = "The audiowall folder " + station + "/audiowall ";
    saidBack_ = "[Code:ADC7] " + folder + "answers again (it failed at " + station + "/audiowall/";
    RunWithAudiowall("fail 5", "", 35);
    const std::string errors = Files("/app/dest", "*.ERR");
    EXPECT_EQ(TestSupport::Occurrences(errors, "[Code:ADC6] " + folder +
                                                   "cannot be read (Input/output error) at "),
              1u)
        << errors;
    EXPECT_EQ(TestSupport::Occurrences(errors, saidBack_), 1u) << errors;
    EXPECT_EQ(TestSupport::Occurrences(errors, "[Code:ADC3]"), 0u) << errors;
    EXPECT_EQ(TestSupport::Occurrences(errors, "[Code:ADC4]"), 0u) << errors;
    EXPECT_EQ(TestSupport::Occurrences(errors, "[Code:ADC1]"),
              TestSupport::Occurrences(errors, "its folder cannot be read (Input/output error)"))
        << errors;
    EXPECT_EQ(TestSupport::Occurrences(first.errors, "[Code:ADC6]"), 1u) << first.errors;
}
