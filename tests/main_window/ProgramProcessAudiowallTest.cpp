// VNTZEL as a process with its audiowall on a share that hangs, crawls, goes or fails a cart's
// read: breaks start on their second as the slave hears them, "HELP" is answered at once, and
// each advert of the breaks played meanwhile gets its line, once.
#include "main_window/ProgramProcessFixture.h"
#include "support/FaultyShare.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <regex>

using namespace ProcessTests;

namespace {

class ProgramProcessAudiowall : public ProgramProcess {
protected:
    // Runs a station of breaks ten seconds apart with the audiowall on a share that turns to
    // fault (for the WAV files when glob says so) once the program runs; then checks the breaks
    // of the next stretch of seconds.
    // With readAhead, the break after the one the share turned in plays whole from memory.
    void RunWithAudiowall(const std::string& fault, const std::string& glob, int seconds,
                          bool slow = false, bool readAhead = false) {
        if (!TestSupport::FaultyShare::CanMount())
            GTEST_SKIP() << TestSupport::FaultyShare::WhyNot()
                         << " (the player and the engine test the rules on seams)";
        const double made = ProgramNow().seconds;
        ASSERT_TRUE(MakeDemoStation({{"VNTZEL_DEMO_BREAK_SECONDS", "10"},
                                     {"VNTZEL_DEMO_FIRST_BREAK_SECONDS", "25"},
                                     {"VNTZEL_DEMO_BREAKS", "40"}}));
        LogsTakenEarlier(first);
        TestSupport::FaultyShare share;
        ASSERT_TRUE(share.Over(station + "/audiowall")) << share.Error();
        Start();
        const uint16_t machinesPort = Ready(first);
        ASSERT_NE(machinesPort, 0) << output;

        BreakStarts starts = BreaksDueAfter(made + 20);
        const std::vector<double>& late = starts.late;
        LoopbackPeer slave, playout;
        ASSERT_TRUE(slave.Connect(machinesPort));
        ASSERT_TRUE(LogOnAsPlayoutSystem(playout));
        WatchBreakStarts(slave, starts, 5);
        // One break plays on a sound share, then the share turns.
        ASSERT_TRUE(PumpUntil([&] { return !late.empty(); }, kStartMs)) << slave.Raw();
        const double turned = ProgramNow().seconds;
        share.Set(fault, glob);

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
        // A slow audiowall is said once, with its end.
        if (slow) {
            EXPECT_TRUE(Told(first, "answers again")) << first.errors;
            EXPECT_EQ(TestSupport::Occurrences(first.errors, "has not ended after"), 1u)
                << first.errors;
            EXPECT_NE(first.errors.find("/audiowall/"), std::string::npos) << first.errors;
        }
        const std::string log = Files("/app/source", "*.LOG");
        const std::string errors = Files("/app/dest", "*.ERR");
        const std::string rec = Reconciliation();
        size_t breaks = 0;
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
                if (line.find("[Code:ADC") == std::string::npos ||
                    line.find(at) == std::string::npos)
                    continue;
                ++said;
                std::smatch time;
                if (std::regex_search(line, time,
                                      std::regex("(\\d\\d):(\\d\\d):(\\d\\d) \\[Code:ADC")))
                    moments.push_back(std::stoi(time[1]) * 3600 + std::stoi(time[2]) * 60 +
                                      std::stoi(time[3]));
            }
            EXPECT_EQ(reconciled + said, adverts) << b.reference << "\n" << rec << errors;
            if (readAhead && breaks == 1) {
                EXPECT_EQ(reconciled, adverts) << "not read ahead\n" << rec << errors;
            }
            // No silence of more than five seconds (after a one-second advert) goes unsaid.
            std::sort(moments.begin(), moments.end());
            for (size_t k = 1; k < moments.size(); ++k)
                EXPECT_LE(moments[k] - moments[k - 1], 6) << at << "\n" << rec << errors;
        }
        EXPECT_GE(breaks, 1u);
        ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        EXPECT_EQ(Ended(), 0);
        share.Release();
    }
};

} // namespace

TEST_F(ProgramProcessAudiowall, AHungAudiowallCostsNoBreakItsSecondAndNoWord) {
    RunWithAudiowall("hang", "", 35, true);
}

// A minute's hang from just after a break's first advert began: the breaks read ahead play,
// the rest are passed over each advert with its line at its time.
TEST_F(ProgramProcessAudiowall, AMinutesHangCostsNoBreakItsSecondAndNoSilenceUnsaid) {
    RunWithAudiowall("hang", "", 62, true, true);
}

TEST_F(ProgramProcessAudiowall, ACrawlingAudiowallCostsNoBreakItsSecondAndNoWord) {
    RunWithAudiowall("slow 2000", "", 35, true);
}

TEST_F(ProgramProcessAudiowall, AnAudiowallGoneCostsNoBreakItsSecondAndEachAdvertGetsALine) {
    RunWithAudiowall("gone", "", 35);
}

TEST_F(ProgramProcessAudiowall, CartsThatFailTheirReadArePassedOverEachWithALine) {
    RunWithAudiowall("readfail 65536", "*.WAV", 35);
}
