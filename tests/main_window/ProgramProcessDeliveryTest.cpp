// The program as a process taking the day's log as a station's files arrive: one written by
// another user is taken once settled; one rewritten every few milliseconds for a minute neither
// stops the program nor is taken until it stops changing; one sent again growing under an old
// stamp is taken only whole. Each then plays its breaks on time.
#include "main_window/ProgramProcessRecordFixture.h"

#include <atomic>
#include <fcntl.h>
#include <grp.h>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace ProcessTests;

namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;
const std::string kCopied = "CopyNewLogFile:SourceFileName:";

// Writes bytes to a new file in folder as the user nobody; false when that cannot be done.
bool WriteAsNobody(const std::string& folder, const std::string& name, const std::string& bytes) {
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir < 0) return false;
    const pid_t child = ::fork();
    if (child == 0) {
        bool done =
            ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
        const int file = done ? ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644) : -1;
        done = file >= 0 &&
               ::write(file, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        ::_exit(done ? 0 : 1);
    }
    ::close(dir);
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

class ProgramProcessDelivery : public RecordProcess {
protected:
    // Today's log on a station of one-second adverts, kept to a run of breaks and taken out of
    // the incoming folder: its text and breaks.
    void MakeStation(int firstBreak, int count) {
        clock.Set(from);
        ASSERT_TRUE(
            MakeDemoStation({{"VNTZEL_DEMO_BREAK_SECONDS", "20"},
                             {"VNTZEL_DEMO_FIRST_BREAK_SECONDS", QString::number(firstBreak)},
                             {"VNTZEL_DEMO_BREAKS", QString::number(count)}}));
        const int start = from.time().msecsSinceStartOfDay() / 1000;
        text = KeptBreaks(TestSupport::ReadBytes(source), start, start + firstBreak + 20 * count);
        log = SplitBreaks(text);
        ASSERT_EQ(log.size(), static_cast<size_t>(count));
        fs::remove(source);
    }
    void LookEvery(int seconds) {
        Platform::WritePrivateProfileString("General", "LogUpdateInterval1",
                                            std::to_string(seconds),
                                            station + "/windows/VNTZEL.INI");
    }
    std::string Working() const { return TestSupport::ReadBytes(working); }
    // The break played whole, starting on its second.
    void PlayedOnTime(const LogBreak& b) {
        ASSERT_TRUE(WaitUntil([&] { return Whole(b); }, b.times.front() + 20))
            << b.reference << "\n"
            << Reconciliation() << Trace();
        const int started = LinesOf(Reconciliation(), b.reference).times.front();
        EXPECT_GE(started, b.times.front()) << b.reference;
        EXPECT_LE(started, b.times.front() + 1) << b.reference;
    }

    const QDate day = kTestDay;
    const QDateTime from{day, kMorning};
    const std::string source = LogOf(day);
    const std::string working = LogOf(day, "/app/dest");
    std::string text;
    std::vector<LogBreak> log;
};

} // namespace

