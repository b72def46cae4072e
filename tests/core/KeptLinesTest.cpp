// Lines kept while their file refuses them: written whole, in order, once, when it takes lines
// again; the failure and the return told once; what is past the limit counted and told.
#include "support/RefusingDisk.h"
#include "support/TestSupport.h"
#include "support/WaveTestSupport.h"

#include "core/GeneralFunctions.h"
#include "core/KeptLines.h"
#include "platform/AppendFile.h"

#include <cerrno>
#include <condition_variable>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The trace in a scratch system drive; what is told about one file is kept.
class Kept : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("VNTZEL_SYSTEMDRIVE", QByteArray::fromStdString(traces.Path()));
        teller = GeneralFunctions::AddProblemTeller([this](const std::string& text) {
            if (text.find(about) != std::string::npos) told.push_back(text);
        });
    }
    void TearDown() override {
        GeneralFunctions::RemoveProblemTeller(teller);
        qunsetenv("VNTZEL_SYSTEMDRIVE");
        EXPECT_EQ(KeptLines::Count(), 0u) << "lines left for the next test";
    }
    // Line i: its number first, of a size that crosses pages and limits mid-line.
    static std::string Line(int i) {
        return std::to_string(i) + "|" + std::string(60, static_cast<char>('a' + i % 26));
    }
    // Appends lines from next on until one is kept (none of them was written in part).
    void AppendUntilKept(const std::string& file, int& next) {
        for (const int end = next + 200; KeptLines::Count() == 0 && next < end; ++next)
            KeptLines::Append(file, Line(next));
        ASSERT_EQ(KeptLines::Count(), 1u);
    }
    static std::string Lines(int from, int to) {
        std::string text;
        for (int i = from; i < to; ++i)
            text += Line(i) + "\r\n";
        return text;
    }

    TestSupport::ScratchDir traces;
    std::string about;
    std::vector<std::string> told;
    int teller = 0;
};

using Sync = std::pair<Platform::SyncKind, std::string>;
constexpr auto kFile = Platform::SyncKind::File;
constexpr auto kFolder = Platform::SyncKind::Folder;

// Every sync the worker makes, by kind and path: held at a gate while held, as a slow disk
// holds them, or failed with an errno.
class Syncs {
public:
    Syncs() {
        Platform::SetSyncHook([this](Platform::SyncKind kind, const std::string& path) {
            std::unique_lock lock(mutex_);
            made_.emplace_back(kind, path);
            onMain_ = onMain_ || std::this_thread::get_id() == main_;
            changed_.notify_all();
            changed_.wait_for(lock, std::chrono::seconds(30), [this] { return !held_; });
            return error_;
        });
    }
    ~Syncs() {
        Hold(false);
        TestSupport::FinishFileWork();
        Platform::SetSyncHook({});
    }
    void Hold(bool held) {
        std::lock_guard lock(mutex_);
        held_ = held;
        changed_.notify_all();
    }
    void Fail(int error) {
        std::lock_guard lock(mutex_);
        error_ = error;
    }
    // Waits until n syncs were begun.
    bool Begun(size_t n) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return made_.size() >= n; });
    }
    std::vector<Sync> Made() {
        TestSupport::FinishFileWork();
        std::lock_guard lock(mutex_);
        return std::exchange(made_, {});
    }
    bool OnMainThread() {
        std::lock_guard lock(mutex_);
        return onMain_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Sync> made_;
    bool held_ = false, onMain_ = false;
    int error_ = 0;
    const std::thread::id main_ = std::this_thread::get_id();
};

} // namespace

// A power cut left a cut line in the .REC and the .DONE: each new line goes on a line of its
// own, the cut one stays. Each line is written at once and synced after, off the main thread,
// in order, a new file's folder entry too; a failed sync is told when it starts and ends.
TEST_F(Kept, LinesGoOnLinesOfTheirOwnAndOnDiskOffTheMainThread) {
    const std::string folder = traces.File("dest");
    fs::create_directories(folder);
    const std::string rec = folder + "/261211.REC", err = folder + "/261211.ERR",
                      done = folder + "/261211.DONE";
    const std::string cutRec = "14:25:24|NE  |       3|Riverside", cutDone = "14:44:14\tpla";
    TestSupport::WriteBytes(rec, cutRec);
    TestSupport::WriteBytes(done, cutDone);
    about = rec;
    Syncs syncs;
    syncs.Hold(true);
    KeptLines::Append(rec, "14:25:41|NE  |       7|Coastline");
    ASSERT_TRUE(syncs.Begun(1)); // the line's sync is held, and the line is in
    EXPECT_EQ(TestSupport::ReadBytes(rec), cutRec + "\r\n14:25:41|NE  |       7|Coastline\r\n");
    KeptLines::Append(err, "error");
    KeptLines::Append(done, "14:44:18\tplayed");
    KeptLines::Append(rec, "14:26:00");
    syncs.Hold(false);
    EXPECT_EQ(syncs.Made(),
              (std::vector<Sync>{
                  {kFile, rec}, {kFile, err}, {kFolder, folder}, {kFile, done}, {kFile, rec}}));
    EXPECT_FALSE(syncs.OnMainThread());
    EXPECT_EQ(TestSupport::ReadBytes(done), cutDone + "\r\n14:44:18\tplayed\r\n");
    EXPECT_EQ(TestSupport::ReadBytes(err), "error\r\n");

    syncs.Fail(EIO);
    KeptLines::Append(rec, "14:27:00");
    KeptLines::Append(rec, "14:28:00");
    EXPECT_EQ(syncs.Made().size(), 2u);
    syncs.Fail(0);
    KeptLines::Append(rec, "14:29:00");
    EXPECT_EQ(syncs.Made().size(), 1u);
    EXPECT_EQ(told, (std::vector<std::string>{
                        "Cannot put the lines of " + rec +
                            " on disk (Input/output error): a power cut may lose them",
                        "The lines of " + rec + " go on disk again"}));
    EXPECT_EQ(TestSupport::Occurrences(TestSupport::ReadBytes(rec), "14:2"), 6u);
}

