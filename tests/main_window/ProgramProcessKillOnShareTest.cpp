// VNTZEL as a process killed (SIGKILL) in a break while its record files crawl on a share (the
// lines of that break and the one before it still waiting for their writer), or while its
// audiowall crawls (the audio read ahead), then started again with the share answering: no
// advert plays twice, each has one line, every line is whole.
#include "main_window/ProgramProcessRecordFixture.h"
#include "support/FaultyShare.h"

#include <regex>

using namespace ProcessTests;

namespace {

// The folder on the crawling share, the files that crawl, and whether the break before the kill
// played whole (its audio was read ahead before the share turned).
struct Crawl {
    std::string name, folder, files;
    bool beforeWhole;
};

} // namespace

class KillOnShare : public RecordProcess, public ::testing::WithParamInterface<Crawl> {
protected:
    void TearDown() override {
        share.Set("ok");
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(kStartMs);
        }
        share.Release();
        RecordProcess::TearDown();
    }
    // The lines that account for an advert of a break: reconciled, or said cut short, unplayed
    // or passed over.
    size_t Accounted(const LogBreak& b, int32_t cart) const {
        size_t lines = 0;
        for (const LogBreak& played : SplitBreaks(Reconciliation()))
            if (played.reference == b.reference)
                lines +=
                    static_cast<size_t>(std::count(played.carts.begin(), played.carts.end(), cart));
        const std::regex passed("\\[Code:ADC1\\] Cart " + std::to_string(cart) +
                                " \\(.*\\) passed over in the " + ClockText(b.times.front()) +
                                " advert break");
        for (const std::string& line : TextLines(ErrorText()))
            if (std::regex_search(line, passed)) ++lines;
        const size_t i =
            static_cast<size_t>(std::find(b.carts.begin(), b.carts.end(), cart) - b.carts.begin());
        return lines + TestSupport::Occurrences(ErrorText(), "[Code:ADC2] " + b.Named(i));
    }
    TestSupport::FaultyShare share;
};

TEST_P(KillOnShare, KilledInABreakItPlaysNoAdvertTwiceAndLosesNoLine) {
    if (!TestSupport::FaultyShare::CanMount())
        GTEST_SKIP() << TestSupport::FaultyShare::WhyNot()
                     << " (lines held at a kill are tested on a seam in test_core)";
    clock.Set(QDateTime(kTestDay, kMorning));
    ASSERT_TRUE(MakeDemoStation({{"VNTZEL_DEMO_BREAK_SECONDS", "20"},
                                 {"VNTZEL_DEMO_FIRST_BREAK_SECONDS", "20"},
                                 {"VNTZEL_DEMO_BREAKS", "10"},
                                 {"VNTZEL_DEMO_CART_SECONDS", "3"}}));
    LogsTakenEarlier(first);
    const std::vector<LogBreak> log = SplitBreaks(TestSupport::ReadBytes(LogOf(kTestDay)));
    ASSERT_TRUE(share.Over(station + GetParam().folder)) << share.Error();
    StartAgain();
    uint16_t port = Ready(first);
    ASSERT_NE(port, 0) << first.errors;
    double killed = 0;
    {
        LoopbackPeer slave;
        ASSERT_TRUE(slave.Connect(port));
        ASSERT_TRUE(PumpUntil([&] { return CountLines(slave, "AD_PLAY") >= 1; }, kStartMs));
        share.Set("slow 3000", GetParam().files);
        ASSERT_TRUE(PumpUntil([&] { return CountLines(slave, "AD_PLAY") >= 2; }, kStartMs));
        PumpUntil([] { return false; }, 1500);
        killed = Seconds();
        KillHard();
    }
    share.Set("ok");
    const auto at = std::find_if(log.rbegin(), log.rend(),
                                 [&](const LogBreak& b) { return b.times.front() <= killed; });
    ASSERT_TRUE(at != log.rend() && at + 1 != log.rend());
    const LogBreak cut = *at, before = *(at + 1), next = BreakAfter(log, cut.times.front());
    // Started again, it plays the next break and ends.
    StartAgain();
    port = Ready(first);
    ASSERT_NE(port, 0) << first.errors;
    ASSERT_TRUE(WaitUntil([&] { return Whole(next); }, next.times.front() + 30))
        << Reconciliation();
    ShutDown();

    const std::string dump = Reconciliation() + ErrorText() + DoneText() + first.errors;
    // The break before played whole, and the one cut is not played again: each advert of it is
    // reconciled or said cut short or unplayed, once.
    EXPECT_TRUE(Whole(before) || !GetParam().beforeWhole) << dump;
    for (const LogBreak* b : {&before, &cut})
        for (const int32_t cart : b->carts)
            EXPECT_EQ(Accounted(*b, cart), 1u) << b->reference << " cart " << cart << "\n" << dump;
    EXPECT_EQ(TestSupport::Occurrences(DoneText(), ClockText(cut.times.front()) + "\tplayed\t"), 1u)
        << dump;
    EXPECT_EQ(ErrorText().find("[Code:ADT4] Playing " + ClockText(cut.times.front())),
              std::string::npos)
        << dump;
    size_t lines = 0;
    for (const LogBreak& b : SplitBreaks(Reconciliation()))
        lines += b.carts.size();
    EXPECT_EQ(TestSupport::Occurrences(Reconciliation(), "\r\n"), lines) << dump;
    EXPECT_TRUE(NoLineKept(KeptFileIn(station + "/windows")));
}

INSTANTIATE_TEST_SUITE_P(
    Shares, KillOnShare,
    ::testing::Values(Crawl{"RecordFiles", "/app/dest", "*.[EDR][ROE]*", true}, // .ERR .DONE .REC
                      Crawl{"Audiowall", "/audiowall", "*.WAV", false}),
    [](const ::testing::TestParamInfo<Crawl>& info) { return info.param.name; });