TEST_F(ProgramProcessDelivery, ALogOfAnotherUserIsTakenSettledAndOneResentGrowingUnderAnOldStamp) {
    // Breaks 20 s apart from 30 s on; a look every 3 s.
    MakeStation(30, 4);
    LookEvery(3);
    StartAt(from);
    ASSERT_NE(Ready(first), 0) << first.errors;

    // Written by the traffic system's own user.
    const std::string folder = station + "/app/source";
    fs::permissions(folder, fs::perms::all);
    if (!WriteAsNobody(folder, fs::path(source).filename().string(), text))
        GTEST_SKIP() << "cannot write as user " << kNobody;
    struct stat owner {};
    ASSERT_EQ(::stat(source.c_str(), &owner), 0);
    ASSERT_EQ(owner.st_uid, kNobody);
    ASSERT_TRUE(PumpUntil([&] { return Working() == text; }, kStartMs)) << Trace();
    ExpectInOrder(Trace(), {"CheckForNewLogFile:Source still changing:" + source, kCopied});
    PlayedOnTime(log[0]);

    // Sent again, the last break moved 15 s earlier under a new reference, and written a few
    // bytes at a time over some three looks, its time set an hour back after each write.
    const LogBreak& last = log.back();
    const int start = from.time().msecsSinceStartOfDay() / 1000;
    const std::string resent = KeptBreaks(
        WithBreakAdded(text, last, last.times.front() - 15, "MOVED-" + std::to_string(Serial(day))),
        start, last.times.front() - 1);
    const auto stamp = fs::last_write_time(source) - std::chrono::hours(1);
    std::atomic<bool> written{false};
    std::thread writer([&] {
        const int file = ::open(source.c_str(), O_WRONLY | O_TRUNC);
        for (size_t at = 0; file >= 0 && at < resent.size(); at += 32) {
            const size_t size = std::min<size_t>(32, resent.size() - at);
            if (::write(file, resent.data() + at, size) != static_cast<ssize_t>(size)) break;
            std::error_code error;
            fs::last_write_time(source, stamp, error);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        if (file >= 0) ::close(file);
        written = true;
    });
    std::set<std::string> seen;
    PumpUntil(
        [&] {
            const std::string now = Working(); // one read: the copy may land between two
            seen.insert(now);
            return written && now == resent;
        },
        kStartMs);
    writer.join();
    ASSERT_EQ(Working(), resent) << Trace();
    EXPECT_EQ(seen, (std::set<std::string>{text, resent})) << "a copy taken part way";
    EXPECT_EQ(TestSupport::Occurrences(Trace(), kCopied), 2u);
    const std::vector<LogBreak> now = SplitBreaks(resent);
    PlayedOnTime(now.back());
    WaitFor(last.times.front() + 3);
    EXPECT_EQ(Reconciled(last), 0u) << Reconciliation();
    EXPECT_EQ(program.state(), QProcess::Running);
    ShutDown();
}

TEST_F(ProgramProcessDelivery,
       ALogSentAgainEverySecondsInTwoPartsUnderOneFileTimeIsNeverTakenInPart) {
    // Breaks 20 s apart from 40 s on; a look every 2 s; the log taken.
    MakeStation(40, 3);
    LookEvery(2);
    StartAt(from);
    ASSERT_NE(Ready(first), 0) << first.errors;
    TestSupport::WriteBytes(source, text);
    ASSERT_TRUE(PumpUntil([&] { return Working() == text; }, kStartMs)) << Trace();

    // Sent again every 2.2 s for 21 s, about as often as it is looked at, the same bytes, each
    // sending written in two parts 1.5 s apart under the file time it had.
    const timespec fixed[2] = {{0, UTIME_OMIT}, {1700000000, 0}};
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int sending = 0; sending < 10 && !stop; ++sending) {
            const int file = ::open(source.c_str(), O_WRONLY | O_TRUNC);
            const size_t part = text.size() * 2 / 5;
            bool done = file >= 0 &&
                        ::write(file, text.data(), part) == static_cast<ssize_t>(part) &&
                        ::futimens(file, fixed) == 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            done = done &&
                   ::write(file, text.data() + part, text.size() - part) ==
                       static_cast<ssize_t>(text.size() - part) &&
                   ::futimens(file, fixed) == 0;
            if (file >= 0) ::close(file);
            if (!done) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
        }
    });
    std::set<std::string> seen;
    PumpUntil(
        [&] {
            seen.insert(Working());
            return false;
        },
        21000);
    stop = true;
    writer.join();
    EXPECT_EQ(seen, std::set<std::string>{text}) << "a part taken";
    EXPECT_EQ(TestSupport::Occurrences(Trace(), kCopied), 1u) << Trace();
    PlayedOnTime(log[1]);
    ShutDown();
}

