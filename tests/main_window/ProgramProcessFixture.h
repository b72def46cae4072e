#pragma once
// VNTZEL as a process of its own on a demo station made by the demo maker: the station, the
// process and what it printed, its trace, its files and the log's breaks, and the clock they
// run on, for the process tests.
#include "network_control/LoopbackPeer.h"
#include "support/TestSupport.h"

#include "breaks/AdvertLog_FN.h"
#include "platform/Clock.h"
#include "platform/Ports.h"
#include "platform/Profile.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTime>
#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace ProcessTests {

using TestSupport::LoopbackPeer;
using TestSupport::PumpUntil;

inline constexpr int kStartMs = 60000;

// One break of the split in the day's log, or the adverts of it that were reconciled: each
// line's cart and time (the break's time in a log, the advert's start when reconciled).
struct LogBreak {
    std::string reference;
    std::vector<int32_t> carts;
    std::vector<int> times; // seconds after midnight
    std::vector<std::string> titles;

    // How the error file's lines name its advert i: "Cart 6 (Blue Door Cafe, reference D1-3)".
    std::string Named(size_t i) const {
        return "Cart " + std::to_string(carts.at(i)) + " (" + titles.at(i) + ", reference " +
               reference + ")";
    }
};

// Every line of a text, each without its CR LF; a last line without one is kept too.
inline std::vector<std::string> TextLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The breaks of the split's chain in a log text (or reconciliation text), in file order; lines
// of one break share its reference.
inline std::vector<LogBreak> SplitBreaks(const std::string& text) {
    std::vector<LogBreak> breaks;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || AdvertLog_FN::GetLineChainCode(line) != "NE") continue;
        const std::string reference = AdvertLog_FN::GetLineReference(line);
        if (breaks.empty() || breaks.back().reference != reference)
            breaks.push_back({reference, {}, {}, {}});
        breaks.back().carts.push_back(AdvertLog_FN::GetLineCartNumber(line));
        breaks.back().times.push_back(static_cast<int>(AdvertLog_FN::GetLineTime(line)));
        std::string title = AdvertLog_FN::GetLineTitle(line);
        title.erase(title.find_last_not_of(' ') + 1);
        breaks.back().titles.push_back(title);
    }
    return breaks;
}

// The reconciliation lines of one break (by its reference) without their start times, and
// the start times.
struct BreakLines {
    std::vector<std::string> lines;
    std::vector<int> times;
};

inline BreakLines LinesOf(const std::string& text, const std::string& reference) {
    BreakLines found;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() < 10 || AdvertLog_FN::GetLineReference(line) != reference) continue;
        found.lines.push_back(line.substr(9));
        found.times.push_back(static_cast<int>(AdvertLog_FN::GetLineTime(line)));
    }
    return found;
}

// How the reconciled breaks follow the log: whole breaks in log order from the first one
// reconciled, each advert's line in its place and each started no earlier than its break.
struct Reconciled {
    int complete = 0;               // whole breaks reconciled
    int firstTime = 0;              // the first reconciled break's time
    std::string fault;              // the first line out of order, empty when none
    std::vector<int> completeTimes; // the log times of the whole breaks
};

inline Reconciled FollowLog(const std::vector<LogBreak>& log, const std::vector<LogBreak>& played) {
    Reconciled result;
    if (played.empty()) return result;
    auto at = std::find_if(log.begin(), log.end(), [&](const LogBreak& b) {
        return b.reference == played.front().reference;
    });
    auto fail = [&](const std::string& why) {
        result.fault = why;
        return result;
    };
    if (at == log.end()) return fail("reference not in the log: " + played.front().reference);
    result.firstTime = at->times.front();
    for (const LogBreak& got : played) {
        if (at == log.end() || got.reference != at->reference)
            return fail("break out of order: " + got.reference);
        for (size_t i = 0; i < got.carts.size(); ++i) {
            if (i >= at->carts.size() || got.carts[i] != at->carts[i] ||
                got.times[i] < at->times.front())
                return fail("advert " + std::to_string(i + 1) + " of " + got.reference);
        }
        if (got.carts.size() == at->carts.size()) {
            ++result.complete;
            result.completeTimes.push_back(at->times.front());
        } else if (&got != &played.back())
            return fail("break cut short: " + got.reference);
        ++at;
    }
    return result;
}

// The first break of the log (first day first) after time, none when no break follows.
inline LogBreak BreakAfter(const std::vector<LogBreak>& log, int time) {
    const auto at = std::find_if(log.begin(), log.end(),
                                 [&](const LogBreak& b) { return b.times.front() > time; });
    return at == log.end() ? LogBreak{} : *at;
}

