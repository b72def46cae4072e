// File work off the event loop: lanes in order and side by side, slow work told once with its
// end, and whole-file images that the event loop reads without touching the disk.
#include "platform/FileWork.h"
#include "platform/FileImages.h"
#include "platform/FileNumbers.h"
#include "platform/Mmio.h"
#include "support/TestSupport.h"
#include "support/WaveTestSupport.h"

#include <QThread>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <vector>

namespace {

namespace FileWork = Platform::FileWork;
namespace FileImages = Platform::FileImages;
using TestSupport::PumpUntil;

// A gate a job waits at until the test opens it, or the gate ends.
struct Gate {
    ~Gate() {
        open = true;
        FileWork::WaitIdle(10000);
    }
    std::atomic<bool> open{false};
    void Wait() const {
        while (!open)
            QThread::msleep(2);
    }
};

TEST(FileWork, LanesKeepTheirOrderAndOneThatHangsHoldsNoOther) {
    Gate gate;
    std::mutex mutex;
    std::vector<std::string> ran, answered;
    auto note = [&](std::vector<std::string>& list, const std::string& what) {
        std::lock_guard lock(mutex);
        list.push_back(what);
    };
    const auto loop = QThread::currentThread();
    bool answeredOnLoop = true;
    auto post = [&](const std::string& lane, const std::string& what, bool hang) {
        FileWork::Post(
            lane, what,
            [&, what, hang] {
                if (hang) gate.Wait();
                note(ran, what);
            },
            [&, what] {
                answeredOnLoop = answeredOnLoop && QThread::currentThread() == loop;
                note(answered, what);
            });
    };
    post("test:hung", "h1", true);
    post("test:hung", "h2", false);
    for (int i = 1; i <= 5; ++i)
        post("test:free", "f" + std::to_string(i), false);
    EXPECT_EQ(FileWork::Pending("test:hung"), 2u);
    ASSERT_TRUE(PumpUntil([&] { return answered.size() == 5; }, 10000));
    EXPECT_EQ(answered, (std::vector<std::string>{"f1", "f2", "f3", "f4", "f5"}));
    gate.open = true;
    ASSERT_TRUE(PumpUntil([&] { return answered.size() == 7; }, 10000));
    EXPECT_EQ(answered[5], "h1");
    EXPECT_EQ(answered[6], "h2");
    EXPECT_TRUE(answeredOnLoop);
    EXPECT_EQ(FileWork::Pending("test:hung"), 0u);
}

TEST(FileWork, ASlowLaneIsToldOnceAndItsEndWhenItAnswersQuicklyAgain) {
    std::vector<FileWork::SlowNotice> told;
    FileWork::SetSlowSeconds(0.3);
    FileWork::SetSlowTeller([&](const FileWork::SlowNotice& notice) { told.push_back(notice); });
    int done = 0;
    auto post = [&](const std::string& what, Gate* gate) {
        FileWork::Post(
            "test:slow", what,
            [gate] {
                if (gate) gate->Wait();
            },
            [&] { ++done; });
    };
    {
        Gate first, second;
        post("Reading /share/a", &first);
        post("Reading /share/b", &second);
        ASSERT_TRUE(PumpUntil([&] { return !told.empty(); }, 10000));
        first.open = true;
        // The next job is slow too: the lane is still slow, not told again.
        QThread::msleep(900);
        QCoreApplication::processEvents();
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].what, "Reading /share/a");
        EXPECT_FALSE(told[0].ended);
        second.open = true;
        ASSERT_TRUE(PumpUntil([&] { return done == 2; }, 10000));
        EXPECT_EQ(told.size(), 1u);
    }
    post("Reading /share/c", nullptr);
    ASSERT_TRUE(PumpUntil([&] { return done == 3 && told.size() == 2; }, 10000));
    EXPECT_TRUE(told[1].ended);
    EXPECT_EQ(told[1].what, "Reading /share/a"); // the return names what was slow
    EXPECT_GE(told[1].seconds, 0.9);
    // Quick work of a lane that is not slow is never told.
    post("Quick", nullptr);
    ASSERT_TRUE(PumpUntil([&] { return done == 4; }, 10000));
    EXPECT_EQ(told.size(), 2u);
    FileWork::SetSlowTeller({});
    FileWork::SetSlowSeconds(FileWork::kSlowSeconds);
}

TEST(FileWork, AJobThatThrowsCostsItselfAlone) {
    bool after = false;
    FileWork::Post(
        "test:throw", "throws", [] { throw std::runtime_error("x"); },
        [] { throw std::runtime_error("y"); });
    FileWork::Post(
        "test:throw", "after", [] {}, [&] { after = true; });
    EXPECT_TRUE(PumpUntil([&] { return after; }, 10000));
}

class FileImagesTest : public ::testing::Test {
protected:
    std::string Ready(const std::string& path) {
        FileImages::Request(path);
        EXPECT_TRUE(FileImages::WaitFor(path, 10000));
        const FileImages::Image image = FileImages::Find(path);
        EXPECT_EQ(image.state, FileImages::State::Ready) << path << " errno " << image.error;
        return image.bytes ? *image.bytes : "";
    }
    TestSupport::ScratchDir dir;
};

