#include "CartsFixture.h"

#include "platform/Clock.h"
#include "platform/FileWork.h"
#include "platform/Files.h"
#include "support/WavBuild.h"
#include "support/WaveTestSupport.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

using namespace Vantor_Cart_Routines;
using CartsTest::AudiowallTest;
using CartsTest::Padded;
using CartsTest::Record;
using TestSupport::ReadBytes;
using TestSupport::ScriptedBoxes;
using TestSupport::WriteBytes;
namespace fs = std::filesystem;

namespace {

class CartFilesTest : public AudiowallTest {
protected:
    void SetUp() override {
        wall_ = UseFolder("wall", 1, 10);
        high_ = UseFolder("high", 11, 11);
    }
    std::string wall_, high_;
};

} // namespace

TEST_F(CartFilesTest, StemsAndLocations) {
    EXPECT_EQ(GetCartBaseName(42), wall_ + "/VNT00042");
    EXPECT_EQ(GetCartBaseName(9999), wall_ + "/VNT09999");
    EXPECT_EQ(GetCartBaseName(0), "");
    EXPECT_EQ(GetCartBaseName(10000), "");
    Settings().Audio.NoCarts = 10500;
    EXPECT_EQ(GetCartBaseName(10001), high_ + "/VNT10001");
    EXPECT_EQ(GetCartPartLocation(0), high_);
    EXPECT_EQ(GetCartPartLocation(10500), high_);
    EXPECT_EQ(GetCartPartLocation(10501), "");
    EXPECT_EQ(GetCartPartLocation(-1), "");
    // A part without a Location has no files at all, not files at the root.
    Part(2).Location = "";
    EXPECT_EQ(GetCartBaseName(1500), "");
    EXPECT_EQ(GetCartAudioFileName(1500, false, false), "");
}

TEST_F(CartFilesTest, AudioFileAndLinks) {
    std::string stem = wall_ + "/VNT00042";
    EXPECT_EQ(GetCartAudioFileName(42, false, false), stem + ".WAV");
    WriteBytes(stem + ".FLK", "/media/other place/spot.wav\r\nsecond line\r\n");
    EXPECT_EQ(GetCartAudioFileName(42, false, false), stem + ".WAV"); // linking is off
    Settings().Audio.AllowAudioFileLinking = 1;
    EXPECT_EQ(GetCartAudioFileName(42, false, false), "/media/other place/spot.wav");
    EXPECT_EQ(GetCartAudioFileName(42, false, true), "\"/media/other place/spot.wav\"");
    EXPECT_EQ(GetCartAudioFileName(42, true, false), stem + ".WAV");
    WriteBytes(stem + ".FLK", "\r\n/ignored.wav\r\n");
    EXPECT_EQ(GetCartAudioFileName(42, false, false), stem + ".WAV");
    WriteBytes(stem + ".FLK", "");
    EXPECT_EQ(GetCartAudioFileName(42, false, false), stem + ".WAV");
    // A link file copied with another spelling is found too.
    fs::remove(stem + ".FLK");
    WriteBytes(wall_ + "/vnt00042.flk", "/x/y.wav");
    EXPECT_EQ(GetCartAudioFileName(42, false, false), "/x/y.wav");

    Part(1).Location = dir_.File("with space");
    EXPECT_EQ(GetCartAudioFileName(1, false, true),
              "\"" + dir_.File("with space") + "/VNT00001.WAV\"");
}

TEST_F(CartFilesTest, NotesFile) {
    std::string stem = wall_ + "/VNT00007";
    bool exists = true;
    EXPECT_EQ(GetCartNotesFileName(7, exists), stem + ".RTF");
    EXPECT_FALSE(exists);
    WriteBytes(stem + ".TXT", "notes");
    EXPECT_EQ(GetCartNotesFileName(7, exists), stem + ".TXT");
    EXPECT_TRUE(exists);
    WriteBytes(stem + ".RTF", "{\\rtf1}");
    exists = false;
    EXPECT_EQ(GetCartNotesFileName(7, exists), stem + ".RTF");
    EXPECT_TRUE(exists);
    exists = true;
    EXPECT_EQ(GetCartNotesFileName(0, exists), "");
    EXPECT_TRUE(exists); // unchanged for a number out of range
}

