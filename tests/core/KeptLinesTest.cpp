// Lines appended on their file's writer lane, kept while it refuses them or another program
// holds its lock: written whole, in order, once, when it takes lines again; the failure and the
// return told once; what is past the limit counted and told.
#include "support/RefusingDisk.h"
#include "support/TestSupport.h"
#include "support/WaveTestSupport.h"

#include "core/GeneralFunctions.h"
#include "core/KeptDisk.h"
#include "core/KeptFile.h"
#include "core/KeptLines.h"
#include "platform/AppendFile.h"
#include "platform/FileWork.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/file.h>
#include <sys/resource.h>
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
    // Appends a line and waits for its writer's answer.
    static void AppendNow(const std::string& file, const std::string& line) {
        KeptLines::Append(file, line);
        TestSupport::FinishFileWork();
    }
    // Appends lines from next on until one is kept (none of them was written in part).
    void AppendUntilKept(const std::string& file, int& next) {
        for (const int end = next + 200; KeptLines::Count() == 0 && next < end; ++next)
            AppendNow(file, Line(next));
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
            return kind == Platform::SyncKind::File ? error_ : folderError_;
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
    void Fail(int error, int folderError = 0) {
        std::lock_guard lock(mutex_);
        error_ = error;
        folderError_ = folderError;
    }
    // Waits until n syncs were begun.
    bool Begun(size_t n) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return made_.size() >= n; });
    }
    // The syncs made, sorted (files sync side by side).
    size_t Count() {
        std::lock_guard lock(mutex_);
        return made_.size();
    }
    std::vector<Sync> Made() {
        TestSupport::FinishFileWork();
        std::lock_guard lock(mutex_);
        std::sort(made_.begin(), made_.end());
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
    int error_ = 0, folderError_ = 0;
    const std::thread::id main_ = std::this_thread::get_id();
};

} // namespace

// Whether another program may lock the file now (flock and fcntl), as a collector does.
bool OthersMayLock(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    const bool free =
        fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fcntl(fd, F_OFD_SETLK, &whole) == 0;
    if (fd >= 0) ::close(fd);
    return free;
}

// The lines a kept-lines file holds not yet written; once all are, it holds their files' places
// alone.
size_t LinesKeptIn(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const KeptLines::KeptRead read = KeptLines::ReadKeptFile(fd, KeptLines::kLimitBytes);
    ::close(fd);
    EXPECT_EQ(read.damaged, 0u);
    return read.lines.size();
}

// Files of this process open on path.
size_t OpenOn(const std::string& path) {
    size_t count = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        if (fs::read_symlink(entry.path(), ec) == path) ++count;
    }
    return count;
}

