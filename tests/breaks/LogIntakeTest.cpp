#include "BreaksFixture.h"
#include "support/FaultyShare.h"

#include "breaks/ZEL_Common.h"
#include "platform/FileImages.h"
#include "platform/FileNumbers.h"
#include "platform/Files.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <grp.h>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace BreaksTest;
namespace fs = std::filesystem;

using LogIntake = SplitTest;

TEST_F(LogIntake, NoFreeFileNumberOpensNothing) {
    namespace Files = Platform::FileNumbers;
    TestSupport::WriteBytes(DestLog(kDec7), Full("10:00:00", "NE", 1, "", 30, "") + "\r\n");
    for (int16_t n = 1; Files::FreeFile() != 0; ++n)
        ASSERT_EQ(Files::Open(n, DestLog(kDec7), Files::OpenMode::Input), 0);
    EXPECT_FALSE(ZEL_Common::OpenLogFile(1, DestLog(kDec7)));
    EXPECT_EQ(Breaks::Split(1)->LogFileNumber, 0);
    EXPECT_FLOAT_EQ(engine->GetFileBreakLength(kDec7, 36000), 0);
    Files::Close(7);
    EXPECT_TRUE(ZEL_Common::OpenLogFile(1, DestLog(kDec7)));
    EXPECT_EQ(Breaks::Split(1)->LogFileNumber, 7);
    EXPECT_FLOAT_EQ(engine->GetAdBreakTime(1), 36000);
}

TEST_F(LogIntake, ANewerSourceLogIsCopiedAndTheSameBreakCuedAgain) {
    AddCart(1, 30, 28);
    AddCart(2, 30, 28);
    AddCart(3, 30, 28);
    const std::string first = Join({Full("10:00:00", "NE", 1, "Old", 30, "")}, "\r\n");
    Deliver(kDec7, first);
    engine->SetCurrentAdBreakTime(kDec7, 36000, false, false);
    ASSERT_EQ(engine->Break().AdvertCount, 1);
    sender.sent.clear(); // the slaves heard the break cued
    // Nothing new: the source is as it was copied.
    EXPECT_TRUE(engine->CheckForNewLogFile(false));
    EXPECT_TRUE(sender.sent.empty());

    // A new delivery with an extra break in front, passed by now, and two adverts at 10:00.
    Platform::Clock::SetNow(kDec7, 9.5 * 3600);
    Redeliver(kDec7, Join({Full("09:00:00", "NE", 3, "Early", 30, ""), "",
                           Full("10:00:00", "NE", 1, "New", 30, ""),
                           Full("10:00:00", "NE", 2, "New", 30, "")},
                          "\n"));
    // Copied once it has not changed for a check interval.
    EXPECT_FALSE(engine->CheckForNewLogFile(false));
    EXPECT_TRUE(sender.sent.empty());
    LetSourcesSettle();
    EXPECT_TRUE(engine->CheckForNewLogFile(false));
    EXPECT_EQ(sender.sent, std::vector<std::string>{"AD_CUE 46363 36000 CUED"});
    EXPECT_EQ(engine->Break().AdvertCount, 2);
    EXPECT_EQ(engine->Break().Advert(1).Title.substr(0, 3), "New");
    EXPECT_EQ(Breaks::Split(1)->LoadedLogDate, kDec7);
    EXPECT_FALSE(Breaks::State().LogCopyInProgress);
    const std::string early = Full("09:00:00", "NE", 3, "Early", 30, "") + "\r\n\r\n";
    EXPECT_EQ(TestSupport::ReadBytes(DestLog(kDec7)).substr(0, early.size()), early);
}

TEST_F(LogIntake, ABreakALogSentAgainMovesPastTheLateLimitGetsItsLineOnce) {
    for (int32_t cart : {1, 2, 3})
        AddCart(cart, 30, 28);
    MainSettings::Settings().General.DropLateAdBreaks = 5;
    Platform::Clock::SetNow(kDec7, 10 * 3600 + 20 * 60);
    const auto log = [](const char* moved) {
        return Join({Full("10:00:00", "NE", 1, "", 30, "A"), "", Full(moved, "NE", 2, "", 30, "B"),
                     "", Full("10:40:00", "NE", 3, "", 30, "C")},
                    "\r\n");
    };
    Deliver(kDec7, log("10:30:00"));
    ASSERT_TRUE(ZEL_Common::OpenLogForDate(1, kDec7));
    // Its second break moved to 10:10, ten minutes ago; sent again as it is, nothing more.
    for (int sent = 0; sent < 2; ++sent) {
        Redeliver(kDec7, log("10:10:00") + std::string(sent, '\n'));
        EXPECT_FALSE(engine->CheckForNewLogFile(false));
        LetSourcesSettle();
        EXPECT_TRUE(engine->CheckForNewLogFile(false));
    }
    EXPECT_EQ(TestSupport::Occurrences(ErrorFileText(), "[Code:ADT7] Passed over 10:10:00 advert "
                                                        "break of 07/12/2026 because the log sent "
                                                        "again moved it past the late limit"),
              1u)
        << ErrorFileText();
    EXPECT_EQ(TestSupport::Occurrences(ErrorFileText(), "[Code:AD"), 1u);
}