TEST_F(CartFilesTest, DeleteCartKeepsAudioUnlessAsked) {
    ASSERT_EQ(ConnectAudiowallParts(0, true), 0);
    CartRecord rec;
    rec.Description1 = Padded("Going");
    rec.TotalLength = 4;
    ASSERT_EQ(WriteCart(rec, 42, false, false), 0);
    std::string stem = wall_ + "/VNT00042";
    for (const char* ext : {".WAV", ".RTF", ".TXT", ".INF", ".FLK", ".LST"})
        WriteBytes(stem + ext, "x");
    WriteBytes(wall_ + "/vnt00042.wav", "second spelling");
    WriteBytes(wall_ + "/VNT00420.WAV", "another cart"); // cart 420
    WriteBytes(wall_ + "/VNT000421.INF", "a longer number");
    std::string linked = dir_.File("linked.wav");
    WriteBytes(linked, "linked audio");
    WriteBytes(stem + ".FLK", linked);
    Settings().Audio.AllowAudioFileLinking = 1;

    ScriptedBoxes boxes;
    EXPECT_EQ(DeleteCart(42, false, false, false), 0);
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_TRUE(fs::exists(stem + ".WAV"));
    EXPECT_TRUE(fs::exists(wall_ + "/vnt00042.wav"));
    for (const char* ext : {".RTF", ".TXT", ".INF", ".FLK", ".LST"})
        EXPECT_FALSE(fs::exists(stem + ext)) << ext;
    EXPECT_TRUE(fs::exists(wall_ + "/VNT00420.WAV"));
    EXPECT_TRUE(fs::exists(wall_ + "/VNT000421.INF"));
    // The blank record went through WriteCart: an empty cart under the default title.
    std::string stored = Record(ReadBytes(ListFile(1)), 42);
    EXPECT_EQ(stored.substr(0, 20), "Vantor Cart         ");
    EXPECT_EQ(stored.substr(274, 4), CartsTest::Hex("000080BF"));
    EXPECT_EQ(ReadCart(rec, 42), 0);
    EXPECT_EQ(rec, context_.Carts.BlankCartRecord);

    WriteBytes(stem + ".FLK", linked);
    EXPECT_EQ(DeleteCart(42, true, false, false), 0);
    EXPECT_FALSE(fs::exists(stem + ".WAV"));
    EXPECT_TRUE(fs::exists(linked)); // a link is never followed
    EXPECT_EQ(DeleteCart(0, true, false, false), -1);
    EXPECT_EQ(DeleteCart(10000, true, false, false), -1);
}

TEST_F(CartFilesTest, BackupGoesIntoTheDatedFolder) {
    TestSupport::FrozenClock clock(Platform::Clock::SerialOfDate(2026, 12, 8), 3600);
    ASSERT_EQ(ConnectAudiowallParts(0, true), 0); // makes Carts1.lst .. Carts10.lst
    Part(11).Location = "";
    BackupAudiowallLists(false);
    std::string dated = wall_ + "/Backups/2026-12-08";
    ASSERT_TRUE(fs::is_directory(dated));
    for (int p = 1; p <= 10; ++p)
        EXPECT_EQ(ReadBytes(dated + "/Carts" + std::to_string(p) + ".lst"), ReadBytes(ListFile(p)))
            << p;

    // A second backup on the same day keeps the first copy, unless forced.
    CartRecord rec;
    rec.TotalLength = 2;
    ASSERT_EQ(WriteCart(rec, 1, false, false), 0);
    std::string first = ReadBytes(dated + "/Carts1.lst");
    BackupAudiowallLists(false);
    EXPECT_EQ(ReadBytes(dated + "/Carts1.lst"), first);
    BackupAudiowallLists(true);
    EXPECT_EQ(ReadBytes(dated + "/Carts1.lst"), ReadBytes(ListFile(1)));
    EXPECT_NE(ReadBytes(dated + "/Carts1.lst"), first);
}

