// Advert files as tools write them and as transfers damage them, on the program as a process: a
// break's middle advert written through a pipe, with a RIFF size of 0, of MPEG data with no
// frames or with frames then garbage, or a correction with no frames renamed over a good advert
// after the cue. Each airs what decodes, with its .REC line of the seconds it aired or none, and
// its line; the good version airs over the correction; a restart tells nothing false. A 35 MB
// file that cannot be played, cued for a minute, is read once.
#include "main_window/ProgramProcessRecordFixture.h"
#include "support/WavBuild.h"
#include "support/WavFixtures.h"

using namespace ProcessTests;

namespace {

std::string AudioFile(const std::string& station, int32_t cart) {
    char name[32];
    std::snprintf(name, sizeof name, "/audiowall/VNT%05d.WAV", cart);
    return station + name;
}

std::string Garbage(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7919 + 13) % 239 & 0xE7);
    return bytes;
}

class AdvertFilesProcess : public RecordProcess {
protected:
    // A second of tone at 44.1 kHz as a layer II stream.
    std::string LayerTwo() {
        const std::string source = station + "/scratch/tone.wav", mp2 = station + "/scratch/a.mp2";
        TestSupport::WriteBytes(
            source, WavFixtures::PcmWav(2, 44100, WavFixtures::Sine(2, 44100, 44100, 440)));
        if (!WavFixtures::RunTool("twolame -b 256 '" + source + "' '" + mp2 + "'")) return {};
        return TestSupport::ReadBytes(mp2);
    }
};

} // namespace

