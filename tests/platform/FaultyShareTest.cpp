// The network share that misbehaves on demand, as a caller on it sees each fault, and its
// release whatever its state.
#include "support/FaultyShare.h"
#include "platform/FileImages.h"
#include "platform/WholeFile.h"
#include "support/TestSupport.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <memory>
#include <pwd.h>
#include <set>
#include <sys/file.h>
#include <sys/statvfs.h>

namespace {

using TestSupport::FaultyShare;
using namespace std::chrono_literals;

// What one read of n bytes at a given place gave: the bytes, or the errno it failed with.
struct Got {
    std::string bytes;
    int error = 0;
};

Got ReadAt(const std::string& path, off_t at, size_t n) {
    Got got;
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return {"", errno};
    std::string buf(n, '\0');
    const ssize_t read = ::pread(fd, buf.data(), n, at);
    if (read < 0)
        got.error = errno;
    else
        got.bytes = buf.substr(0, static_cast<size_t>(read));
    ::close(fd);
    return got;
}

int StatError(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? 0 : errno;
}

ino_t InodeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

std::set<std::string> Names(const std::string& folder) {
    std::set<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.insert(entry->d_name);
        ::closedir(dir);
    }
    return names;
}

bool IsMountPoint(const std::string& folder) {
    struct stat here {
    }, parent{};
    return ::stat(folder.c_str(), &here) == 0 && ::stat((folder + "/..").c_str(), &parent) == 0 &&
           here.st_dev != parent.st_dev;
}

// 100 bytes, each its own place's digit.
const std::string kLogBytes = [] {
    std::string bytes;
    for (int i = 0; i < 100; ++i)
        bytes += static_cast<char>('0' + i % 10);
    return bytes;
}();

// Releases the share as its scope ends: declared after a call on a thread of its own, the share
// lets go of that call before the call is waited for.
struct ReleaseAtEnd {
    std::unique_ptr<FaultyShare>& share;
    ~ReleaseAtEnd() { share.reset(); }
};

class FaultyShareTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!FaultyShare::CanMount()) GTEST_SKIP() << FaultyShare::WhyNot();
        folder_ = scratch_.File("dest");
        std::filesystem::create_directories(folder_);
        TestSupport::WriteBytes(In("A.LOG"), kLogBytes);
        TestSupport::WriteBytes(In("notes.txt"), kLogBytes);
        share_ = std::make_unique<FaultyShare>();
        ASSERT_TRUE(share_->Over(folder_)) << share_->Error();
    }
    std::string In(const std::string& name) const { return folder_ + "/" + name; }

    TestSupport::ScratchDir scratch_;
    std::string folder_;
    std::unique_ptr<FaultyShare> share_;
};