TEST_F(LogIntake, NothingIsCheckedWhileABreakPlaysOrACopyRuns) {
    Deliver(kDec7, Full("10:00:00", "NE", 1, "", 30, "") + "\n");
    ASSERT_TRUE(ZEL_Common::OpenLogForDate(1, kDec7));
    Breaks::State().BreakRunning = true;
    EXPECT_FALSE(engine->CheckForNewLogFile(false));
    Breaks::State().BreakRunning = false;
    Breaks::State().LogCopyInProgress = true;
    EXPECT_FALSE(engine->CheckForNewLogFile(false));
    Breaks::State().LogCopyInProgress = false;
    EXPECT_FALSE(engine->CopyNewLogFile(SourceDir() + "/NONE.LOG"));
    EXPECT_NE(Breaks::Split(1)->LogFileNumber, 0); // a missing source closes nothing
}

TEST_F(LogIntake, AFailedWriteLeavesTheOldWorkingLogIntact) {
    TestSupport::ScriptedBoxes boxes;
    AddCart(1, 30, 28);
    AddCart(9, 30, 28);
    Deliver(kDec7, Full("10:00:00", "NE", 1, "Old", 30, "") + "\n");
    TestSupport::WriteBytes(DestLog(kDec7 + 1),
                            Full("06:30:00", "NE", 9, "Tomorrow", 30, "") + "\n");
    engine->SetCurrentAdBreakTime(kDec7, 36000, false, false);
    ASSERT_EQ(engine->Break().AdvertCount, 1);
    const std::string working = Breaks::Split(1)->WorkingLogPath;
    const std::string before = TestSupport::ReadBytes(working);
    // A new delivery far longer than any file may grow to below.
    std::vector<std::string> lines;
    for (int k = 0; k < 40; ++k)
        lines.push_back(Full("10:00:00", "NE", 1, "New", 30, "R" + std::to_string(k)));
    Redeliver(kDec7, Join(lines, "\n"));
    ASSERT_FALSE(engine->CheckForNewLogFile(false)); // seen once, not settled yet
    LetSourcesSettle();
    // No file may grow past 1 KB (this holds for root too): the error line fits, the new copy
    // cannot be written and the delivery is refused with a box.
    // The timer meets the failure again and again: it is said once, with its cause.
    TestSupport::ToldProblems told;
    int copies = 0;
    {
        TestSupport::FileSizeLimit full(1024);
        ASSERT_TRUE(full.Set());
        for (int check = 0; check < 4; ++check)
            copies += engine->CheckForNewLogFile(false) ? 1 : 0;
    }
    EXPECT_EQ(copies, 0);
    EXPECT_EQ(TestSupport::ReadBytes(working), before);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_NE(boxes.Shown()[0].prompt.find("local log file " + working +
                                           " to copy into\nThe error was: File too large"),
              std::string::npos)
        << boxes.Shown()[0].prompt;
    EXPECT_EQ(boxes.Shown()[0].buttons & 0x70, Platform::vbCritical);
    EXPECT_EQ(told.Count("local log file " + working + " to copy into: File too large"), 1u);
    EXPECT_FALSE(Breaks::State().LogCopyInProgress);
    for (const auto& entry : fs::directory_iterator(fs::path(working).parent_path()))
        EXPECT_EQ(entry.path().string().find(".LOG."), std::string::npos) << entry.path();

    // The split is as it was: the working log open, the same break cued, one error line.
    const ZEL_Common::SplitRecord& split = *Breaks::Split(1);
    EXPECT_TRUE(Platform::FileNumbers::IsOpen(split.LogFileNumber));
    EXPECT_EQ(split.WorkingLogPath, working);
    EXPECT_EQ(split.LoadedLogDate, kDec7);
    EXPECT_EQ(split.CuedBreakPos, 1);
    EXPECT_EQ(split.CuedBreakDate, kDec7);
    EXPECT_FLOAT_EQ(split.CuedBreakTime, 36000);
    const std::string errors = ErrorFileText();
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_NE(errors.find("] Copying the new log file " + SourceLog(kDec7) + " into " + working +
                          " during CopyNewLogFile: File too large"),
              std::string::npos)
        << errors;

    // Once the folder takes it, the delivery goes in and the return is said once.
    EXPECT_TRUE(engine->CheckForNewLogFile(false));
    EXPECT_EQ(TestSupport::ReadBytes(working), Join(lines, "\r\n"));
    EXPECT_EQ(told.Count("was copied in again"), 1u);
    EXPECT_EQ(boxes.Count(), 1u);
    engine->PlayBreak(false);
    ASSERT_EQ(players.plays.size(), 1u);
    EXPECT_EQ(players.plays[0].second, 1);
    EXPECT_EQ(split.LoadedLogDate, kDec7);
}