TEST_F(Kept, AFileThatFillsMidLineTakesItsKeptLinesWholeInOrderOnceFreed) {
    TestSupport::RefusingDisk disk;
    const std::string rec = about = disk.File("261207.REC");
    int next = 0;
    for (; next < 3; ++next)
        KeptLines::Append(rec, Line(next));
    disk.Fill(rec);
    AppendUntilKept(rec, next);
    const int firstKept = next - 1;
    KeptLines::Append(rec, Line(next++));
    KeptLines::Append(rec, Line(next++));
    EXPECT_EQ(KeptLines::Count(), 3u);
    // The line cut by the full disk was taken back: the file ends with its last whole line.
    EXPECT_EQ(TestSupport::ReadBytes(rec), Lines(0, firstKept));
    const std::string refused = "Cannot write to " + rec + " (" + disk.Cause() +
                                "): its lines are kept and written when it takes them again";
    EXPECT_EQ(told, std::vector<std::string>{refused});

    // The next line once freed writes the kept ones first.
    disk.Free();
    KeptLines::Append(rec, Line(next++));
    EXPECT_EQ(TestSupport::ReadBytes(rec), Lines(0, next));
    EXPECT_EQ(KeptLines::Count(), 0u);
    EXPECT_EQ(told, (std::vector<std::string>{refused, rec + " takes lines again: 3 kept lines "
                                                             "written"}));

    // A second failure: its kept line is written by the retries, with no line after it.
    disk.Fill(rec);
    AppendUntilKept(rec, next);
    EXPECT_EQ(told.size(), 3u);
    disk.Free();
    EXPECT_TRUE(TestSupport::PumpUntil([] { return KeptLines::Count() == 0; }, 30000));
    EXPECT_EQ(TestSupport::ReadBytes(rec), Lines(0, next));
    ASSERT_EQ(told.size(), 4u);
    EXPECT_EQ(told[3], rec + " takes lines again: 1 kept lines written");
}

TEST_F(Kept, PastTheLimitLinesAreLostCountedAndToldOnceEach) {
    const std::string folder = traces.File("dest");
    const std::string err = about = folder + "/261207.ERR";
    const std::string line(1000, 'e');
    const size_t room = KeptLines::kLimitBytes / (line.size() + 2);
    for (size_t i = 0; i < room + 54; ++i)
        KeptLines::Append(err, line);
    EXPECT_EQ(KeptLines::Count(), room);
    EXPECT_EQ(told, (std::vector<std::string>{
                        "Cannot write to " + err +
                            " (No such file or directory): its lines are kept and written when "
                            "it takes them again",
                        "Lines for " + err + " lost: more than 1 MB kept"}));

    // A file whose every line was lost is taken only when a line goes in, not by the retries
    // while it still refuses.
    const std::string other = traces.File("other") + "/261207.ERR";
    TestSupport::ToldProblems toldOther;
    KeptLines::Append(other, line);
    KeptLines::RetryNow();
    KeptLines::RetryNow();
    KeptLines::Append(other, line);
    EXPECT_EQ(toldOther.Count(other), 2u);
    fs::create_directories(traces.File("other"));
    KeptLines::Append(other, "taken");
    EXPECT_EQ(TestSupport::ReadBytes(other), "taken\r\n");
    ASSERT_EQ(toldOther.Count(other), 4u);
    EXPECT_EQ(toldOther.Told().back(), other + " takes lines again: 0 kept lines written");

    fs::create_directories(folder);
    KeptLines::Append(err, "last");
    std::string expected;
    for (size_t i = 0; i < room; ++i)
        expected += line + "\r\n";
    EXPECT_EQ(TestSupport::ReadBytes(err), expected + "last\r\n");
    ASSERT_EQ(told.size(), 4u);
    EXPECT_EQ(told[2], "54 lines for " + err + " lost: more than 1 MB kept");
    EXPECT_EQ(told[3], err + " takes lines again: " + std::to_string(room) + " kept lines written");

    // Lines still kept as the program ends are told lost, after a last try.
    const std::string rec = about = traces.File("gone") + "/261207.REC";
    KeptLines::Append(rec, "one");
    KeptLines::Append(rec, "two");
    KeptLines::WriteBeforeEnd();
    EXPECT_EQ(told.back(),
              "2 kept lines for " + rec + " lost: the program ended before it took them");
    fs::create_directories(traces.File("gone"));
    KeptLines::WriteBeforeEnd();
    EXPECT_EQ(TestSupport::ReadBytes(rec), "one\r\ntwo\r\n");
}