TEST_F(FaultyShareTest, PassesFileWorkThroughAndPutsTheFolderBackOnRelease) {
    EXPECT_TRUE(IsMountPoint(folder_));
    EXPECT_EQ(ReadAt(In("A.LOG"), 0, 4096).bytes, kLogBytes);
    EXPECT_EQ(InodeOf(In("A.LOG")), InodeOf(share_->Backing() + "/A.LOG"));
    EXPECT_EQ(Names(folder_), (std::set<std::string>{"A.LOG", "notes.txt"}));

    // A file replaced whole, an append, a cut, a folder, links and times, as the program does.
    const int fd = ::open(In("B.tmp").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::write(fd, "line\r\n", 6), 6);
    EXPECT_EQ(::fsync(fd), 0);
    EXPECT_EQ(::fdatasync(fd), 0);
    EXPECT_EQ(::close(fd), 0);
    EXPECT_EQ(::rename(In("B.tmp").c_str(), In("B.LOG").c_str()), 0);
    TestSupport::AppendBytes(In("B.LOG"), "more\r\n");
    EXPECT_EQ(TestSupport::ReadBytes(share_->Backing() + "/B.LOG"), "line\r\nmore\r\n");
    EXPECT_EQ(::truncate(In("B.LOG").c_str(), 4), 0);
    EXPECT_EQ(TestSupport::ReadBytes(In("B.LOG")), "line");
    EXPECT_EQ(::mkdir(In("sub").c_str(), 0755), 0);
    EXPECT_EQ(::symlink("../A.LOG", In("sub/to-a").c_str()), 0);
    EXPECT_EQ(TestSupport::ReadBytes(In("sub/to-a")), kLogBytes);
    EXPECT_EQ(::link(In("A.LOG").c_str(), In("sub/hard").c_str()), 0);
    EXPECT_EQ(InodeOf(In("sub/hard")), InodeOf(In("A.LOG")));
    EXPECT_EQ(::chmod(In("B.LOG").c_str(), 0600), 0);
    const timespec times[2] = {{1000, 0}, {2000, 0}};
    EXPECT_EQ(::utimensat(AT_FDCWD, In("B.LOG").c_str(), times, 0), 0);
    struct stat st {};
    ASSERT_EQ(::stat((share_->Backing() + "/B.LOG").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_mtim.tv_sec, 2000);
    struct statvfs vfs {};
    EXPECT_EQ(::statvfs(folder_.c_str(), &vfs), 0);
    EXPECT_EQ(::unlink(In("sub/to-a").c_str()), 0);
    EXPECT_EQ(::unlink(In("sub/hard").c_str()), 0);
    EXPECT_EQ(::rmdir(In("sub").c_str()), 0);
    EXPECT_TRUE(share_->WaitSeen("rename", 1, 10s));
    EXPECT_GE(share_->Seen("read"), 1);

    const std::string backing = share_->Backing();
    share_.reset();
    EXPECT_FALSE(IsMountPoint(folder_));
    EXPECT_FALSE(std::filesystem::exists(backing));
    EXPECT_EQ(Names(folder_), (std::set<std::string>{"A.LOG", "B.LOG", "notes.txt"}));
    EXPECT_EQ(TestSupport::ReadBytes(In("B.LOG")), "line");
}

// A program run as another user reaches the share and owns what it makes there.
TEST_F(FaultyShareTest, AnotherUserWorksOnTheShareAsThemselves) {
    const passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() != 0 || !nobody) GTEST_SKIP() << "needs root and a user nobody";
    ASSERT_EQ(::chmod(scratch_.Path().c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(In("open").c_str(), 0777), 0);
    ASSERT_EQ(::chmod(In("open").c_str(), 0777), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0) ::_exit(2);
        const int fd = ::open((folder_ + "/open/mine").c_str(), O_WRONLY | O_CREAT, 0644);
        const bool refused =
            ::open((folder_ + "/notes.txt").c_str(), O_WRONLY) < 0 && errno == EACCES;
        ::_exit(fd >= 0 && ::write(fd, "x", 1) == 1 && refused ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    struct stat st {};
    ASSERT_EQ(::stat((share_->Backing() + "/open/mine").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, nobody->pw_uid);
}

TEST_F(FaultyShareTest, SlowDelaysEveryCall) {
    share_->Set("slow 300");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ReadAt(In("A.LOG"), 0, 10).bytes, kLogBytes.substr(0, 10));
    // A lookup, an open, a read: each waits.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 900ms);
}

TEST_F(FaultyShareTest, FailGivesItsErrorToEveryCallOrOnlyToMatchingNames) {
    share_->Set("fail 107", "*.log");
    EXPECT_EQ(StatError(In("A.LOG")), ENOTCONN);
    EXPECT_EQ(ReadAt(In("notes.txt"), 0, 4).bytes, "0123");
    EXPECT_EQ(::rename(In("notes.txt").c_str(), In("B.LOG").c_str()), -1); // onto a name held
    EXPECT_EQ(errno, ENOTCONN);
    share_->Set("fail 5");
    EXPECT_EQ(StatError(In("notes.txt")), EIO);
    EXPECT_EQ(::opendir(folder_.c_str()), nullptr);
    EXPECT_EQ(errno, EIO);
    share_->Set("ok");
    EXPECT_EQ(ReadAt(In("A.LOG"), 0, 4).bytes, "0123");
}

TEST_F(FaultyShareTest, GoneLeavesAnEmptyFolderUntilItComesBack) {
    const int open = ::open(In("A.LOG").c_str(), O_RDONLY);
    ASSERT_GE(open, 0);
    share_->Set("gone");
    EXPECT_EQ(StatError(folder_), 0);
    EXPECT_TRUE(Names(folder_).empty());
    EXPECT_EQ(StatError(In("A.LOG")), ENOENT);
    const int made = ::open(In("new.LOG").c_str(), O_WRONLY | O_CREAT, 0644);
    EXPECT_EQ(made, -1);
    if (made >= 0) ::close(made);
    char byte = 0;
    EXPECT_LT(::pread(open, &byte, 1, 0), 0); // a file open before fails too
    share_->Set("gone", "*.LOG");
    EXPECT_EQ(Names(folder_), (std::set<std::string>{"notes.txt"}));
    share_->Set("ok");
    EXPECT_EQ(::pread(open, &byte, 1, 0), 1);
    ::close(open);
    EXPECT_EQ(Names(folder_), (std::set<std::string>{"A.LOG", "notes.txt"}));
}

TEST_F(FaultyShareTest, ReadFailFailsEveryReadThatReachesItsByte) {
    share_->Set("readfail 50", "*.LOG");
    EXPECT_EQ(ReadAt(In("A.LOG"), 0, 50).bytes, kLogBytes.substr(0, 50));
    EXPECT_EQ(ReadAt(In("A.LOG"), 49, 1).bytes, "9");
    EXPECT_EQ(ReadAt(In("A.LOG"), 50, 1).error, EIO);
    EXPECT_EQ(ReadAt(In("A.LOG"), 49, 2).error, EIO);
    EXPECT_EQ(ReadAt(In("A.LOG"), 0, 4096).error, EIO); // never a short read or an end of file
    EXPECT_EQ(ReadAt(In("notes.txt"), 0, 4096).bytes, kLogBytes);
    share_->Set("readfail 100 107");
    EXPECT_EQ(ReadAt(In("A.LOG"), 0, 4096).bytes, kLogBytes); // nothing at byte 100
    share_->Set("readfail 99 107");
    EXPECT_EQ(ReadAt(In("A.LOG"), 0, 4096).error, ENOTCONN);
    // A whole-file reader whose read fails while the folder answers reads once more: the share
    // came back under it. A file that fails again is its own failure.
    EXPECT_EQ(Platform::FileImages::ReadChecked(In("A.LOG")).error, ENOTCONN);
    share_->Set("readfailonce 50", "*.LOG");
    EXPECT_EQ(ReadAt(In("A.LOG"), 0, 4096).error, EIO);
    EXPECT_EQ(ReadAt(In("A.LOG"), 0, 4096).bytes, kLogBytes);
    share_->Set("readfailonce 50", "*.LOG");
    const Platform::FileImages::WholeRead read = Platform::FileImages::ReadChecked(In("A.LOG"));
    EXPECT_TRUE(read.read) << read.error;
    EXPECT_EQ(read.bytes, kLogBytes);
}

TEST_F(FaultyShareTest, AReadTheShareEndsShortIsAFailureForEveryWholeFileReader) {
    share_->Set("shortread 40", "*.LOG");
    EXPECT_EQ(ReadAt(In("A.LOG"), 0, 4096).bytes, kLogBytes.substr(0, 40)); // no error, no more
    EXPECT_EQ(ReadAt(In("notes.txt"), 0, 4096).bytes, kLogBytes);
    std::string bytes = "before";
    errno = 0;
    EXPECT_FALSE(Platform::ReadWholeFile(In("A.LOG"), bytes));
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(bytes, "before");
    const Platform::FileImages::WholeRead read = Platform::FileImages::ReadChecked(In("A.LOG"));
    EXPECT_FALSE(read.read);
    EXPECT_EQ(read.error, EIO);
    const std::string copy = scratch_.File("copy");
    TestSupport::WriteBytes(copy, "old");
    EXPECT_FALSE(Platform::ReplaceWithCopy(copy, In("A.LOG")));
    EXPECT_EQ(TestSupport::ReadBytes(copy), "old");
    share_->Set("ok");
    EXPECT_TRUE(Platform::ReadWholeFile(In("A.LOG"), bytes));
    EXPECT_EQ(bytes, kLogBytes);
    EXPECT_TRUE(Platform::ReplaceWithCopy(copy, In("A.LOG")));
    EXPECT_EQ(TestSupport::ReadBytes(copy), kLogBytes);
}

TEST_F(FaultyShareTest, NewInodeGivesEachLookAtAFileANewNumber) {
    const ino_t real = InodeOf(In("A.LOG"));
    EXPECT_EQ(InodeOf(In("A.LOG")), real);
    const ino_t folder = InodeOf(folder_);
    share_->Set("newinode");
    const ino_t first = InodeOf(In("A.LOG"));
    const ino_t second = InodeOf(In("A.LOG"));
    EXPECT_NE(first, real);
    EXPECT_NE(second, first);
    EXPECT_NE(second, 0u);
    EXPECT_EQ(InodeOf(folder_), folder);
    share_->Set("ok");
    EXPECT_EQ(InodeOf(In("A.LOG")), real);
}

TEST_F(FaultyShareTest, RefuseOpenFailsOpensAndCreatesOnly) {
    share_->Set("refuseopen 13");
    EXPECT_EQ(ReadAt(In("A.LOG"), 0, 1).error, EACCES);
    const int made = ::open(In("new.txt").c_str(), O_WRONLY | O_CREAT, 0644);
    EXPECT_EQ(made, -1);
    EXPECT_EQ(errno, EACCES);
    if (made >= 0) ::close(made);
    EXPECT_EQ(StatError(In("A.LOG")), 0);
    EXPECT_EQ(::rename(In("notes.txt").c_str(), In("notes.old").c_str()), 0);
    share_->Set("ok");
    EXPECT_EQ(ReadAt(In("A.LOG"), 0, 1).bytes, "0");
}

TEST_F(FaultyShareTest, FlockHoldsAgainstOpensOnTheShareAndOnItsDisk) {
    const int held = ::open(In("A.LOG").c_str(), O_RDWR);
    const int other = ::open(In("A.LOG").c_str(), O_RDWR);
    const int disk = ::open((share_->Backing() + "/A.LOG").c_str(), O_RDWR);
    ASSERT_TRUE(held >= 0 && other >= 0 && disk >= 0);
    EXPECT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), -1);
    EXPECT_EQ(errno, EWOULDBLOCK);
    EXPECT_EQ(::flock(disk, LOCK_SH | LOCK_NB), -1);
    EXPECT_EQ(::flock(held, LOCK_UN), 0);
    EXPECT_EQ(::flock(disk, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(::flock(other, LOCK_SH | LOCK_NB), -1);
    ::close(disk);
    EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    ::close(other);
    ::close(held);
}

TEST_F(FaultyShareTest, HangHoldsEveryCallUntilTheFaultChanges) {
    share_->Set("hang", "*.LOG");
    EXPECT_EQ(ReadAt(In("notes.txt"), 0, 4).bytes, "0123");
    auto stat = std::async(std::launch::async, [&] { return StatError(In("A.LOG")); });
    auto open = std::async(std::launch::async, [&] { return ReadAt(In("A.LOG"), 0, 4); });
    const ReleaseAtEnd release{share_};
    EXPECT_EQ(stat.wait_for(300ms), std::future_status::timeout);
    share_->Set("fail 5"); // a held call goes on as the new fault says
    ASSERT_EQ(stat.wait_for(20s), std::future_status::ready);
    EXPECT_EQ(stat.get(), EIO);
    ASSERT_EQ(open.wait_for(20s), std::future_status::ready);
    EXPECT_EQ(open.get().error, EIO);
    share_->Set("hang");
    auto again = std::async(std::launch::async, [&] { return ReadAt(In("A.LOG"), 0, 4); });
    EXPECT_EQ(again.wait_for(300ms), std::future_status::timeout);
    share_->Set("ok");
    ASSERT_EQ(again.wait_for(20s), std::future_status::ready);
    EXPECT_EQ(again.get().bytes, "0123");
}

TEST_F(FaultyShareTest, SyncFaultsHoldOrFailOnlySyncs) {
    const int fd = ::open(In("A.LOG").c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    share_->Set("syncfail 28");
    EXPECT_EQ(::write(fd, "x", 1), 1);
    EXPECT_EQ(::fsync(fd), -1);
    EXPECT_EQ(errno, ENOSPC);
    share_->Set("synchang");
    auto sync = std::async(std::launch::async, [&] { return ::fdatasync(fd); });
    const ReleaseAtEnd release{share_};
    EXPECT_EQ(sync.wait_for(300ms), std::future_status::timeout);
    EXPECT_EQ(ReadAt(In("A.LOG"), 100, 1).bytes, "x");
    share_->Set("ok");
    ASSERT_EQ(sync.wait_for(20s), std::future_status::ready);
    EXPECT_EQ(sync.get(), 0);
    ::close(fd);
}

// A signal to a caller held by a hung share ends its call with EINTR.
void Nothing(int) {}

TEST_F(FaultyShareTest, AnInterruptEndsAHungCall) {
    struct sigaction quiet {
    }, was{};
    quiet.sa_handler = Nothing; // no SA_RESTART: the call comes back
    ASSERT_EQ(::sigaction(SIGUSR2, &quiet, &was), 0);
    const int fd = ::open(In("A.LOG").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    share_->Set("hang");
    std::promise<pthread_t> caller;
    auto read = std::async(std::launch::async, [&] {
        caller.set_value(::pthread_self());
        char byte = 0;
        return ::pread(fd, &byte, 1, 0) < 0 ? errno : 0;
    });
    const ReleaseAtEnd release{share_};
    const pthread_t thread = caller.get_future().get();
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (read.wait_for(100ms) != std::future_status::ready &&
           std::chrono::steady_clock::now() < until)
        ::pthread_kill(thread, SIGUSR2);
    ASSERT_EQ(read.wait_for(0s), std::future_status::ready);
    EXPECT_EQ(read.get(), EINTR);
    share_->Set("ok");
    ::close(fd);
    ::sigaction(SIGUSR2, &was, nullptr);
}

// Release lets go of a caller held by a hung share, whether the share still answers its
// control (the call goes on) or not at all (the share program is killed: the call fails).
TEST_F(FaultyShareTest, ReleaseLetsGoOfACallerHeldByAHungShare) {
    for (const bool answers : {true, false}) {
        SCOPED_TRACE(answers ? "the share answers" : "the share is stopped");
        if (!share_) {
            share_ = std::make_unique<FaultyShare>();
            ASSERT_TRUE(share_->Over(folder_)) << share_->Error();
        }
        const int fd = ::open(In("A.LOG").c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        share_->Set("hang");
        const pid_t daemon = share_->Daemon();
        if (!answers) ::kill(daemon, SIGSTOP);
        auto read = std::async(std::launch::async, [&] { return ReadAt(In("notes.txt"), 0, 4); });
        auto readOpen = std::async(std::launch::async, [&] {
            char bytes[4];
            return ::pread(fd, bytes, 4, 0) == 4 ? 0 : errno;
        });
        EXPECT_EQ(read.wait_for(300ms), std::future_status::timeout);
        share_.reset();
        const bool released = read.wait_for(20s) == std::future_status::ready &&
                              readOpen.wait_for(20s) == std::future_status::ready;
        if (!released) ::kill(daemon, SIGKILL); // lets the calls go: the test fails, never hangs
        ASSERT_TRUE(released);
        ::close(fd);
        if (answers) {
            EXPECT_EQ(read.get().bytes, "0123");
            EXPECT_EQ(readOpen.get(), 0);
        } else {
            // The calls under way when the connection ends, then every later one.
            const std::set<int> cut = {ECONNABORTED, ENOTCONN};
            EXPECT_TRUE(cut.count(read.get().error));
            EXPECT_TRUE(cut.count(readOpen.get()));
        }
        EXPECT_FALSE(IsMountPoint(folder_));
        EXPECT_EQ(TestSupport::ReadBytes(In("A.LOG")), kLogBytes);
    }
}

} // namespace
