#pragma once
// The program as a process stopped and started again on the test's clock, its power cut at a
// chosen write: a log kept to a run of breaks, and the station's record and error files.
#include "main_window/ProgramProcessFixture.h"

#include "core/KeptFile.h"
#include "core/KeptLines.h"

#include <QDateTime>
#include <cmath>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <unistd.h>

namespace ProcessTests {

// "hh:mm:ss" of seconds after midnight.
inline std::string ClockText(int seconds) {
    return QTime::fromMSecsSinceStartOfDay(seconds * 1000).toString("hh:mm:ss").toStdString();
}

// "dd/mm/yyyy", as the record and error lines name a day.
inline std::string DayText(const QDate& day) {
    return day.toString("dd/MM/yyyy").toStdString();
}

inline int32_t Serial(const QDate& day) {
    return Platform::Clock::SerialOfDate(day.year(), day.month(), day.day());
}

// The log text with only the blocks (lines ended by an empty one) whose first line's time is
// in [from, to]; the other chain's lines of a kept break stay.
inline std::string KeptBreaks(const std::string& text, int from, int to) {
    std::string result, block;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        block += line + "\r\n";
        if (!line.empty()) continue;
        const int time = static_cast<int>(AdvertLog_FN::GetLineTime(block));
        if (block.size() > 2 && time >= from && time <= to) result += block;
        block.clear();
    }
    return result;
}

// The lines a kept-lines file holds for file, not yet written.
inline size_t KeptLinesFor(const std::string& kept, const std::string& file) {
    const int fd = ::open(kept.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    const KeptLines::KeptRead read = KeptLines::ReadKeptFile(fd, KeptLines::kLimitBytes);
    ::close(fd);
    return static_cast<size_t>(
        std::count_if(read.lines.begin(), read.lines.end(),
                      [&](const auto& line) { return line.fileName == file; }));
}

// The kept-lines files a Windows folder holds, one a station ("VNTZEL-0123456789ABCDEF.KEPT").
inline std::vector<std::string> KeptFilesIn(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("VNTZEL-", 0) == 0 && name.size() > 5 &&
            name.compare(name.size() - 5, 5, ".KEPT") == 0)
            files.push_back(entry.path().string());
    }
    return files;
}

// The one of them a station keeps: the only one, else the one holding lines for file; empty when
// none is.
inline std::string KeptFileIn(const std::string& folder, const std::string& file = "") {
    const std::vector<std::string> files = KeptFilesIn(folder);
    if (files.size() == 1) return files.front();
    for (const std::string& kept : files)
        if (!file.empty() && KeptLinesFor(kept, file) > 0) return kept;
    return "";
}

// Whether a kept-lines file holds no line: once every line is written it holds their files'
// places alone.
inline bool NoLineKept(const std::string& kept) {
    return TestSupport::ReadBytes(kept).find("+\t") == std::string::npos;
}

class RecordProcess : public ProgramProcess {
protected:
    // Starts the program at the wall time at, from which its clock runs on; with cutAfter, its
    // power is cut (SIGKILL) right after it first writes that text to a file of the station.
    void StartAt(const QDateTime& at, const std::string& cutAfter = "") {
        clock.Set(at);
        StartAgain(cutAfter);
    }
    // Started again, its clock running on from where it was.
    void StartAgain(const std::string& cutAfter = "") {
        if (cutAfter.empty()) return Start();
        first.output.clear();
        first.errors.clear();
        QProcessEnvironment env = Environment();
        Preload(env, VNTZEL_POWER_CUT);
        env.insert("VNTZEL_POWER_CUT_AFTER", QString::fromStdString(cutAfter));
        env.insert("VNTZEL_POWER_CUT_IN", QString::fromStdString(station + "/app/"));
        program.setProcessEnvironment(env);
        program.start(VNTZEL_PROGRAM, {"/DEBUG"});
        ASSERT_TRUE(program.waitForStarted());
    }
    // The programs' wall time, and its seconds after their midnight.
    QDateTime Now() const { return clock.Now(); }
    double Seconds() const { return Now().time().msecsSinceStartOfDay() / 1000.0; }
    void KillHard() {
        ::kill(static_cast<pid_t>(program.processId()), SIGKILL);
        ASSERT_TRUE(program.waitForFinished(kStartMs));
    }
    void ShutDown() {
        ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        EXPECT_EQ(Ended(), 0) << first.errors;
    }
    // Waits until done() or the program's clock reaches seconds after midnight.
    bool WaitUntil(const std::function<bool()>& done, double seconds) {
        PumpUntil(done, static_cast<int>(std::max(0.0, seconds - Seconds()) * 1000) + 1);
        return done();
    }
    // Lets the program's clock reach seconds after midnight.
    void WaitFor(double seconds) {
        WaitUntil([] { return false; }, seconds);
    }
    std::string ErrorText() const {
        return Files("/app/source", "*.ERR") + Files("/app/dest", "*.ERR");
    }
    std::string DoneText() const { return Files("/app/dest", "*.DONE"); }
    // The adverts reconciled of a break.
    size_t Reconciled(const LogBreak& b) const {
        return LinesOf(Reconciliation(), b.reference).lines.size();
    }
    bool Whole(const LogBreak& b) const { return Reconciled(b) == b.carts.size(); }
};

} // namespace ProcessTests