namespace {

// Today's log of three one-advert breaks; reference tags tell versions apart.
std::string DayLog(const std::string& tag) {
    return Join({Full("10:00:00", "NE", 1, "One", 30, tag + "1"), "",
                 Full("10:15:00", "NE", 2, "Two", 30, tag + "2"), "",
                 Full("10:30:00", "NE", 3, "Three", 30, tag + "3")},
                "\r\n");
}

void Stamp(const std::string& path, fs::file_time_type when) {
    fs::last_write_time(path, when);
}

Platform::FileFingerprint PrintOf(const std::string& path) {
    Platform::FileFingerprint print;
    EXPECT_TRUE(Platform::FileFingerprintOf(path, print)) << path;
    return print;
}

class Intake : public SplitTest {
protected:
    void SetUp() override {
        SplitTest::SetUp();
        for (int cart = 1; cart <= 3; ++cart)
            AddCart(cart, 30, 28);
    }
    // The day's log delivered and taken, then what the split sent cleared.
    void Taken(const std::string& text) {
        Deliver(kDec7, text);
        ASSERT_TRUE(ZEL_Common::OpenLogForDate(1, kDec7));
        ASSERT_EQ(TestSupport::ReadBytes(DestLog(kDec7)), text);
        sender.sent.clear();
    }
    // Checks each a check interval after the last; how many of them copied the source in.
    int Copies(int checks) {
        int copies = 0;
        for (int check = 0; check < checks; ++check) {
            LetSourcesSettle();
            const Platform::FileFingerprint before = PrintOf(DestLog(kDec7));
            engine->CheckForNewLogFile(false);
            copies += PrintOf(DestLog(kDec7)) == before ? 0 : 1;
        }
        return copies;
    }
    size_t Cues() const {
        return static_cast<size_t>(
            std::count_if(sender.sent.begin(), sender.sent.end(),
                          [](const auto& s) { return s.find("AD_CUE") == 0; }));
    }
    // Beside the working log: its source's fingerprint at the last copy.
    std::string KeptPrint() const {
        return DestDir() + "/" + GeneralFunctions::GetFileTitle(DestLog(kDec7)) + ".SRC";
    }
    // The program starts again: a new split with the same files.
    void Restart() {
        engine.reset();
        Platform::FileNumbers::CloseAll();
        Platform::FileImages::Forget(DestLog(kDec7));
        engine = std::make_unique<SplitEngine>(&sender, &players);
        ASSERT_TRUE(ZEL_Common::OpenLogForDate(1, kDec7));
    }
};

} // namespace

TEST_F(Intake, AReSentLogIsTakenWhateverItsStampAndOnlyOnce) {
    Taken(DayLog("A"));
    const fs::file_time_type working = fs::last_write_time(DestLog(kDec7));
    // Stamped an hour ahead of this machine: copied once, not at every check after.
    Redeliver(kDec7, DayLog("B"));
    EXPECT_FALSE(engine->CheckForNewLogFile(false));
    EXPECT_EQ(Copies(5), 1);
    EXPECT_EQ(Cues(), 1u);
    EXPECT_EQ(TestSupport::ReadBytes(DestLog(kDec7)), DayLog("B"));

    // Stamped ten minutes behind the working copy: new all the same.
    TestSupport::WriteBytes(SourceLog(kDec7), DayLog("C"));
    Stamp(SourceLog(kDec7), working - std::chrono::minutes(10));
    EXPECT_FALSE(engine->CheckForNewLogFile(false));
    EXPECT_EQ(Copies(3), 1);
    EXPECT_EQ(TestSupport::ReadBytes(DestLog(kDec7)), DayLog("C"));

    // Re-sent by a copy that keeps its old stamp, growing between looks: never taken part
    // written, however old its stamp.
    const std::string grown = DayLog("D");
    const fs::file_time_type old = fs::file_time_type::clock::now() - std::chrono::minutes(1);
    for (size_t part = 1; part <= 3; ++part) {
        TestSupport::WriteBytes(SourceLog(kDec7), grown.substr(0, grown.size() * part / 3));
        Stamp(SourceLog(kDec7), old);
        EXPECT_FALSE(engine->CheckForNewLogFile(false)) << part;
        LetSourcesSettle();
    }
    EXPECT_EQ(TestSupport::ReadBytes(DestLog(kDec7)), DayLog("C"));
    EXPECT_TRUE(engine->CheckForNewLogFile(false));
    EXPECT_EQ(TestSupport::ReadBytes(DestLog(kDec7)), grown);
    EXPECT_EQ(Cues(), 3u);

    // Put in its place by another file of the same size and file time: another file.
    const std::string other = SourceDir() + "/other";
    TestSupport::WriteBytes(other, DayLog("F"));
    ASSERT_EQ(DayLog("F").size(), grown.size());
    Stamp(other, fs::last_write_time(SourceLog(kDec7)));
    fs::rename(other, SourceLog(kDec7));
    EXPECT_EQ(Copies(2), 1);
    EXPECT_EQ(TestSupport::ReadBytes(DestLog(kDec7)), DayLog("F"));
}