TEST_F(FileImagesTest, AFileIsReadWholeOffTheLoopAndReadFromMemoryAfter) {
    const std::string path = dir.File("LOG.TXT");
    TestSupport::WriteBytes(path, "line one\r\nline two\r\n");
    std::vector<std::string> heard;
    const int id = FileImages::Listen(
        [&](const std::string& key, const FileImages::Image&) { heard.push_back(key); });
    EXPECT_EQ(Ready(path), "line one\r\nline two\r\n");
    ASSERT_TRUE(PumpUntil([&] { return !heard.empty(); }, 10000));
    EXPECT_EQ(heard[0], FileImages::KeyOf(path));
    FileImages::Unlisten(id);

    // Gone from the disk, the image is still read, by number and by mmio.
    std::filesystem::remove(path);
    namespace Files = Platform::FileNumbers;
    const int16_t number = Files::FreeFile();
    ASSERT_EQ(Files::Open(number, path, Files::OpenMode::Input), 0);
    std::string text;
    for (int c; (c = Files::ReadByte(number)) >= 0;)
        text += static_cast<char>(c);
    Files::Close(number);
    EXPECT_EQ(text, "line one\r\nline two\r\n");
    Platform::Mmio::MMIOINFO info;
    auto file = Platform::Mmio::mmioOpen(path, &info, Platform::Mmio::MMIO_READ);
    ASSERT_NE(file, nullptr);
    char bytes[8] = {};
    EXPECT_EQ(Platform::Mmio::mmioRead(file, bytes, 8), 8);
    EXPECT_EQ(std::string(bytes, 8), "line one");
    Platform::Mmio::mmioClose(file, 0);
    FileImages::Forget(path);
    EXPECT_EQ(FileImages::Find(path).state, FileImages::State::None);
    EXPECT_NE(Files::Open(number, path, Files::OpenMode::Input), 0);
}

TEST_F(FileImagesTest, PastTheBoundTheOldestIsDroppedButNeverAKeptOne) {
    const std::string mb(size_t{1} << 20, 'a');
    std::vector<std::string> paths;
    for (const char* name : {"A.WAV", "B.WAV", "C.WAV", "D.WAV", "E.WAV"}) {
        paths.push_back(dir.File(name));
        TestSupport::WriteBytes(paths.back(), mb);
    }
    FileImages::SetMostBytes((size_t{7} << 20) / 2);
    FileImages::Keep("test", {paths[0]});
    for (size_t k = 0; k < 4; ++k)
        Ready(paths[k]);
    // A is the least recently found, but kept: B goes in its place.
    EXPECT_EQ(FileImages::Find(paths[0]).state, FileImages::State::Ready);
    EXPECT_EQ(FileImages::Find(paths[1]).state, FileImages::State::None);
    // Kept no longer, A goes with the rest when room is wanted.
    FileImages::Keep("test", {});
    FileImages::SetMostBytes((size_t{3} << 20) / 2);
    Ready(paths[4]);
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ(FileImages::Find(paths[k]).state, FileImages::State::None) << paths[k];
    FileImages::SetMostBytes(0);
    for (const std::string& path : paths)
        FileImages::Forget(path);
}

TEST_F(FileImagesTest, AFailedReadIsAFailureAndIsTriedAgainWhenAsked) {
    const std::string path = dir.File("MISSING.TXT");
    FileImages::Request(path);
    ASSERT_TRUE(FileImages::WaitFor(path, 10000));
    EXPECT_EQ(FileImages::Find(path).state, FileImages::State::Failed);
    EXPECT_EQ(FileImages::Find(path).error, ENOENT);
    // A folder cannot be read: an error, not an empty file.
    const std::string folder = dir.File("FOLDER");
    std::filesystem::create_directory(folder);
    FileImages::Request(folder);
    ASSERT_TRUE(FileImages::WaitFor(folder, 10000));
    EXPECT_EQ(FileImages::Find(folder).state, FileImages::State::Failed);
    EXPECT_NE(FileImages::Find(folder).error, 0);
    TestSupport::WriteBytes(path, "now here");
    EXPECT_EQ(Ready(path), "now here");
    FileImages::Forget(path);
    FileImages::Forget(folder);
}

TEST_F(FileImagesTest, BytesPutStandAndAChangedFileIsReadAgainOnlyWhenAsked) {
    const std::string path = dir.File("CART.WAV");
    TestSupport::WriteBytes(path, "first");
    EXPECT_EQ(Ready(path), "first");
    TestSupport::WriteBytes(path, "second, longer");
    FileImages::Request(path);
    FileImages::WaitFor(path, 10000);
    EXPECT_EQ(*FileImages::Find(path).bytes, "first");
    FileImages::Request(path, FileImages::Again::IfChanged);
    FileImages::WaitFor(path, 10000);
    EXPECT_EQ(*FileImages::Find(path).bytes, "second, longer");

    // Put while a read runs: the read is dropped, and a later look never reads over put bytes.
    Gate gate;
    FileWork::SetJobHook([&](const std::string&, const std::string& what) {
        if (what.find("CART.WAV") != std::string::npos) gate.Wait();
    });
    TestSupport::WriteBytes(path, "third on disk");
    FileImages::Request(path, FileImages::Again::IfChanged);
    FileImages::Put(path, "ours");
    gate.open = true;
    FileWork::WaitIdle(10000);
    FileWork::SetJobHook({});
    EXPECT_EQ(*FileImages::Find(path).bytes, "ours");
    FileImages::Request(path, FileImages::Again::IfChanged);
    FileWork::WaitIdle(10000);
    EXPECT_EQ(*FileImages::Find(path).bytes, "ours");
    EXPECT_TRUE(FileImages::Find(path).put);
    FileImages::Forget(path);
}

} // namespace