TEST_F(ProgramProcessDelivery, ALogRewrittenEveryFewMillisecondsForAMinuteIsTakenWholeWhenItStops) {
    // Two breaks 20 s apart from 85 s on; a look every 2 s.
    MakeStation(85, 2);
    LookEvery(2);
    StartAt(from);
    ASSERT_NE(Ready(first), 0) << first.errors;

    // Opened, cut and written again, part of the log or all of it, every 2 to 5 ms.
    std::atomic<bool> stop{false};
    std::atomic<size_t> writes{0};
    std::thread writer([&] {
        std::mt19937 random(std::random_device{}());
        while (!stop) {
            const int file = ::open(source.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const size_t size = 1 + random() % text.size();
            if (file >= 0) {
                if (::write(file, text.data(), size) == static_cast<ssize_t>(size)) ++writes;
                ::close(file);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(2000 + random() % 3000));
        }
        TestSupport::WriteBytes(source, text);
    });
    QElapsedTimer minute;
    minute.start();
    const size_t looked = TestSupport::Occurrences(Trace(), "CheckForFutureLogFiles");
    bool taken = false;
    PumpUntil(
        [&] {
            taken = taken || fs::exists(working);
            return program.state() != QProcess::Running || minute.elapsed() > 60000;
        },
        2 * kStartMs);
    const bool running = program.state() == QProcess::Running;
    stop = true;
    writer.join();
    ASSERT_TRUE(running) << "ended with status " << program.exitStatus() << ", code "
                         << program.exitCode() << "\n"
                         << first.errors;
    EXPECT_GT(writes, 1000u);
    EXPECT_FALSE(taken) << Working();
    // It went on looking all the while, and said once that the log kept changing.
    EXPECT_GE(TestSupport::Occurrences(Trace(), "CheckForFutureLogFiles"), looked + 20);
    const std::string changing = "The new log file " + source + " is still changing after ";
    EXPECT_EQ(TestSupport::Occurrences(ErrorText(), "[Code:ADL1] " + changing), 1u) << ErrorText();
    EXPECT_EQ(TestSupport::Occurrences(first.errors, changing), 1u) << first.errors;

    // Once it stops, it is taken whole, said, and its breaks play on time.
    ASSERT_TRUE(PumpUntil([&] { return Working() == text; }, kStartMs)) << Trace();
    EXPECT_EQ(TestSupport::Occurrences(Trace(), kCopied), 1u);
    ASSERT_TRUE(PumpUntil(
        [&] {
            return ErrorText().find("[Code:ADL2] The new log file " + source +
                                    " has stopped changing and was taken") != std::string::npos;
        },
        kStartMs))
        << ErrorText();
    for (const LogBreak& b : log)
        PlayedOnTime(b);
    ShutDown();
}

TEST_F(ProgramProcessDelivery, ALogItsCopierLeftUnfilledOrCutMidLineIsNotTakenUntilWhole) {
    // Two breaks 20 s apart from 45 s on; a look every 2 s.
    MakeStation(45, 2);
    LookEvery(2);
    StartAt(from);
    ASSERT_NE(Ready(first), 0) << first.errors;
    // Left by a copier that sized the file first and stopped half way, then by one that
    // stopped in the middle of a cart number of two digits: each stays so for five looks.
    const auto longer = std::find_if(log[0].carts.begin(), log[0].carts.end(),
                                     [](int32_t cart) { return cart >= 10; });
    ASSERT_NE(longer, log[0].carts.end()) << text;
    const std::string number = std::to_string(*longer);
    const size_t column = text.find("|" + std::string(8 - number.size(), ' ') + number + "|");
    ASSERT_NE(column, std::string::npos);
    std::string unfilled = text.substr(0, text.size() / 2);
    unfilled.resize(text.size(), '\0');
    for (const std::string& part : {unfilled, text.substr(0, column + 8)}) {
        TestSupport::WriteBytes(source, part);
        PumpUntil([] { return false; }, 10000);
        EXPECT_FALSE(fs::exists(working)) << Working();
    }
    const std::string told = "[Code:ADL1] The new log file " + source + " is still changing";
    EXPECT_EQ(TestSupport::Occurrences(ErrorText(), told), 1u) << ErrorText();
    EXPECT_NE(ErrorText().find("(it is not whole: it holds NUL bytes where text should be)"),
              std::string::npos)
        << ErrorText();

    // Whole, it is taken, said, and its breaks play on time.
    TestSupport::WriteBytes(source, text);
    ASSERT_TRUE(PumpUntil([&] { return Working() == text; }, kStartMs)) << Trace();
    ASSERT_TRUE(PumpUntil(
        [&] {
            return ErrorText().find("[Code:ADL2] The new log file " + source) != std::string::npos;
        },
        kStartMs))
        << ErrorText();
    for (const LogBreak& b : log)
        PlayedOnTime(b);
    ShutDown();
}