TEST_F(Intake, OnAShareThatKeepsNoChangeTimeTheTextAndTheLooksTellSendingsApart) {
    if (!TestSupport::FaultyShare::CanMount()) GTEST_SKIP() << TestSupport::FaultyShare::WhyNot();
    Taken(DayLog("A"));
    // On a share that keeps no change time: written over between two looks at the same size
    // and file time, its text changed, so it is taken only an interval after the look that saw
    // the new text.
    TestSupport::FaultyShare share;
    ASSERT_TRUE(share.Over(SourceDir())) << share.Error();
    share.Set("fixedctime");
    const fs::file_time_type fixed = fs::last_write_time(SourceLog(kDec7));
    for (const char* tag : {"G", "H"}) {
        TestSupport::WriteBytes(SourceLog(kDec7), DayLog(tag));
        Stamp(SourceLog(kDec7), fixed);
        EXPECT_FALSE(engine->CheckForNewLogFile(false)) << tag;
        EXPECT_EQ(TestSupport::ReadBytes(DestLog(kDec7)), DayLog("A")) << tag;
        LetSourcesSettle();
    }
    EXPECT_TRUE(engine->CheckForNewLogFile(false));
    EXPECT_EQ(TestSupport::ReadBytes(DestLog(kDec7)), DayLog("H"));
    // Sent again in two parts under that file time: the looks see a part, the whole, the same
    // part of the next sending, each just under an interval after the last. The whole ends
    // what the first part's look left.
    const std::string part = DayLog("H").substr(0, DayLog("H").size() / 3);
    for (const std::string& text : {part, DayLog("H"), part}) {
        TestSupport::WriteBytes(SourceLog(kDec7), text);
        Stamp(SourceLog(kDec7), fixed);
        engine->CheckForNewLogFile(false);
        SteadyClockOn(std::max<double>(Breaks::Split(1)->LogUpdateInterval, 2.0) - 0.1);
    }
    EXPECT_EQ(TestSupport::ReadBytes(DestLog(kDec7)), DayLog("H"));
}

TEST_F(Intake, APartOfALogSentAgainAndAgainUnderOneFileTimeIsNeverTaken) {
    Taken(DayLog("A"));
    // The traffic machine sends the same log every few seconds, each sending written in two
    // parts with a pause and the file time kept: the looks, an interval apart, see a part, the
    // whole, a part, the same part of the next sending ...
    const std::string whole = DayLog("A");
    const std::string part = whole.substr(0, whole.size() / 3);
    const fs::file_time_type fixed = fs::last_write_time(SourceLog(kDec7));
    for (int round = 0; round < 2; ++round)
        for (const std::string& text : {part, whole, part, part}) {
            TestSupport::WriteBytes(SourceLog(kDec7), text);
            Stamp(SourceLog(kDec7), fixed);
            engine->CheckForNewLogFile(false);
            SteadyClockOn(std::max<double>(Breaks::Split(1)->LogUpdateInterval, 2.0));
        }
    EXPECT_EQ(TestSupport::ReadBytes(DestLog(kDec7)), whole);
    EXPECT_EQ(Cues(), 0u);
}