// What each run of a program costs: CPU, memory and the bytes it reads sampled from /proc by a
// thread of its own (a test that blocks still samples), and its standard-error lines. Past its
// start-up, over any 20 s, it stays under kMostCpu of a core, grows by kMostMb at most, reads
// kMostReadMb at most, and writes 300 lines a minute at most: a loop that spins, reads a file
// again and again or says a message again and again fails the test.
class ProgramCost {
public:
#if defined(__SANITIZE_ADDRESS__)
    static constexpr double kMostCpu = 0.35, kMostMb = 160;
#else
    static constexpr double kMostCpu = 0.15, kMostMb = 48;
#endif
    static constexpr double kMostReadMb = 48;
    ~ProgramCost() {
        Ended();
    }
    void Started(qint64 pid) {
        Ended();
        lines_ = 0;
        samples_.clear();
        sampler_ = std::jthread([this, pid](std::stop_token stop) {
            while (!stop.stop_requested()) {
                // Read by hand: a process that ends between open and read fails the read
                // (ESRCH), which a stream would throw.
                std::string text = ProcStat(pid);
                std::istringstream in(text.substr(std::min(text.size(), text.rfind(')') + 2)));
                std::vector<std::string> f{std::istream_iterator<std::string>(in), {}};
                if (f.size() < 22 || f[0] == "Z") return;
                samples_.push_back(
                    {std::chrono::duration<double>(Clock::now().time_since_epoch()).count(),
                     (std::stod(f[11]) + std::stod(f[12])) / ::sysconf(_SC_CLK_TCK),
                     std::stod(f[21]) * ::sysconf(_SC_PAGESIZE) / double(1 << 20),
                     BytesRead(pid) / double(1 << 20)});
                std::this_thread::sleep_for(std::chrono::milliseconds(250));
            }
        });
    }
    void Lines(const std::string& text) {
        lines_ += std::count(text.begin(), text.end(), '\n');
    }
    void Ended() {
        if (!sampler_.joinable()) return;
        sampler_.request_stop();
        sampler_.join();
        double cpu = 0, growth = 0, read = 0,
               seconds = samples_.empty() ? 0 : samples_.back()[0] - samples_[0][0];
        for (size_t i = 0, j = 0, from = 0; i < samples_.size(); ++i) {
            if (samples_[i][0] - samples_[0][0] < 15) from = j = i + 1; // its start-up
            while (j < i && samples_[i][0] - samples_[j][0] > 20)
                ++j;
            if (i < from) continue;
            growth = std::max(growth, samples_[i][2] - samples_[from][2]);
            read = std::max(read, samples_[i][3] - samples_[j][3]);
            if (samples_[i][0] - samples_[j][0] >= 10)
                cpu = std::max(cpu, (samples_[i][1] - samples_[j][1]) /
                                        (samples_[i][0] - samples_[j][0]));
        }
        if (cpu > kMostCpu || growth > kMostMb || read > kMostReadMb ||
            lines_ > std::max(500.0, 5 * seconds))
            faults_ += "a run of " + std::to_string(seconds) + " s: CPU " + std::to_string(cpu) +
                       " of a core, grown by " + std::to_string(growth) + " MB, read " +
                       std::to_string(read) + " MB in 20 s, " + std::to_string(lines_) +
                       " standard-error lines; ";
    }
    const std::string& Faults() const {
        return faults_;
    }

private:
    using Clock = std::chrono::steady_clock;
    static std::string ProcFile(qint64 pid, const char* name) {
        char buffer[4096];
        const int fd =
            ::open(("/proc/" + std::to_string(pid) + "/" + name).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return {};
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        ::close(fd);
        return n > 0 ? std::string(buffer, size_t(n)) : std::string();
    }
    static std::string ProcStat(qint64 pid) {
        return ProcFile(pid, "stat");
    }

public:
    // The bytes the process has read (from files, a share or a pipe: "rchar"); 0 when gone.
    static double BytesRead(qint64 pid) {
        const std::string io = ProcFile(pid, "io");
        const size_t at = io.find("rchar: ");
        return at == std::string::npos ? 0 : std::atof(io.c_str() + at + 7);
    }

private:
    long long lines_ = 0;
    // seconds, CPU seconds, MB resident, MB read
    std::vector<std::array<double, 4>> samples_;
    std::jthread sampler_;
    std::string faults_;
};

// A program on a demo station of its own: the station's folder, the process and what it
// printed on standard output and on standard error, and what each of its runs cost.
struct Machine {
    Machine() {
        station = scratch.Path();
        QDir().mkpath(QString::fromStdString(station + "/windows"));
        QObject::connect(&program, &QProcess::readyReadStandardOutput, &program,
                         [this] { output += program.readAllStandardOutput().toStdString(); });
        QObject::connect(&program, &QProcess::readyReadStandardError, &program, [this] {
            const std::string text = program.readAllStandardError().toStdString();
            cost.Lines(text);
            errors += text;
        });
        QObject::connect(&program, &QProcess::started, &program,
                         [this] { cost.Started(program.processId()); });
        QObject::connect(&program, &QProcess::finished, &program, [this] { cost.Ended(); });
    }
    ~Machine() {
        cost.Ended();
        EXPECT_EQ(cost.Faults(), "") << "station " << station;
        if (program.state() == QProcess::NotRunning) return;
        program.kill();
        program.waitForFinished();
    }
    ProgramCost cost;
    TestSupport::ScratchDir scratch;
    std::string station;
    QProcess program;
    std::string output;
    std::string errors;
};

// The preloaded clock that moves a process's wall clock (steady clocks stay).
inline const char* const kFakeClock = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

// The day the programs of the process tests live on, and the morning time they start at unless
// a test says otherwise: no day ends while they run, the last quarter-hour break is seven
// minutes gone (past the demo's five minutes of late play) and the next eight minutes off.
inline const QDate kTestDay{2030, 6, 12};
inline const QTime kMorning{10, 7};

// The wall clock of every process a test starts: the computer's moved by whole seconds, so that
// the test reads the time they read, across midnight too.
class ProgramClock {
public:
    // It reads at from now on, running.
    void Set(const QDateTime& at) { offset_ = QDateTime::currentDateTime().secsTo(at); }
    QDateTime Now() const { return QDateTime::currentDateTime().addSecs(offset_); }
    // As the preloaded clock takes it: seconds from the computer's, signed.
    QString Offset() const { return (offset_ < 0 ? "" : "+") + QString::number(offset_); }

private:
    qint64 offset_ = 0;
};

// The log text with a copy of break's lines, under reference, at time (before break).
inline std::string WithBreakAdded(const std::string& text, const LogBreak& copied, int time,
                                  const std::string& reference) {
    const std::string at =
        QTime::fromMSecsSinceStartOfDay(time * 1000).toString("hh:mm:ss").toStdString();
    std::string added;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (AdvertLog_FN::GetLineReference(line.substr(0, line.find('\r'))) == copied.reference &&
            AdvertLog_FN::GetLineChainCode(line) == "NE")
            added += at + line.substr(8, line.rfind('|') - 7) + reference + "\r\n";
    }
    const size_t first = text.find(QTime::fromMSecsSinceStartOfDay(copied.times.front() * 1000)
                                       .toString("hh:mm:ss")
                                       .toStdString());
    return text.substr(0, first) + added + "\r\n" + text.substr(first);
}