TEST_F(CartFilesTest, AudioIsReadBeforeNotesAndItsLinkFromMemory) {
    Settings().Audio.AllowAudioFileLinking = 1;
    const std::string stem = wall_ + "/VNT00009";
    // In the audiowall's folder: its reads and the notes' share one lane, in order.
    const std::string linked = wall_ + "/SPOT.WAV";
    const std::string spot = WavFixtures::PcmWav(1, 8000, WavFixtures::Sine(1, 8000, 80, 440));
    WriteBytes(linked, spot);
    WriteBytes(stem + ".FLK", linked + "\r\n");
    WriteBytes(stem + ".RTF", "{\\rtf1}");
    std::mutex mutex;
    std::vector<std::string> jobs;
    Platform::FileWork::SetJobHook([&](const std::string&, const std::string& what) {
        std::lock_guard lock(mutex);
        jobs.push_back(what.substr(what.rfind('/') + 1));
    });
    std::string audio;
    EXPECT_FALSE(CartAudioFileInMemory(9, audio)); // the link not read yet
    EXPECT_EQ(CartAudioImage(9).state, Platform::FileImages::State::None);
    RequestCartAudio(9);
    TestSupport::FinishFileWork();
    ASSERT_TRUE(CartAudioFileInMemory(9, audio));
    EXPECT_EQ(audio, linked);
    RequestCartAudio(9);
    bool exists = true;
    EXPECT_EQ(CartNotesFileInMemory(9, exists), stem + ".RTF");
    EXPECT_FALSE(exists); // not read yet: none, and no look at the disk
    TestSupport::FinishFileWork();
    Platform::FileWork::SetJobHook({});
    // The link, then its audio; the notes only once asked for, behind the audio.
    EXPECT_EQ(jobs, (std::vector<std::string>{"VNT00009.FLK", "SPOT.WAV", "VNT00009.RTF",
                                              "VNT00009.TXT"}));
    // Gone from the disk, the link, the audio and the notes are known from memory.
    fs::remove(stem + ".FLK");
    fs::remove(linked);
    fs::remove(stem + ".RTF");
    ASSERT_TRUE(CartAudioFileInMemory(9, audio));
    EXPECT_EQ(audio, linked);
    const Platform::FileImages::Image image = CartAudioImage(9);
    EXPECT_EQ(image.state, Platform::FileImages::State::Ready);
    ASSERT_TRUE(image.bytes);
    EXPECT_EQ(*image.bytes, spot);
    EXPECT_EQ(CartNotesFileInMemory(9, exists), stem + ".RTF");
    EXPECT_TRUE(exists);
    // That look asked again: notes removed, and notes written later, are known at the next load.
    TestSupport::FinishFileWork();
    CartNotesFileInMemory(9, exists);
    EXPECT_FALSE(exists);
    WriteBytes(stem + ".TXT", "notes");
    CartNotesFileInMemory(9, exists);
    TestSupport::FinishFileWork();
    EXPECT_EQ(CartNotesFileInMemory(9, exists), stem + ".TXT");
    EXPECT_TRUE(exists);
}