TEST_F(Intake, ALookIsTimedWhenItsFileWasReadNotWhenItsAnswerCame) {
    Taken(DayLog("A"));
    Redeliver(kDec7, DayLog("B"));
    EXPECT_FALSE(engine->CheckForNewLogFile(false));
    // Read half a second after the first look, its answer held an interval and more (a loaded
    // event loop): the text was seen unchanged for half a second only.
    SteadyClockOn(0.5);
    Platform::FileWork::SetRunHere(false);
    EXPECT_FALSE(engine->CheckForNewLogFile(false));
    ASSERT_TRUE(Platform::FileWork::WaitIdle(10000));
    LetSourcesSettle();
    Platform::FileWork::DeliverAnswers();
    Platform::FileWork::SetRunHere(true);
    EXPECT_EQ(TestSupport::ReadBytes(DestLog(kDec7)), DayLog("A"));
    EXPECT_EQ(Cues(), 0u);
    // The next look, an interval after both reads, takes it.
    EXPECT_TRUE(engine->CheckForNewLogFile(false));
    EXPECT_EQ(TestSupport::ReadBytes(DestLog(kDec7)), DayLog("B"));
}

TEST_F(Intake, ARestartTakesOnlyASourceThatChangedWhileItWasDown) {
    Taken(DayLog("A"));
    // An unchanged source is no news to the new process, with the clock stepped back too,
    // and the working log edited here stays.
    const std::string edited = DayLog("E");
    TestSupport::WriteBytes(DestLog(kDec7), edited);
    Restart();
    Platform::Clock::SetNow(kDec7, 8 * 3600);
    EXPECT_EQ(Copies(3), 0);
    EXPECT_EQ(TestSupport::ReadBytes(DestLog(kDec7)), edited);
    TestSupport::WriteBytes(DestLog(kDec7), DayLog("A"));
    // A working log kept before fingerprints were: the same text is no news either, and
    // from then on the fingerprint is kept.
    ASSERT_TRUE(fs::remove(KeptPrint()));
    Restart();
    EXPECT_EQ(Copies(2), 0);
    EXPECT_TRUE(fs::exists(KeptPrint()));
    EXPECT_TRUE(sender.sent.empty());

    // Re-sent while it was down, stamped behind the working copy: taken, once.
    engine.reset();
    TestSupport::WriteBytes(SourceLog(kDec7), DayLog("B"));
    Stamp(SourceLog(kDec7), fs::last_write_time(DestLog(kDec7)) - std::chrono::minutes(10));
    Restart();
    EXPECT_EQ(Copies(4), 1);
    EXPECT_EQ(TestSupport::ReadBytes(DestLog(kDec7)), DayLog("B"));
    EXPECT_EQ(Cues(), 1u);
    // Without a kept digest (an upgrade) the working log stands, edited as it is, whatever the
    // source's attributes do; the first delivery that differs from the source then is taken.
    ASSERT_TRUE(fs::remove(KeptPrint()));
    engine.reset();
    TestSupport::WriteBytes(DestLog(kDec7), DayLog("E"));
    Platform::FileImages::Forget(DestLog(kDec7));
    Restart();
    ASSERT_EQ(::chmod(SourceLog(kDec7).c_str(), 0600), 0);
    EXPECT_EQ(Copies(3), 0);
    EXPECT_EQ(TestSupport::ReadBytes(DestLog(kDec7)), DayLog("E"));
    EXPECT_TRUE(fs::exists(KeptPrint()));
    engine.reset();
    Restart();
    EXPECT_EQ(Copies(2), 0);
    TestSupport::WriteBytes(SourceLog(kDec7), DayLog("C"));
    EXPECT_EQ(Copies(3), 1);
    EXPECT_EQ(TestSupport::ReadBytes(DestLog(kDec7)), DayLog("C"));
}

TEST_F(Intake, TwoSourcesLookedAtInTurnSettleEachOnItsOwnLooks) {
    TestSupport::WriteBytes(SourceLog(kDec7), DayLog("A"));
    TestSupport::WriteBytes(SourceLog(kDec7 + 1), DayLog("B"));
    EXPECT_FALSE(engine->SourceSettled(SourceLog(kDec7)));
    EXPECT_FALSE(engine->SourceSettled(SourceLog(kDec7 + 1)));
    // Just short of an interval: neither yet; at it, both.
    SteadyClockOn(1.0);
    EXPECT_FALSE(engine->SourceSettled(SourceLog(kDec7)));
    EXPECT_FALSE(engine->SourceSettled(SourceLog(kDec7 + 1)));
    SteadyClockOn(0.8);
    EXPECT_TRUE(engine->SourceSettled(SourceLog(kDec7)));
    EXPECT_TRUE(engine->SourceSettled(SourceLog(kDec7 + 1)));
    // One changing leaves the other settled.
    TestSupport::WriteBytes(SourceLog(kDec7 + 1), DayLog("C"));
    EXPECT_FALSE(engine->SourceSettled(SourceLog(kDec7 + 1)));
    EXPECT_TRUE(engine->SourceSettled(SourceLog(kDec7)));
}

