// Appends to files that other writers, power cuts and size limits share: each line on a line of
// its own, and no byte of anyone else's removed or added.
#include "support/TestSupport.h"

#include "platform/WholeFile.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using Platform::AppendWhole;

TEST(AppendWhole, ALineAfterACutOneStartsALineOfItsOwnAndTheCutLineStays) {
    TestSupport::ScratchDir dir;
    const std::string file = dir.File("261211.REC");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "new\r\n"},                           // a new file
        {"one\r\n", "one\r\nnew\r\n"},             // a whole last line
        {"one\r\ntw", "one\r\ntw\r\nnew\r\n"},     // cut mid-line
        {"one\r\ntwo\r", "one\r\ntwo\r\nnew\r\n"}, // cut between CR and LF
        {"one\ntwo\n", "one\ntwo\nnew\r\n"},       // another writer's LF ends
    };
    for (const auto& [before, after] : cases) {
        if (before.empty())
            std::remove(file.c_str());
        else
            TestSupport::WriteBytes(file, before);
        EXPECT_TRUE(AppendWhole(file, "new\r\n"));
        EXPECT_EQ(TestSupport::ReadBytes(file), after) << before;
    }
}

// A limit that takes the line end and part of the line: the part is taken back. Another
// program's lock, shared or exclusive, flock or fcntl, is never written under: the append is
// refused and the file stays as it is.
TEST(AppendWhole, ARefusedAppendTakesBackItsPartAndNoLineGoesUnderAnotherProgramsLock) {
    TestSupport::ScratchDir dir;
    const std::string file = dir.File("261211.ERR");
    TestSupport::WriteBytes(file, "one\r\ntw");
    {
        TestSupport::FileSizeLimit full(12);
        ASSERT_TRUE(full.Set());
        EXPECT_FALSE(AppendWhole(file, "three three\r\n"));
        EXPECT_EQ(errno, EFBIG);
    }
    EXPECT_EQ(TestSupport::ReadBytes(file), "one\r\ntw");

    const int other = ::open(file.c_str(), O_RDWR | O_CLOEXEC); // another program's
    for (const int kind : {LOCK_SH, LOCK_EX}) {
        ASSERT_EQ(::flock(other, kind), 0);
        EXPECT_FALSE(AppendWhole(file, "three\r\n", {}, std::chrono::milliseconds(50)));
        EXPECT_EQ(errno, EWOULDBLOCK);
        ::flock(other, LOCK_UN);
    }
    struct flock record {};
    record.l_type = F_RDLCK;
    record.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(other, F_OFD_SETLK, &record), 0);
    EXPECT_FALSE(AppendWhole(file, "three\r\n", {}, std::chrono::milliseconds(50)));
    EXPECT_EQ(TestSupport::ReadBytes(file), "one\r\ntw");
    ::close(other);
    EXPECT_TRUE(AppendWhole(file, "four\r\n"));
    EXPECT_EQ(TestSupport::ReadBytes(file), "one\r\ntw\r\nfour\r\n");
}

// The take-back of three bytes appended after "one\r\n": only a file that still ends with them.
TEST(AppendWhole, ATakeBackLeavesAFileOthersChangedSince) {
    TestSupport::ScratchDir dir;
    const std::string file = dir.File("261211.REC");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"one\r\nthr", "one\r\n"},                // as the append left it
        {"one\r\nthrB1\r\n", "one\r\nthrB1\r\n"}, // another writer's line since
        {"", ""},                                 // emptied (collected) since: no NULs
        {"on", "on"},                             // cut shorter since
        {"one\r\nthree\r\n", "one\r\nthree\r\n"}, // grown past it
    };
    for (const auto& [since, after] : cases) {
        TestSupport::WriteBytes(file, since);
        const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        Platform::TakeBackAppended(fd, 5, 3);
        ::close(fd);
        EXPECT_EQ(TestSupport::ReadBytes(file), after) << since;
    }
}

namespace {

std::string WriterLine(char writer, int i) {
    return std::string(1, writer) + std::to_string(i) + "|" + std::string(40 + i % 23, writer);
}

// In a child process of its own, under a file size limit, SIGXFSZ ignored as the program does:
// appends lines until stop is closed. Exits with how many appends were refused, at most 255.
[[noreturn]] void RefusedWriter(const std::string& file, off_t limit, int stop) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit small{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
    ::setrlimit(RLIMIT_FSIZE, &small);
    int refused = 0;
    char byte;
    for (int i = 0; ::read(stop, &byte, 1) != 0; ++i)
        if (!AppendWhole(file, WriterLine('B', i) + "\r\n")) refused = std::min(refused + 1, 255);
    ::_exit(refused);
}

} // namespace

TEST(AppendWhole, AWriterRefusedByALimitOfItsOwnCutsNoLineOfAnotherWriter) {
    TestSupport::ScratchDir dir;
    const std::string file = dir.File("261211.REC");
    constexpr int kLines = 20000;
    std::vector<std::string> lines;
    for (int i = 0; i < kLines; ++i)
        lines.push_back(WriterLine('A', i));
    int stop[2];
    ASSERT_EQ(::pipe(stop), 0);
    ASSERT_EQ(::fcntl(stop[0], F_SETFL, O_NONBLOCK), 0); // the child reads without waiting
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::alarm(120); // a lock another thread held at the fork ends the child, not the run
        ::close(stop[1]);
        RefusedWriter(file, 16 * 1024, stop[0]);
    }
    ::close(stop[0]);
    int refused = 0;
    for (const std::string& line : lines)
        refused += AppendWhole(file, line + "\r\n", {}, std::chrono::seconds(5)) ? 0 : 1;
    ::close(stop[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(refused, 0);
    EXPECT_GT(WEXITSTATUS(status), 0) << "the other writer was never refused";

    const std::string bytes = TestSupport::ReadBytes(file);
    EXPECT_EQ(bytes.find('\0'), std::string::npos);
    // Every line of A whole on a line of its own, once; B's lines whole or cut, on their own.
    std::set<std::string> whole;
    std::istringstream in(bytes);
    for (std::string line; std::getline(in, line);) {
        ASSERT_FALSE(line.empty() || line.back() != '\r') << "a line not ended: " << line;
        line.pop_back();
        if (line[0] == 'A') {
            EXPECT_TRUE(whole.insert(line).second) << "twice: " << line;
            continue;
        }
        ASSERT_EQ(line[0], 'B') << "joined: " << line;
        const int i = std::stoi(line.substr(1));
        EXPECT_EQ(WriterLine('B', i).compare(0, line.size(), line), 0) << "joined: " << line;
    }
    EXPECT_EQ(whole, std::set<std::string>(lines.begin(), lines.end()));
}