TEST_F(CartFilesTest, TheAudioOfSeveralCartsIsReadAtOnceAndNeverBehindTheFoldersOtherReads) {
    const std::string list = wall_ + "/Carts1.lst";
    WriteBytes(list, std::string(3000, ' '));
    for (int32_t cart : {1, 2, 3})
        WriteBytes(GetCartBaseName(cart) + ".WAV",
                   WavFixtures::PcmWav(1, 8000, std::vector<int16_t>(static_cast<size_t>(cart))));
    // The list's read hangs; each audio read waits (a while at most) for the others to start.
    std::atomic<bool> listHeld{true};
    std::atomic<int> inside{0}, most{0};
    Platform::FileWork::SetJobHook([&](const std::string&, const std::string& what) {
        if (what.find("Carts1.lst") != std::string::npos) {
            while (listHeld)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return;
        }
        if (what.find(".WAV") == std::string::npos) return;
        most = std::max(most.load(), ++inside);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (inside < 3 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    });
    Platform::FileImages::Forget(list);
    Platform::FileImages::Request(list);
    bool exists = false;
    CartNotesFileInMemory(1, exists); // notes asked for before the audio, behind the list
    for (int32_t cart : {1, 2, 3})
        RequestCartAudio(cart);
    const bool read = TestSupport::PumpUntil(
        [] {
            for (int32_t cart : {1, 2, 3})
                if (CartAudioImage(cart).state != Platform::FileImages::State::Ready) return false;
            return true;
        },
        10000);
    const bool listStillHeld = Platform::FileImages::Find(list).reading;
    listHeld = false;
    TestSupport::FinishFileWork();
    Platform::FileWork::SetJobHook({});
    EXPECT_TRUE(read) << "the audio waited behind the list's read";
    EXPECT_TRUE(listStillHeld);
    EXPECT_EQ(most, 3);
    EXPECT_EQ(CartAudioImage(2).bytes->size(), 48u);

    // Audio in memory is looked at again only a while after its last look.
    std::atomic<int> looks{0};
    Platform::FileWork::SetJobHook([&](const std::string&, const std::string& what) {
        if (what.find("VNT00002.WAV") != std::string::npos) ++looks;
    });
    RequestCartAudio(2);
    TestSupport::FinishFileWork();
    EXPECT_EQ(looks, 0);
    Platform::Clock::Advance(kLookAgainMs / 1000.0);
    RequestCartAudio(2);
    TestSupport::FinishFileWork();
    Platform::FileWork::SetJobHook({});
    Platform::Clock::UseSystemClock();
    EXPECT_EQ(looks, 1);
}

TEST_F(CartFilesTest, AVersionRefusedIsLookedAtNotReadTillItsFileChangesThoughItsSizeAndTimeStay) {
    // A format that cannot be played; then the same bytes put right, sent again by a copy that
    // keeps its source's time: the same size and modification time, another change time.
    const std::string file = wall_ + "/VNT00003.WAV";
    const std::string good = WavFixtures::PcmWav(2, 44100, WavFixtures::Sine(2, 44100, 4410, 440));
    std::string bad = good;
    bad.replace(20, 16, WavFixtures::FmtBody(1, 2, 96000, 576000, 6, 24));
    std::atomic<int> reads = 0;
    Platform::FileImages::SetReadHook([&](const std::string&, size_t) { return ++reads, 0; });
    WriteBytes(file, bad);
    for (int look = 0; look < 3; ++look) {
        RequestCartAudio(3, true);
        TestSupport::FinishFileWork();
    }
    EXPECT_EQ(CartAudioImage(3).error, kAudioFormat);
    EXPECT_EQ(reads, 1) << "read again unchanged";
    const auto time = fs::last_write_time(file);
    WriteBytes(file + ".part", good);
    // File times tick by the kernel's coarse clock: the copy's change time is a later tick.
    Platform::FileFingerprint before, copy;
    ASSERT_TRUE(Platform::FileFingerprintOf(file, before));
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        fs::last_write_time(file + ".part", time);
        ASSERT_TRUE(Platform::FileFingerprintOf(file + ".part", copy));
    } while (copy.changed == before.changed);
    fs::rename(file + ".part", file);
    RequestCartAudio(3, true);
    TestSupport::FinishFileWork();
    Platform::FileImages::SetReadHook({});
    EXPECT_EQ(CartAudioImage(3).state, Platform::FileImages::State::Ready);
    EXPECT_EQ(reads, 2);
}
