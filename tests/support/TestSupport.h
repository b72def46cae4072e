#pragma once
// Shared test helpers: scripted message boxes, a scratch folder, the clock, small files.
#include "core/GeneralFunctions.h"
#include "platform/Clock.h"
#include "platform/FileWork.h"
#include "platform/MessageBox.h"

#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace TestSupport {

// The file work posted so far has run and its answers have come back (what the event loop would
// do soon after): files written off the event loop are on disk, images read. False when some of
// it still runs after timeoutMs (a hung share).
inline bool FinishFileWork(int timeoutMs = 10000) {
    // An answer may post more work (the next lines of a file): until none is left.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        const bool idle = Platform::FileWork::WaitIdle(std::max<int>(0, left.count()));
        Platform::FileWork::DeliverAnswers();
        if (!idle || Platform::FileWork::PendingAll() == 0) return idle;
    }
}

// Answers every box with the scripted answers in order (then the default button) and keeps
// what was shown. Removes its hook when it goes out of scope.
class ScriptedBoxes {
public:
    explicit ScriptedBoxes(std::deque<int> answers = {}) : answers_(std::move(answers)) {
        Platform::ClearShownBoxes();
        Platform::SetMsgBoxHook([this](const Platform::ShownBox& box) {
            if (answers_.empty()) return Platform::DefaultAnswer(box.buttons);
            int answer = answers_.front();
            answers_.pop_front();
            return answer;
        });
    }
    ~ScriptedBoxes() {
        Platform::SetMsgBoxHook({});
        Platform::ClearShownBoxes();
    }
    void Answer(int answer) { answers_.push_back(answer); }
    const std::vector<Platform::ShownBox>& Shown() const { return Platform::ShownBoxes(); }
    size_t Count() const { return Platform::ShownBoxes().size(); }

private:
    std::deque<int> answers_;
};

// What the program tells the user of its failures (TellProblem) while it lives.
class ToldProblems {
public:
    ToldProblems()
        : id_(GeneralFunctions::AddProblemTeller(
              [this](const std::string& text) { told_.push_back(text); })) {}
    ~ToldProblems() { GeneralFunctions::RemoveProblemTeller(id_); }
    ToldProblems(const ToldProblems&) = delete;
    ToldProblems& operator=(const ToldProblems&) = delete;
    const std::vector<std::string>& Told() const { return told_; }
    // How many told texts hold part.
    size_t Count(const std::string& part) const {
        return static_cast<size_t>(std::count_if(told_.begin(), told_.end(), [&](const auto& t) {
            return t.find(part) != std::string::npos;
        }));
    }

private:
    std::vector<std::string> told_;
    int id_;
};

// VNTZEL_PORT_OFFSET for a test that opens the program's fixed ports (6900 to 6969 and a few
// above): every port stays below 32768, out of the kernel's range for outgoing connections, so
// no connection of another test can hold it by chance. Each band (0 to 3) is a range of its
// own; within it a test process holds a slot of 100 ports by a lock on a file of its own for as
// long as it lives, so two tests running side by side never share a port.
inline int ProgramPortOffset(int band) {
    constexpr int kBandWidth = 6000, kBandsFrom = 1000, kSlotWidth = 100;
    constexpr int kSlots = kBandWidth / kSlotWidth;
    static int held[4] = {-1, -1, -1, -1};
    const int b = std::clamp(band, 0, 3);
    if (held[b] < 0) {
        const std::string folder = "/tmp/vntzel-test-ports";
        ::mkdir(folder.c_str(), 0777);
        const int first = static_cast<int>(getpid() % kSlots);
        for (int i = 0; i < kSlots && held[b] < 0; ++i) {
            const int slot = (first + i) % kSlots;
            const std::string name =
                folder + "/band" + std::to_string(b) + "-slot" + std::to_string(slot);
            const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
            if (fd < 0) continue;
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
                held[b] = slot; // held till the process ends
            else
                ::close(fd);
        }
        if (held[b] < 0) held[b] = first;
    }
    return kBandsFrom + b * kBandWidth + held[b] * kSlotWidth;
}

// A port of the test process's own slot in that band that none of the program's fixed ports
// takes, for a server of the test's own on 127.0.0.1.
inline uint16_t SparePort(int band) {
    return static_cast<uint16_t>(ProgramPortOffset(band) + 6990);
}

// Freezes the clock at a moment for the test's lifetime.
class FrozenClock {
public:
    FrozenClock(int32_t day, double seconds) { Platform::Clock::SetNow(day, seconds); }
    ~FrozenClock() { Platform::Clock::UseSystemClock(); }
};

// The process's local time is that of a time zone (a TZ name) while it lives.
class LocalZone {
public:
    explicit LocalZone(const char* zone) {
        if (const char* was = std::getenv("TZ")) was_ = was;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~LocalZone() {
        if (was_)
            setenv("TZ", was_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    LocalZone(const LocalZone&) = delete;
    LocalZone& operator=(const LocalZone&) = delete;

private:
    std::optional<std::string> was_;
};

// No file may grow past bytes while it lives, as on a full disk (this holds for root too):
// writes past the limit come up short with EFBIG instead of a signal.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) : oldSignal_(std::signal(SIGXFSZ, SIG_IGN)) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        rlimit small = old_;
        small.rlim_cur = bytes;
        set_ = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldSignal_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool Set() const { return set_; }

private:
    void (*oldSignal_)(int);
    rlimit old_{};
    bool set_ = false;
};

// A scratch folder removed with the test.
class ScratchDir {
public:
    ScratchDir() { dir_.setAutoRemove(true); }
    // Under a folder of its own (a memory file system, where syncs cost nothing).
    explicit ScratchDir(const std::string& under)
        : dir_(QString::fromStdString(under + "/vntzel-XXXXXX")) {
        dir_.setAutoRemove(true);
    }
    std::string Path() const { return dir_.path().toStdString(); }
    std::string File(const std::string& name) const { return Path() + "/" + name; }

private:
    QTemporaryDir dir_;
};

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The file's bytes once every line written so far is in it.
inline std::string WrittenBytes(const std::string& path) {
    FinishFileWork();
    return ReadBytes(path);
}

// How many times part occurs in text, overlapping ones counted.
inline size_t Occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = 0; (at = text.find(part, at)) != std::string::npos; ++at)
        ++n;
    return n;
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Written beside it and renamed over it, as a delivery tool puts a file: never seen in part.
inline void ReplaceBytes(const std::string& path, const std::string& bytes) {
    WriteBytes(path + ".part", bytes);
    std::filesystem::rename(path + ".part", path);
}

inline void AppendBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace TestSupport