TEST_F(Intake, ALogThatNeverSettlesIsToldOnceAndAgainWhenItGoesIn) {
    TestSupport::ToldProblems told;
    Taken(DayLog("A"));
    engine->CheckForFutureLogFiles();
    const std::string future = engine->StatusText();
    // Written on at every look, an interval apart.
    std::string text = DayLog("B");
    auto look = [&] {
        text += "\r\n";
        TestSupport::WriteBytes(SourceLog(kDec7), text);
        return engine->CheckForNewLogFile(false);
    };
    EXPECT_FALSE(look());
    for (int interval = 1; interval <= 2; ++interval) {
        SteadyClockOn(2.0);
        EXPECT_FALSE(look());
    }
    EXPECT_EQ(told.Count("still changing"), 0u);
    for (int interval = 3; interval <= 6; ++interval) {
        SteadyClockOn(2.0);
        EXPECT_FALSE(look());
    }
    EXPECT_EQ(told.Count(SourceLog(kDec7) + " is still changing after 6 seconds"), 1u)
        << told.Told().size();
    EXPECT_EQ(TestSupport::Occurrences(ErrorFileText(), "[Code:ADL1] The new log file"), 1u);
    EXPECT_EQ(engine->StatusText(), "Log still being written : " + SourceLog(kDec7));
    EXPECT_EQ(engine->StatusColour(), 255);
    // The future-log check leaves it shown.
    engine->CheckForFutureLogFiles();
    EXPECT_EQ(engine->StatusText(), "Log still being written : " + SourceLog(kDec7));

    LetSourcesSettle();
    EXPECT_TRUE(engine->CheckForNewLogFile(false));
    EXPECT_EQ(TestSupport::ReadBytes(DestLog(kDec7)), text);
    EXPECT_EQ(told.Count("has stopped changing and was taken"), 1u);
    EXPECT_EQ(told.Count("still changing"), 1u);
    EXPECT_EQ(TestSupport::Occurrences(ErrorFileText(), "[Code:ADL2] The new log file"), 1u);
    EXPECT_EQ(engine->StatusText(), future);
}

TEST_F(Intake, ASourceFolderThatFailsIsSaidOnceForItsLogAndShownUntilItAnswersAgain) {
    TestSupport::ToldProblems told;
    Taken(DayLog("A"));
    engine->CheckForFutureLogFiles();
    const std::string future = engine->StatusText();
    const std::string away = SourceDir() + ".away";
    fs::rename(SourceDir(), away);
    for (int look = 0; look < 3; ++look) {
        engine->CheckForNewLogFile(false);
        engine->CheckForFutureLogFiles();
        LetSourcesSettle();
    }
    EXPECT_EQ(told.Count("The log source folder " + SourceDir() +
                         " cannot be read (No such file or directory) at " + SourceLog(kDec7)),
              1u);
    EXPECT_EQ(told.Count("The log source folder"), 1u);
    EXPECT_EQ(engine->StatusText(), "Log source folder cannot be read : " + SourceDir());
    EXPECT_EQ(engine->StatusColour(), 255);
    EXPECT_EQ(engine->LogTrouble(), "the log source folder cannot be read");
    fs::rename(away, SourceDir());
    engine->CheckForNewLogFile(false);
    EXPECT_EQ(told.Count("The log source folder " + SourceDir() + " answers again (it failed at " +
                         SourceLog(kDec7) + ")"),
              1u);
    EXPECT_EQ(engine->StatusText(), future);
    EXPECT_EQ(engine->LogTrouble(), "");
    EXPECT_EQ(TestSupport::Occurrences(ErrorFileText(), "[Code:ADL3]"), 1u);
    EXPECT_EQ(TestSupport::Occurrences(ErrorFileText(), "[Code:ADL4]"), 1u);
}

namespace {

// A process of the user nobody, as a traffic machine writing over a share is: it runs work
// (system calls only: no allocation in a fork of a process with threads) and ends.
class NobodysProcess {
public:
    explicit NobodysProcess(const std::function<void()>& work) {
        const passwd* nobody = ::getpwnam("nobody");
        if (!nobody) return;
        const uid_t uid = nobody->pw_uid;
        const gid_t gid = nobody->pw_gid;
        pid_ = ::fork();
        if (pid_ != 0) return;
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(3);
        work();
        ::_exit(0);
    }
    ~NobodysProcess() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        Ended(true);
    }
    NobodysProcess(const NobodysProcess&) = delete;
    NobodysProcess& operator=(const NobodysProcess&) = delete;
    bool Started() const { return pid_ > 0; }
    // It has ended (waiting for it when wait), with exit code 0.
    bool Ended(bool wait) {
        if (pid_ <= 0) return true;
        int status = 0;
        if (::waitpid(pid_, &status, wait ? 0 : WNOHANG) != pid_) return false;
        pid_ = 0;
        code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return true;
    }
    int Code() const { return code_; }

private:
    pid_t pid_ = -1;
    int code_ = -1;
};