// A power cut left a cut line in the .REC and the .DONE: each new line goes on a line of its
// own, the cut one stays. Each line is written, its lock let go, then synced off the main thread;
// while a file's sync is held, its later lines share one sync; a new file's folder entry is
// synced too. A failed sync, of the file or of a new file's folder, is told when it starts and
// ends, whichever write it follows.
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
    ASSERT_TRUE(syncs.Begun(1)); // the line's sync is held, and the line is in, unlocked
    EXPECT_EQ(TestSupport::ReadBytes(rec), cutRec + "\r\n14:25:41|NE  |       7|Coastline\r\n");
    EXPECT_TRUE(OthersMayLock(rec));
    KeptLines::Append(err, "error");
    KeptLines::Append(done, "14:44:18\tplayed");
    // In order of their making: each waits for the .REC's line to be answered.
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return syncs.Count() >= 3; }, 30000));
    for (const char* line : {"14:26:00", "14:26:01", "14:26:02"}) {
        KeptLines::Append(rec, line);
        ASSERT_TRUE(TestSupport::PumpUntil([&] { return KeptLines::Count() == 0; }, 10000));
    }
    EXPECT_LE(OpenOn(rec), 2u) << "one syncing, one waiting";
    syncs.Hold(false);
    EXPECT_EQ(syncs.Made(),
              (std::vector<Sync>{
                  {kFile, done}, {kFile, err}, {kFile, rec}, {kFile, rec}, {kFolder, folder}}));
    EXPECT_FALSE(syncs.OnMainThread());
    EXPECT_EQ(TestSupport::ReadBytes(done), cutDone + "\r\n14:44:18\tplayed\r\n");
    EXPECT_EQ(TestSupport::ReadBytes(err), "error\r\n");

    syncs.Fail(EIO);
    AppendNow(rec, "14:27:00");
    AppendNow(rec, "14:28:00");
    EXPECT_EQ(syncs.Made().size(), 2u);
    syncs.Fail(0);
    AppendNow(rec, "14:29:00");
    EXPECT_EQ(syncs.Made().size(), 1u);
    EXPECT_EQ(told, (std::vector<std::string>{
                        "Cannot put the lines of " + rec +
                            " on disk (Input/output error): a power cut may lose them",
                        "The lines of " + rec + " go on disk again"}));
    EXPECT_EQ(TestSupport::Occurrences(TestSupport::ReadBytes(rec), "14:2"), 8u);

    const std::string added = about = folder + "/261212.REC";
    told.clear();
    syncs.Fail(0, EIO);
    AppendNow(added, "14:30:00");
    EXPECT_EQ(syncs.Made(), (std::vector<Sync>{{kFile, added}, {kFolder, folder}}));
    syncs.Fail(0);
    AppendNow(added, "14:31:00");
    EXPECT_EQ(told, (std::vector<std::string>{
                        "Cannot put the lines of " + added +
                            " on disk (Input/output error): a power cut may lose them",
                        "The lines of " + added + " go on disk again"}));
}

// A collector locks the .REC, reads it and empties it: no line goes in under its lock (the
// event loop never waits for it), a lock held long is told, and every line is written once
// when it lets go.
TEST_F(Kept, AnotherProgramsLockIsWaitedForOffTheMainThreadAndNeverBroken) {
    const std::string folder = traces.File("dest");
    fs::create_directories(folder);
    const std::string rec = about = folder + "/261211.REC";
    TestSupport::WriteBytes(rec, "collected\r\n");
    const int collector = ::open(rec.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_EQ(::flock(collector, LOCK_EX), 0);
    KeptLines::Append(rec, "one");
    KeptLines::Append(rec, "two");
    EXPECT_EQ(Platform::FileWork::Pending(Platform::AppendLane(rec)), 1u)
        << "the lock is waited for on the writer";
    EXPECT_EQ(KeptLines::Count(), 2u);
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return !told.empty(); }, 30000));
    EXPECT_EQ(TestSupport::ReadBytes(rec), "collected\r\n");
    ASSERT_EQ(::ftruncate(collector, 0), 0);
    ::close(collector);
    EXPECT_TRUE(TestSupport::PumpUntil([] { return KeptLines::Count() == 0; }, 30000));
    TestSupport::FinishFileWork();
    EXPECT_EQ(TestSupport::ReadBytes(rec), "one\r\ntwo\r\n");
    EXPECT_EQ(told, (std::vector<std::string>{
                        "Cannot write to " + rec +
                            " (another program holds its lock): its lines are kept and written "
                            "when it takes them again",
                        rec + " takes lines again: 2 kept lines written"}));
}