class ProgramProcess : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(kFakeClock))
            << "no " << kFakeClock << ": scripts/setup.sh installs faketime";
        clock.Set(QDateTime(kTestDay, kMorning));
        offset = QByteArray::number(TestSupport::ProgramPortOffset(0));
        qputenv("VNTZEL_PORT_OFFSET", offset);
    }
    void TearDown() override { qunsetenv("VNTZEL_PORT_OFFSET"); }

    QProcessEnvironment Environment(const QString& platform = "offscreen") const {
        return Environment(first, platform);
    }
    QProcessEnvironment Environment(const Machine& machine, const QString& platform) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        QString root = QString::fromStdString(machine.station);
        env.insert("VNTZEL_WINDIR", root + "/windows");
        env.insert("VNTZEL_APPDIR", root + "/app");
        env.insert("VNTZEL_SYSTEMDRIVE", root + "/windows");
        env.insert("VNTZEL_REGISTRY", root + "/windows/registry.ini");
        env.insert("VNTZEL_HEADLESS", "1");
        env.insert("VNTZEL_WAVE_OUT_DEVICES", "null,null,null,null");
        env.insert("VNTZEL_WAVE_IN_DEVICES", "null");
        env.insert("VNTZEL_PORT_OFFSET", QString::fromLatin1(offset));
        env.insert("QT_QPA_PLATFORM", platform);
        // On the test's clock. File times stay the computer's: the looks at a delivered log
        // compare them across starts, whatever the clock was set to between.
        Preload(env, kFakeClock);
        // Freed memory the address sanitizer holds back is kept within the memory bound.
        env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":quarantine_size_mb=64");
        env.insert("FAKETIME", clock.Offset());
        env.insert("FAKETIME_DONT_FAKE_MONOTONIC", "1");
        env.insert("NO_FAKE_STAT", "1");
        return env;
    }
    // Loads library into what is started with env, after those already named.
    static void Preload(QProcessEnvironment& env, const QString& library) {
        const QString loaded = env.value("LD_PRELOAD");
        env.insert("LD_PRELOAD", loaded.isEmpty() ? library : loaded + ":" + library);
        // The sanitizer's runtime is then not the first library loaded.
        const QString asan = env.value("ASAN_OPTIONS");
        if (!asan.contains("verify_asan_link_order=0"))
            env.insert("ASAN_OPTIONS", asan + ":verify_asan_link_order=0");
    }
    // A demo station of one-second carts; options name the demo maker's settings. The clock
    // stands still while the maker runs: the station's breaks are timed from the moment the test
    // goes on, however long the maker took.
    bool MakeDemoStation(const std::map<QString, QString>& options = {}) {
        return MakeDemoStation(first, options);
    }
    bool MakeDemoStation(const Machine& machine, const std::map<QString, QString>& options) {
        QProcess demo;
        QProcessEnvironment env = Environment(machine, "offscreen");
        const QDateTime now = clock.Now(), made = now.addMSecs(-now.time().msec());
        env.insert("FAKETIME", made.toString("yyyy-MM-dd hh:mm:ss"));
        env.insert("VNTZEL_DEMO_CART_SECONDS", "1");
        for (const auto& [name, value] : options)
            env.insert(name, value);
        demo.setProcessEnvironment(env);
        demo.start(VNTZEL_DEMO, {QString::fromStdString(machine.station)});
        const bool done = demo.waitForFinished(5 * kStartMs) && demo.exitCode() == 0;
        clock.Set(made);
        return done;
    }
    void Start(const QString& platform = "offscreen") { Start(first, platform); }
    void Start(Machine& machine, const QString& platform = "offscreen",
               const QStringList& arguments = {"/DEBUG"}) {
        machine.output.clear();
        machine.errors.clear();
        machine.program.setProcessEnvironment(Environment(machine, platform));
        machine.program.start(VNTZEL_PROGRAM, arguments);
        ASSERT_TRUE(machine.program.waitForStarted());
    }
    // Waits for the ready line and answers it, empty when it did not come.
    static std::string ReadyLine(Machine& machine) {
        PumpUntil([&] { return machine.output.find('\n') != std::string::npos; }, kStartMs);
        const size_t end = machine.output.find('\n');
        return end == std::string::npos ? "" : machine.output.substr(0, end);
    }
    // Waits for the ready line; its machines port, 0 when it did not come or names none.
    static uint16_t Ready(Machine& machine) {
        const std::string key = "machines port ", line = ReadyLine(machine);
        const size_t at = line.find(key);
        return at == std::string::npos
                   ? 0
                   : static_cast<uint16_t>(std::atoi(line.c_str() + at + key.size()));
    }
    // Waits until the program printed text on standard error.
    static bool Told(Machine& machine, const std::string& text) {
        return PumpUntil([&] { return machine.errors.find(text) != std::string::npos; }, kStartMs);
    }
    // Exit code of the program once it has ended, -1 when it did not.
    int Ended() { return Ended(first); }
    static int Ended(Machine& machine) {
        if (!machine.program.waitForFinished(kStartMs)) return -1;
        return machine.program.exitStatus() == QProcess::NormalExit ? machine.program.exitCode()
                                                                    : -1;
    }
    std::string Trace() const { return Trace(first); }
    static std::string Trace(const Machine& machine) {
        QDir windows(QString::fromStdString(machine.station + "/windows"));
        std::string text;
        for (const QString& name : windows.entryList({"VNTZEL.*.log"}, QDir::Files, QDir::Name))
            text += TestSupport::ReadBytes(windows.filePath(name).toStdString());
        return text;
    }
    bool TraceHas(const std::string& text, size_t from = 0) const {
        return Trace().find(text, from) != std::string::npos;
    }
    bool WaitTrace(const std::string& text, size_t from = 0) {
        PumpUntil([&] { return TraceHas(text, from) || program.state() == QProcess::NotRunning; },
                  kStartMs);
        return TraceHas(text, from);
    }
    // The texts appear in the trace in this order, after position from.
    static void ExpectInOrder(const std::string& trace, const std::vector<std::string>& texts,
                              size_t from = 0) {
        for (const std::string& text : texts) {
            size_t at = trace.find(text, from);
            ASSERT_NE(at, std::string::npos) << "missing or out of order: " << text;
            from = at + text.size();
        }
    }
    static size_t CountLines(const LoopbackPeer& peer, const std::string& line) {
        const std::vector<std::string> lines = peer.Lines();
        return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
    }
    // The time of the first "AD_CUE day time CUED" in received text, -1 when none.
    static int CuedTime(const std::string& text) {
        const size_t at = text.find("AD_CUE ");
        int day = 0, time = -1;
        if (at == std::string::npos ||
            std::sscanf(text.c_str() + at, "AD_CUE %d %d", &day, &time) != 2)
            return -1;
        return time;
    }
    static uint16_t Port(int32_t fixed) {
        return static_cast<uint16_t>(Platform::FixedPort(fixed));
    }
    // Connects peer to the playout-system port and logs it on as the playout system.
    static bool LogOnAsPlayoutSystem(LoopbackPeer& peer) {
        if (!peer.Connect(Port(Platform::PlayoutControlPort))) return false;
        peer.SendLine("NET_CONTROL_LOGON VANTOR 0,0");
        return peer.WaitFor("NET_CONTROL_START");
    }
    std::string Files(const std::string& folder, const QString& pattern) const {
        return Files(first, folder, pattern);
    }
    static std::string Files(const Machine& machine, const std::string& folder,
                             const QString& pattern) {
        QDir dir(QString::fromStdString(machine.station + folder));
        std::string text;
        for (const QString& name : dir.entryList({pattern}, QDir::Files, QDir::Name))
            text += TestSupport::ReadBytes(dir.filePath(name).toStdString());
        return text;
    }
    // The station's delivered logs were taken by an earlier run: its working logs are copies
    // of them, and the start-up opens them.
    static void LogsTakenEarlier(const Machine& machine) {
        const QString folder = QString::fromStdString(machine.station + "/app/source");
        for (const QString& name : QDir(folder).entryList({"*.LOG"}, QDir::Files))
            TestSupport::WriteBytes(machine.station + "/app/dest/" + name.toStdString(),
                                    TestSupport::ReadBytes((folder + "/" + name).toStdString()));
    }
    // How late each break of times started, in ms: each "AD_PLAY" peer hears, less the time of
    // the break it falls at most within seconds after (any, when 0).
    struct BreakStarts {
        std::set<int> times;
        std::vector<double> late;
        size_t seen = 0;
    };
    // The breaks of the delivered logs due after from (seconds of the day), to watch.
    BreakStarts BreaksDueAfter(double from) const {
        BreakStarts starts;
        for (const LogBreak& b : SplitBreaks(Files("/app/source", "*.LOG")))
            if (b.times.front() > from) starts.times.insert(b.times.front());
        return starts;
    }
    void WatchBreakStarts(LoopbackPeer& peer, BreakStarts& starts, double within = 0) {
        QObject::connect(&peer.Socket(), &QTcpSocket::readyRead, [this, &peer, &starts, within] {
            const double now = ProgramNow().seconds;
            const std::vector<std::string> lines = peer.Lines();
            for (; starts.seen < lines.size(); ++starts.seen) {
                if (lines[starts.seen] != "AD_PLAY") continue;
                const auto next = starts.times.lower_bound(static_cast<int>(now) + 5);
                if (next == starts.times.begin()) continue;
                const double late = now - *std::prev(next);
                if (within <= 0 || late < within) starts.late.push_back(late * 1000);
            }
        });
    }
    // The programs' now: their date serial and seconds since their midnight.
    Platform::Clock::Moment ProgramNow() const {
        const QDateTime now = clock.Now();
        const QDate day = now.date();
        return {Platform::Clock::SerialOfDate(day.year(), day.month(), day.day()),
                now.time().msecsSinceStartOfDay() / 1000.0};
    }
    // The programs' date serial as the day's log references carry it.
    std::string Today() const { return std::to_string(ProgramNow().day); }
    // The delivered log of a day ("/app/source"), or its working copy ("/app/dest").
    std::string LogOf(const QDate& day, const std::string& folder = "/app/source") const {
        return station + folder + "/" + day.toString("yyMMdd").toStdString() + ".LOG";
    }
    std::string Reconciliation() const { return Reconciliation(first); }
    static std::string Reconciliation(const Machine& machine) {
        return Files(machine, "/app/dest", "*.REC");
    }

    ProgramClock clock;
    QByteArray offset;
    Machine first;
    std::string& station = first.station;
    QProcess& program = first.program;
    std::string& output = first.output; // what the program printed
};

} // namespace ProcessTests