// The source folder and the day's log, owned by nobody, who may write it.
void GiveToNobody(const std::string& root, const std::string& log) {
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    for (const std::string& folder : {root, GeneralFunctions::GetDirectoryPart(log, false)})
        ASSERT_EQ(::chmod(folder.c_str(), 0755), 0) << folder;
    ASSERT_EQ(::chown(log.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
}

} // namespace

TEST_F(Intake, AWriterOfAnotherUserIsWaitedForUntilItStops) {
    if (::geteuid() != 0) GTEST_SKIP() << "writing as another user needs root";
    const std::string whole = DayLog("A");
    const std::string log = SourceLog(kDec7);
    const size_t step = whole.size() / 4;
    TestSupport::WriteBytes(log, whole.substr(0, step));
    GiveToNobody(dir.Path(), log);
    // Each byte on the pipe asks for the next part, each answer says it is written.
    int ask[2], done[2];
    ASSERT_EQ(::pipe(ask), 0);
    ASSERT_EQ(::pipe(done), 0);
    NobodysProcess writer([&] {
        ::close(ask[1]);
        ::close(done[0]);
        char c = 0;
        for (size_t at = step; ::read(ask[0], &c, 1) == 1; at += step) {
            const int fd = ::open(log.c_str(), O_WRONLY | O_APPEND);
            const size_t size = c == 'z' ? whole.size() - at : step;
            if (fd < 0 || ::write(fd, whole.data() + at, size) != static_cast<ssize_t>(size))
                ::_exit(4);
            ::close(fd);
            if (::write(done[1], &c, 1) != 1) ::_exit(5);
        }
    });
    ::close(ask[0]);
    ::close(done[1]);
    ASSERT_TRUE(writer.Started());
    EXPECT_FALSE(ZEL_Common::OpenLogForDate(1, kDec7));
    for (char part : {'b', 'c', 'z'}) {
        char answer = 0;
        ASSERT_EQ(::write(ask[1], &part, 1), 1);
        ASSERT_EQ(::read(done[0], &answer, 1), 1);
        LetSourcesSettle();
        EXPECT_FALSE(engine->CheckForNewLogFile(false)) << part;
        EXPECT_FALSE(fs::exists(DestLog(kDec7))) << part;
    }
    ::close(ask[1]);
    ASSERT_TRUE(writer.Ended(true));
    ::close(done[0]);
    EXPECT_EQ(writer.Code(), 0);
    LetSourcesSettle();
    EXPECT_TRUE(engine->CheckForNewLogFile(false));
    EXPECT_EQ(TestSupport::ReadBytes(DestLog(kDec7)), whole);
}

TEST_F(Intake, AWriterReopeningTheLogEveryFewMillisecondsEndsNothing) {
    if (::geteuid() != 0) GTEST_SKIP() << "writing as another user needs root";
    const std::string log = SourceLog(kDec7);
    TestSupport::WriteBytes(log, DayLog("A"));
    GiveToNobody(dir.Path(), log);
    // For three seconds, opened for writing and closed every two milliseconds.
    NobodysProcess writer([&] {
        timespec from{}, now{};
        ::clock_gettime(CLOCK_MONOTONIC, &from);
        for (now = from; now.tv_sec - from.tv_sec < 3; ::clock_gettime(CLOCK_MONOTONIC, &now)) {
            const int fd = ::open(log.c_str(), O_WRONLY | O_APPEND);
            if (fd < 0) ::_exit(4);
            ::close(fd);
            const timespec pause{0, 2000000};
            ::nanosleep(&pause, nullptr);
        }
    });
    ASSERT_TRUE(writer.Started());
    EXPECT_FALSE(ZEL_Common::OpenLogForDate(1, kDec7));
    int looks = 0;
    while (!writer.Ended(false)) {
        engine->SourceSettled(log);
        engine->CheckForNewLogFile(false);
        if (++looks % 100 == 0) LetSourcesSettle();
    }
    EXPECT_EQ(writer.Code(), 0);
    EXPECT_GT(looks, 100);
    EXPECT_EQ(TestSupport::ReadBytes(DestLog(kDec7)), DayLog("A"));
    EXPECT_EQ(Cues(), 1u);
}

TEST_F(Intake, LooksThatComeLateStillTellALogThatNeverSettles) {
    TestSupport::ToldProblems told;
    Taken(DayLog("A"));
    // Written on at every look; the looks come an interval and a half apart.
    std::string text = DayLog("B");
    for (int look = 0; look < 6; ++look) {
        text += "\r\n";
        TestSupport::WriteBytes(SourceLog(kDec7), text);
        EXPECT_FALSE(engine->CheckForNewLogFile(false));
        SteadyClockOn(3.0);
    }
    EXPECT_EQ(told.Count(SourceLog(kDec7) + " is still changing after"), 1u);
}

TEST_F(Intake, ALinkedSourceIsTakenByItsTargetAndItsAttributesAloneAreNoNews) {
    const std::string target = dir.Path() + "/traffic/day.log";
    fs::create_directories(fs::path(target).parent_path());
    TestSupport::WriteBytes(target, DayLog("A"));
    fs::create_symlink(target, SourceLog(kDec7));
    Taken(DayLog("A"));
    // Changed behind the link: taken.
    TestSupport::WriteBytes(target, DayLog("B"));
    EXPECT_EQ(Copies(3), 1);
    EXPECT_EQ(TestSupport::ReadBytes(DestLog(kDec7)), DayLog("B"));
    EXPECT_EQ(Cues(), 1u);
    // The same text under a new identity, mode and change time: never copied or cued again.
    const std::string copy = target + ".new";
    TestSupport::WriteBytes(copy, DayLog("B"));
    fs::rename(copy, target);
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    EXPECT_EQ(Copies(3), 0);
    EXPECT_EQ(Cues(), 1u);
}

TEST_F(Intake, ANextDaysLogToldAsNotSettlingLeavesTheStatusOnceSettled) {
    Taken(DayLog("A"));
    engine->CheckForFutureLogFiles();
    const std::string future = engine->StatusText();
    std::string text = DayLog("N");
    for (int look = 0; look < 5; ++look) {
        text += "\r\n";
        TestSupport::WriteBytes(SourceLog(kDec7 + 1), text);
        engine->WatchNextDaysSource();
        SteadyClockOn(2.0);
    }
    ASSERT_EQ(engine->StatusText(), "Log still being written : " + SourceLog(kDec7 + 1));
    engine->WatchNextDaysSource();
    EXPECT_EQ(engine->StatusText(), future);
}

TEST_F(Intake, ALookAtASourceThatHangsHoldsNothingTheDaysLogGoesFirstAndIsTakenOnceItAnswers) {
    Taken(DayLog("A"));
    // The share holds every look (as a hung one does) until it is let go, ten seconds at most;
    // the looks of the source folder are listed as they start.
    Platform::FileWork::SetRunHere(false);
    std::promise<void> answer;
    std::shared_future<void> answered = answer.get_future().share();
    std::mutex mutex;
    std::vector<std::string> started;
    const std::string lane = "fetch:" + Platform::FileImages::KeyOf(SourceDir());
    Platform::FileWork::SetJobHook([&, answered](const std::string& on, const std::string& what) {
        if (on == lane) {
            const std::lock_guard lock(mutex);
            started.push_back(what);
        }
        if (on.rfind("fetch:", 0) == 0) answered.wait_for(std::chrono::seconds(10));
    });
    auto starts = [&](size_t count) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (; std::chrono::steady_clock::now() < until; std::this_thread::yield())
            if (const std::lock_guard lock(mutex); started.size() >= count) return true;
        return false;
    };
    Redeliver(kDec7, DayLog("B"));
    MainSettings::Settings().General.LogWarningDays = std::string(168, '1');
    const auto asked = std::chrono::steady_clock::now();
    // The next day's look hangs; the future-log checks wait behind it, asked once; the day's
    // log is looked at before them.
    engine->WatchNextDaysSource();
    ASSERT_TRUE(starts(1));
    engine->CheckForFutureLogFiles();
    engine->CheckForFutureLogFiles();
    EXPECT_FALSE(engine->CheckForNewLogFile(false));
    ASSERT_TRUE(starts(2));
    EXPECT_FALSE(engine->CheckForNewLogFile(false)); // one look at a time
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(5));
    EXPECT_EQ(TestSupport::ReadBytes(DestLog(kDec7)), DayLog("A"));
    answer.set_value();
    EXPECT_TRUE(TestSupport::FinishFileWork());
    Platform::FileWork::SetJobHook({});
    Platform::FileWork::SetRunHere(true);
    ASSERT_EQ(started.size(), 3u);
    EXPECT_EQ(started[1], "Looking at the log " + SourceLog(kDec7));
    EXPECT_EQ(started[2].rfind("Looking for the logs of the coming days", 0), 0u) << started[2];
    // The look that hung counts: an interval after it the delivery is taken.
    LetSourcesSettle();
    EXPECT_TRUE(engine->CheckForNewLogFile(false));
    EXPECT_EQ(TestSupport::ReadBytes(DestLog(kDec7)), DayLog("B"));
}