TEST_F(Kept, AFileThatFillsMidLineTakesItsKeptLinesWholeInOrderOnceFreed) {
    TestSupport::RefusingDisk disk;
    const std::string rec = about = disk.File("261207.REC");
    int next = 0;
    for (; next < 3; ++next)
        AppendNow(rec, Line(next));
    disk.Fill(rec);
    AppendUntilKept(rec, next);
    const int firstKept = next - 1;
    AppendNow(rec, Line(next++));
    AppendNow(rec, Line(next++));
    EXPECT_EQ(KeptLines::Count(), 3u);
    // The line cut by the full disk was taken back: the file ends with its last whole line.
    EXPECT_EQ(TestSupport::ReadBytes(rec), Lines(0, firstKept));
    const std::string refused = "Cannot write to " + rec + " (" + disk.Cause() +
                                "): its lines are kept and written when it takes them again";
    EXPECT_EQ(told, std::vector<std::string>{refused});

    // The next line once freed goes in after the kept ones.
    disk.Free();
    AppendNow(rec, Line(next++));
    EXPECT_EQ(TestSupport::ReadBytes(rec), Lines(0, next));
    EXPECT_EQ(KeptLines::Count(), 0u);
    EXPECT_EQ(told, (std::vector<std::string>{refused, rec + " takes lines again: 4 kept lines "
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
    TestSupport::FinishFileWork();
    EXPECT_EQ(told, (std::vector<std::string>{
                        "Lines for " + err + " lost: more than 1 MB kept",
                        "Cannot write to " + err +
                            " (No such file or directory): its lines are kept and written when "
                            "it takes them again"}));

    // The limit is a file's: the .DONE lines are never lost for the .ERR's.
    const std::string other = traces.File("other") + "/261207.DONE";
    TestSupport::ToldProblems toldOther;
    AppendNow(other, line);
    KeptLines::RetryNow();
    AppendNow(other, line);
    EXPECT_EQ(toldOther.Count(other), 1u);
    fs::create_directories(traces.File("other"));
    EXPECT_TRUE(TestSupport::PumpUntil([&] { return KeptLines::Count() == room; }, 30000));
    EXPECT_EQ(TestSupport::WrittenBytes(other), line + "\r\n" + line + "\r\n");
    ASSERT_EQ(toldOther.Count(other), 2u);
    EXPECT_EQ(toldOther.Told().back(), other + " takes lines again: 2 kept lines written");

    fs::create_directories(folder);
    KeptLines::Append(err, "last");
    EXPECT_TRUE(TestSupport::PumpUntil([] { return KeptLines::Count() == 0; }, 30000));
    std::string expected;
    for (size_t i = 0; i < room; ++i)
        expected += line + "\r\n";
    EXPECT_EQ(TestSupport::WrittenBytes(err), expected + "last\r\n");
    ASSERT_EQ(told.size(), 4u);
    EXPECT_EQ(told[2], "54 lines for " + err + " lost: more than 1 MB kept");
    EXPECT_EQ(told[3],
              err + " takes lines again: " + std::to_string(room + 1) + " kept lines written");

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

// A kill leaves this machine's file with the lines not yet written: the next start writes each
// once, by its own record and place. A "=" record clears the lines it counts and no more; lines
// being written at the kill are held only where their file holds them as whole lines since the
// writer's mark, the n-th of n identical lines only n times; a damaged record costs itself alone,
// told with its line; a record the kill cut short is not read; the file is emptied once all are
// written.
TEST_F(Kept, ARestartWritesEachKeptLineOnceByItsRecordAndItsPlace) {
    const std::string journal = traces.File("VNTZEL.KEPT");
    const std::string folder = traces.File("dest");
    fs::create_directories(folder);
    const std::string rec = folder + "/261207.REC", err = folder + "/261207.ERR";
    about = traces.Path();
    // A was written and counted; the two B lines were being written from the mark on: the file
    // holds B once there at a line start, and before the mark and inside another line too.
    const std::string before = "14:00:00 A\r\n14:00:05 B\r\n",
                      since = "x14:00:05 B\r\n14:00:05 B\r\n";
    TestSupport::WriteBytes(rec, before + since);
    TestSupport::WriteBytes(
        journal, KeptLines::AddedRecord(rec, "14:00:00 A") +
                     KeptLines::AddedRecord(rec, "14:00:05 B") +
                     KeptLines::AddedRecord(rec, "14:00:05 B") + "=\t" + rec + "\t1\t.\n" +
                     KeptLines::MarkRecord(rec, {before.size(), 0}, 2) +
                     KeptLines::AddedRecord(err, "E1") + "=\t" + err + "\t" + std::string(21, '9') +
                     "\t.\n" + KeptLines::AddedRecord(err, "E2") + "+\t" + rec + "\t10\t14:00:1");
    KeptLines::KeepOnThisMachine(journal);
    ASSERT_TRUE(TestSupport::PumpUntil([] { return KeptLines::Count() == 0; }, 30000));
    EXPECT_EQ(TestSupport::WrittenBytes(rec), before + since + "14:00:05 B\r\n");
    EXPECT_EQ(TestSupport::ReadBytes(err), "E1\r\nE2\r\n");
    EXPECT_EQ(told,
              (std::vector<std::string>{
                  "A damaged record of " + journal + " at line 7 is left out: the others are read",
                  "2 lines for " + err +
                      " held when the program stopped are written where it does not hold them",
                  "2 lines for " + rec +
                      " held when the program stopped are written where it does not hold "
                      "them"}));
    EXPECT_EQ(LinesKeptIn(journal), 0u);
    EXPECT_EQ(TestSupport::ReadBytes(journal).find("+\t"), std::string::npos);
    KeptLines::KeepOnThisMachine("");
}

// Any end leaves the lines not yet written in this machine's file, told once a file as kept for
// the next start. At a start, lines past the limit are lost, told once with their count, and
// leave the file; what memory holds then is the limit's, however large the file.
TEST_F(Kept, AnEndKeepsItsLinesAndAStartLosesOnlyThosePastTheLimit) {
    const std::string journal = traces.File("VNTZEL.KEPT");
    const std::string rec = about = traces.File("gone") + "/261207.REC";
    KeptLines::KeepOnThisMachine(journal);
    KeptLines::Append(rec, "one");
    KeptLines::Append(rec, "two");
    KeptLines::WriteBeforeEnd();
    EXPECT_EQ(told.back(),
              "2 lines for " + rec +
                  " not yet written: kept on this machine and written at the next start");
    EXPECT_EQ(TestSupport::Occurrences(TestSupport::ReadBytes(journal), "\ttwo\n"), 1u);
    const auto readKept = [&] {
        const int fd = ::open(journal.c_str(), O_RDONLY | O_CLOEXEC);
        KeptLines::KeptRead read = KeptLines::ReadKeptFile(fd, KeptLines::kLimitBytes);
        ::close(fd);
        return read;
    };
    EXPECT_EQ(readKept().lines.size(), 2u);
    fs::create_directories(traces.File("gone"));
    ASSERT_TRUE(TestSupport::PumpUntil([] { return KeptLines::Count() == 0; }, 30000));
    KeptLines::KeepOnThisMachine("");

    // A file of 60 MB whose lines were written, then more lines kept than the limit takes.
    const std::string line(1000, 'k'), written = KeptLines::AddedRecord(traces.File("x"), line);
    {
        std::ofstream out(journal, std::ios::binary | std::ios::trunc);
        for (int i = 0; i < 60000; ++i)
            out << written;
        out << KeptLines::WrittenRecord(traces.File("x"), 60000, {});
    }
    const size_t room = KeptLines::kLimitBytes / (line.size() + 2);
    for (size_t i = 0; i < room + 5; ++i)
        TestSupport::AppendBytes(journal, KeptLines::AddedRecord(rec, line));
    fs::remove_all(traces.File("gone"));
    told.clear();
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    KeptLines::KeepOnThisMachine(journal);
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    // Far less than the file: it is read in steps. (ASan's allocator holds what is freed.)
#if defined(__SANITIZE_ADDRESS__)
    constexpr long kMostKb = 32 * 1024;
#else
    constexpr long kMostKb = 16 * 1024;
#endif
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, kMostKb) << "kB more at most";
    EXPECT_EQ(KeptLines::Count(), room);
    TestSupport::FinishFileWork();
    EXPECT_EQ(
        std::count(told.begin(), told.end(), "5 lines for " + rec + " lost: more than 1 MB kept"),
        1);
    EXPECT_EQ(std::count_if(
                  told.begin(), told.end(),
                  [](const std::string& text) { return text.find(" lost") != std::string::npos; }),
              1);
    const KeptLines::KeptRead again = readKept();
    EXPECT_EQ(again.lines.size(), room);
    EXPECT_TRUE(again.lost.empty()) << "the loss is told once";
    EXPECT_LT(fs::file_size(journal), 2 * KeptLines::kLimitBytes) << "rewritten to what it holds";
    fs::create_directories(traces.File("gone"));
    ASSERT_TRUE(TestSupport::PumpUntil([] { return KeptLines::Count() == 0; }, 30000));
    EXPECT_EQ(TestSupport::Occurrences(TestSupport::WrittenBytes(rec), "\r\n"), room);
    KeptLines::KeepOnThisMachine("");
}

// A file whose writer hangs holds no other back once this machine's disk holds its lines: the
// done line after a reconciliation line waits for that line to be kept there and synced, and no
// longer; each line still reaches its file once.
TEST_F(Kept, ADoneLinePassesAHungReconciliationLineOnceThatIsSyncedOnThisMachine) {
    const std::string journal = traces.File("VNTZEL.KEPT");
    const std::string rec = traces.File("261207.REC"), done = traces.File("261207.DONE");
    KeptLines::KeepOnThisMachine(journal);
    std::mutex mutex;
    std::condition_variable changed;
    bool hung = true;
    Platform::FileWork::SetJobHook([&](const std::string& lane, const std::string&) {
        if (lane != Platform::AppendLane(rec)) return;
        std::unique_lock lock(mutex);
        changed.wait_for(lock, std::chrono::seconds(30), [&] { return !hung; });
    });
    Syncs syncs;
    syncs.Hold(true);
    KeptLines::Append(rec, "14:00:00 rec");
    KeptLines::Append(done, "14:00:00\tplayed");
    ASSERT_TRUE(syncs.Begun(1)); // this machine's file, its records in and not yet on disk
    // Longer than a writer waits for its own mark to be on disk.
    TestSupport::PumpUntil([] { return false; }, 2500);
    EXPECT_EQ(TestSupport::ReadBytes(done), "") << "before the line it follows is on disk";
    syncs.Hold(false);
    EXPECT_TRUE(TestSupport::PumpUntil(
        [&] { return TestSupport::ReadBytes(done) == "14:00:00\tplayed\r\n"; }, 30000));
    EXPECT_EQ(TestSupport::ReadBytes(rec), "");
    EXPECT_NE(TestSupport::ReadBytes(journal).find("\t14:00:00 rec\n"), std::string::npos);
    {
        std::lock_guard lock(mutex);
        hung = false;
        changed.notify_all();
    }
    ASSERT_TRUE(TestSupport::PumpUntil([] { return KeptLines::Count() == 0; }, 30000));
    Platform::FileWork::SetJobHook({});
    EXPECT_EQ(TestSupport::WrittenBytes(rec), "14:00:00 rec\r\n");
    EXPECT_EQ(TestSupport::ReadBytes(done), "14:00:00\tplayed\r\n");
    EXPECT_EQ(LinesKeptIn(journal), 0u);
    EXPECT_EQ(TestSupport::ReadBytes(journal).find("+\t"), std::string::npos);
    KeptLines::KeepOnThisMachine("");
}

// A start whose kept-lines file another copy holds stops, saying so, and never reads, empties or
// writes it.
TEST_F(Kept, AKeptLinesFileAnotherCopyHoldsIsNeverReadEmptiedOrWritten) {
    const std::string journal = about = traces.File("VNTZEL.KEPT");
    const std::string records =
        KeptLines::AddedRecord(traces.File("gone") + "/261207.REC", "theirs");
    TestSupport::WriteBytes(journal, records);
    const int other = ::open(journal.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    EXPECT_EQ(KeptLines::KeepOnThisMachine(journal),
              journal + " is held by another copy of the program: this station runs there");
    EXPECT_EQ(KeptLines::Count(), 0u);
    EXPECT_EQ(TestSupport::ReadBytes(journal), records);
    EXPECT_TRUE(told.empty());
    ::close(other);
    KeptLines::KeepOnThisMachine("");
}

// This machine's disk refuses the kept-lines file's records for a while: none is left out, each
// goes in, in order, once it takes them again, so what the file holds stays true; the failure
// and its end are told once each.
TEST_F(Kept, RecordsThisMachinesDiskRefusesGoInInOrderOnceItTakesThem) {
    TestSupport::RefusingDisk disk;
    const std::string journal = about = disk.File("VNTZEL.KEPT");
    const std::string rec = traces.File("gone") + "/261207.REC", err = traces.File("261207.ERR");
    KeptLines::KeepOnThisMachine(journal);
    TestSupport::FinishFileWork();
    disk.Fill(journal);
    KeptLines::Append(rec, "kept"); // its folder is missing
    AppendNow(err, "written");
    // In its file while this machine's disk still refuses.
    EXPECT_TRUE(
        TestSupport::PumpUntil([&] { return TestSupport::ReadBytes(err) == "written\r\n"; }, 30000))
        << TestSupport::ReadBytes(err);
    disk.Free();
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return told.size() >= 2; }, 30000));
    TestSupport::FinishFileWork();
    const int fd = ::open(journal.c_str(), O_RDONLY | O_CLOEXEC);
    const KeptLines::KeptRead read = KeptLines::ReadKeptFile(fd, KeptLines::kLimitBytes);
    ::close(fd);
    ASSERT_EQ(read.lines.size(), 1u);
    EXPECT_EQ(read.lines[0].fileName, rec);
    EXPECT_EQ(read.lines[0].line, "kept");
    EXPECT_EQ(told, (std::vector<std::string>{
                        "Cannot keep lines in " + journal + " (" + disk.Cause() +
                            "): the lines it holds wait there until it takes records again, later "
                            "lines go to their files without their places kept, and those not yet "
                            "written are lost if the program is killed",
                        "Lines are kept in " + journal + " again"}));
    fs::create_directories(traces.File("gone"));
    ASSERT_TRUE(TestSupport::PumpUntil([] { return KeptLines::Count() == 0; }, 30000));
    KeptLines::KeepOnThisMachine("");
}

// This machine's own disk as the kept lines use it: a rewrite is on disk before it is renamed over
// the kept file, and records the disk takes only in part are taken back whole.
TEST_F(Kept, ThisMachinesDiskSyncsARewriteBeforeItsRenameAndTakesBackARecordInPart) {
    KeptLines::Disk& disk = KeptLines::ThisMachinesDisk();
    TestSupport::RefusingDisk space;
    const std::string path = space.File("VNTZEL.KEPT");
    TestSupport::WriteBytes(path, "old\n");
    const KeptLines::Disk::Opened opened = disk.OpenKept(path);
    ASSERT_GE(opened.fd, 0);
    std::vector<std::string> seen; // what the kept file held as its rewrite was synced
    Platform::SetSyncHook([&](Platform::SyncKind kind, const std::string& synced) {
        if (kind == kFile && synced != path) seen.push_back(TestSupport::ReadBytes(path));
        return 0;
    });
    const int fd = disk.ReplaceKept(opened.fd, path, "new\n");
    Platform::SetSyncHook({});
    ASSERT_GE(fd, 0);
    EXPECT_EQ(seen, std::vector<std::string>{"old\n"});
    space.Fill(path);
    EXPECT_NE(disk.AddKept(fd, std::string(1 << 16, 'x') + "\n", false), 0);
    EXPECT_EQ(fs::file_size(path), 4u) << "what went in is taken back";
    disk.Close(fd);
}