TEST_F(AdvertFilesProcess, EachMiddleAdvertAirsWhatDecodesWithItsLinesAndALargeFileIsReadOnce) {
    // Five breaks of one-second adverts, the first a minute and ten seconds on (cued from the
    // start), then every twelve seconds.
    const QDate day = kTestDay;
    const QDateTime from(day, kMorning);
    clock.Set(from);
    ASSERT_TRUE(MakeDemoStation({{"VNTZEL_DEMO_BREAK_SECONDS", "12"},
                                 {"VNTZEL_DEMO_FIRST_BREAK_SECONDS", "70"},
                                 {"VNTZEL_DEMO_BREAKS", "5"}}));
    const int start = from.time().msecsSinceStartOfDay() / 1000;
    const std::string text = KeptBreaks(TestSupport::ReadBytes(LogOf(day)), start, start + 130);
    TestSupport::WriteBytes(LogOf(day), text);
    const std::vector<LogBreak> log = SplitBreaks(text);
    ASSERT_EQ(log.size(), 5u);
    std::set<int32_t> carts;
    for (const LogBreak& b : log)
        for (int32_t cart : b.carts)
            ASSERT_TRUE(carts.insert(cart).second) << "cart " << cart << " in two breaks";
    LogsTakenEarlier(first);
    const auto middle = [&](size_t b) { return AudioFile(station, log[b].carts[1]); };

    // The first break: its middle advert written by sox through a pipe (sizes "to the end"), its
    // last 35 MB of 24-bit audio at 96 kHz, which cannot be played. Then one of RIFF size 0, two
    // of MPEG that do not decode, and one corrected after its cue.
    std::filesystem::create_directories(station + "/scratch");
    const std::string piped = station + "/scratch/piped.wav";
    ASSERT_TRUE(WavFixtures::RunTool(
        "(sox -n -r 44100 -c 2 -b 16 -t wav - synth 1 sine 440 | cat > '" + piped + "')"));
    TestSupport::ReplaceBytes(middle(0), TestSupport::ReadBytes(piped));
    const std::string large = AudioFile(station, log[0].carts.back());
    constexpr size_t kLarge = size_t{35} << 20;
    TestSupport::ReplaceBytes(
        large,
        WavFixtures::Riff(
            "WAVE", WavFixtures::Chunk("fmt ", WavFixtures::FmtBody(1, 2, 96000, 576000, 6, 24)) +
                        WavFixtures::Chunk("data", std::string(kLarge, '\0'))));
    std::string riffZero = TestSupport::ReadBytes(middle(1));
    riffZero.replace(4, 4, 4, '\0');
    TestSupport::ReplaceBytes(middle(1), riffZero);
    const std::string frames = LayerTwo();
    ASSERT_FALSE(frames.empty());
    TestSupport::ReplaceBytes(middle(2),
                              WavFixtures::MpegWav(Garbage(frames.size()), 2, 44100, 256000));
    TestSupport::ReplaceBytes(middle(3),
                              WavFixtures::MpegWav(frames.substr(0, frames.size() / 2) +
                                                       Garbage(frames.size() - frames.size() / 2),
                                                   2, 44100, 256000));

    StartAt(from);
    ASSERT_NE(Ready(first), 0) << first.errors;
    LoopbackPeer vantor;
    ASSERT_TRUE(LogOnAsPlayoutSystem(vantor));
    // Read once as its break is cued at the start, then only looked at while it waits.
    WaitFor(start + 20);
    const double cued = ProgramCost::BytesRead(program.processId());
    EXPECT_GE(cued, double(kLarge)) << "the large file is read as its break is cued";
    ASSERT_TRUE(WaitUntil([&] { return Reconciled(log[0]) == 2; }, log[0].times.front() + 20))
        << Reconciliation() << ErrorText();
    EXPECT_LT(ProgramCost::BytesRead(program.processId()) - cued, 4e6)
        << "the large file is read again while its break is cued";
    // The correction with no frames lands after the last break's cue.
    WaitFor(log[4].times.front() - 6);
    TestSupport::ReplaceBytes(middle(4),
                              WavFixtures::MpegWav(Garbage(frames.size()), 2, 44100, 256000));
    ASSERT_TRUE(WaitUntil([&] { return CountLines(vantor, "AD_BREAK_COMPLETED") == 5; },
                          log[4].times.front() + 20))
        << vantor.Raw() << ErrorText();
    WaitFor(log[4].times.front() + 8);

    const std::string errors = ErrorText();
    // The seconds of the advert's .REC line ("   1"), "none" without one.
    const auto reconciled = [&](size_t b, size_t k) {
        for (const std::string& line : LinesOf(Reconciliation(), log[b].reference).lines) {
            std::vector<std::string> fields;
            std::istringstream in(line);
            for (std::string field; std::getline(in, field, '|');)
                fields.push_back(field);
            if (fields.size() > 3 && std::atoi(fields[1].c_str()) == log[b].carts[k])
                return fields[3];
        }
        return std::string("none");
    };
    const std::string dated = kTestDay.toString("dd/MM/yyyy").toStdString();
    const auto passedOver = [&](size_t b, size_t k, const std::string& because) {
        return TestSupport::Occurrences(
            errors, "[Code:ADC1] " + log[b].Named(k) + " passed over in the " +
                        ClockText(log[b].times.front()) + " advert break of " + dated +
                        " because its audio file " + AudioFile(station, log[b].carts[k]) +
                        " cannot be played (" + because);
    };
    // Written through a pipe, of RIFF size 0, and the good version over its correction: each airs
    // whole, with its .REC line.
    for (size_t b : {0, 1, 4})
        EXPECT_EQ(reconciled(b, 1), "   1") << b << "\n" << Reconciliation();
    const size_t last = log[0].carts.size() - 1;
    EXPECT_EQ(reconciled(0, last), "none") << "the large file aired";
    EXPECT_EQ(passedOver(0, last, "its audio format cannot be played)"), 1u) << errors;
    // MPEG that does not decode: passed over, none of it aired, its line naming the file and why.
    for (size_t b : {2, 3})
        EXPECT_EQ(reconciled(b, 1), "none") << b << "\n" << Reconciliation();
    EXPECT_EQ(passedOver(2, 1, "its audio does not decode)"), 1u) << errors;
    EXPECT_EQ(passedOver(3, 1, "its audio stops decoding at 0."), 1u) << errors;
    EXPECT_EQ(TestSupport::Occurrences(
                  errors, "[Code:ADC5] " + log[4].Named(1) + ": its audio file " + middle(4) +
                              " changed after it was read and its new version could not be played "
                              "(its audio does not decode): the " +
                              ClockText(log[4].times.front()) + " advert break of " + dated +
                              " plays the version read before"),
              1u)
        << errors;
    // Every other advert aired; the next advert after one passed over started at once.
    for (size_t b = 0; b < log.size(); ++b)
        EXPECT_EQ(Reconciled(log[b]), log[b].carts.size() - (b == 0 ? 1 : b == 2 || b == 3))
            << b << "\n"
            << Reconciliation();
    for (size_t b : {2, 3}) {
        const BreakLines lines = LinesOf(Reconciliation(), log[b].reference);
        ASSERT_GE(lines.times.size(), 2u);
        EXPECT_LE(lines.times[1] - lines.times[0], 2) << "a gap where the advert was passed over";
    }
    EXPECT_EQ(TestSupport::Occurrences(errors, "[Code:ADC2]"), 0u) << errors;
    EXPECT_EQ(TestSupport::Occurrences(Trace(), "unknown error"), 0u);

    // Restarted: nothing of these breaks is told as cut short.
    ShutDown();
    StartAgain();
    ASSERT_NE(Ready(first), 0) << first.errors;
    ShutDown();
    EXPECT_EQ(TestSupport::Occurrences(ErrorText(), "[Code:ADC2]"), 0u) << ErrorText();
}
