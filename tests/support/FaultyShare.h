#pragma once
// A folder put on a network share that misbehaves on demand: the share program of
// tests/support/FaultyShare.cpp mounted (FUSE) over the folder's own path, for tests of the
// program's file work. The faults are the control lines that program reads:
//   share.Set("hang"); share.Set("slow 2000"); share.Set("readfail 16384", "*.LOG");
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace TestSupport {

class FaultyShare {
public:
    // Whether a share can be mounted here (FUSE usable); probed once. WhyNot says why not.
    static bool CanMount() { return Probe().empty(); }
    static std::string WhyNot() { return "no FUSE share here: " + Probe(); }

    FaultyShare() {
        char dir[] = "/tmp/faultyshare.XXXXXX";
        if (::mkdtemp(dir)) control_ = std::string(dir) + "/control";
    }
    ~FaultyShare() { Release(); }
    FaultyShare(const FaultyShare&) = delete;
    FaultyShare& operator=(const FaultyShare&) = delete;

    // Puts folder (made when missing) on the share at its own path with its contents, mode and
    // owner; returns once the share is mounted. False, with the folder as it was, when the share
    // did not come up (Error says why). Call it from the test's own thread: the share program
    // ends with the thread that started it.
    bool Over(const std::string& folder) {
        namespace fs = std::filesystem;
        std::error_code ec;
        folder_ = fs::absolute(folder).lexically_normal().string();
        if (folder_.size() > 1 && folder_.back() == '/') folder_.pop_back();
        fs::create_directories(folder_, ec);
        const fs::path path(folder_);
        backing_ =
            (path.parent_path() / ("." + path.filename().string() + ".faultyshare")).string();
        struct stat was {};
        if (control_.empty() || ::stat(folder_.c_str(), &was) != 0 ||
            ::rename(folder_.c_str(), backing_.c_str()) != 0)
            return Failed("cannot move " + folder_ + " aside");
        moved_ = true;
        if (::mkdir(folder_.c_str(), was.st_mode & 07777) != 0 ||
            ::chown(folder_.c_str(), was.st_uid, was.st_gid) != 0)
            return Failed("cannot make the mount point " + folder_);
        Set("ok");
        daemon_ = Spawn({kProgram, backing_, folder_, control_});
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!Mounted()) {
            if (daemon_ > 0 && Reaped(daemon_)) daemon_ = 0;
            if (daemon_ <= 0 || std::chrono::steady_clock::now() > until)
                return Failed("the share did not come up");
            Nap();
        }
        return true;
    }

    // The fault in force from now on, for every file or only those whose names match glob.
    void Set(const std::string& fault, const std::string& glob = {}) {
        if (control_.empty()) return;
        std::ofstream(control_ + ".new") << fault << (glob.empty() ? "" : " " + glob) << '\n';
        std::rename((control_ + ".new").c_str(), control_.c_str());
    }

    // How many operations of kind ("getattr", "read", "open", ...) the share has seen, and a
    // bounded wait for at least count of them.
    long Seen(const std::string& kind) const {
        std::ifstream stats(control_ + ".stats");
        std::string name;
        long count = 0;
        while (stats >> name >> count)
            if (name == kind) return count;
        return 0;
    }
    bool WaitSeen(const std::string& kind, long count, std::chrono::milliseconds bound) const {
        return Within(bound, [&] { return Seen(kind) >= count; });
    }

    const std::string& Folder() const { return folder_; }
    // Where the files are while the share is mounted: reading here never touches the share.
    const std::string& Backing() const { return backing_; }
    pid_t Daemon() const { return daemon_; }
    const std::string& Error() const { return error_; }

    // Unmounts, ends the share program and puts the folder back, whatever the share's state,
    // within bounds. Calls the fault held go on first; a call on a share whose program no longer
    // answers fails (ECONNABORTED, ENOTCONN) when the program is killed. No helper process is
    // started while the share may hold one: a process sharing this one's open files on the share
    // would wait on the share as it closes them.
    void Release() {
        if (control_.empty()) return;
        Set("ok");
        if (daemon_ > 0) {
            Within(std::chrono::seconds(2), [&] { return Seen("busy") == 0; });
            // Asked to end, the share program unmounts the share itself.
            for (const int sig : {SIGTERM, SIGKILL}) {
                ::kill(daemon_, sig);
                if (WaitReaped(daemon_, std::chrono::seconds(2))) break;
            }
            daemon_ = 0;
        }
        if (Mounted() && (::geteuid() != 0 || ::umount2(folder_.c_str(), MNT_DETACH) != 0))
            Run({"fusermount3", "-u", "-z", folder_});
        if (moved_) {
            ::rmdir(folder_.c_str()); // the mount point, so that the folder takes its place
            ::rename(backing_.c_str(), folder_.c_str());
        }
        moved_ = false;
        std::error_code ec;
        std::filesystem::remove_all(std::filesystem::path(control_).parent_path(), ec);
        control_.clear();
    }

private:
#ifdef VNTZEL_FAULTYSHARE
    static constexpr const char* kProgram = VNTZEL_FAULTYSHARE;
#else
    static constexpr const char* kProgram = "";
#endif

    // Empty when a share mounts, works and goes here, else why not.
    static const std::string& Probe() {
        static const std::string why = []() -> std::string {
            if (!*kProgram || ::access(kProgram, X_OK) != 0)
                return "the share program was not built";
            if (::access("/dev/fuse", R_OK | W_OK) != 0)
                return std::string("/dev/fuse: ") + std::strerror(errno);
            char dir[] = "/tmp/faultyshare-probe.XXXXXX";
            if (!::mkdtemp(dir)) return "no scratch folder";
            const std::string folder = std::string(dir) + "/probe";
            std::filesystem::create_directories(folder);
            std::ofstream(folder + "/file") << "ok";
            std::string result;
            {
                FaultyShare share;
                if (!share.Over(folder)) {
                    result = share.Error();
                } else {
                    auto read =
                        std::async(std::launch::async, [&] { return ReadText(folder + "/file"); });
                    if (read.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
                        result = "the share does not answer";
                    share.Release();
                    if (read.get() != "ok" && result.empty()) result = "the share reads wrong";
                }
            }
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
            return result;
        }();
        return why;
    }

    bool Failed(const std::string& why) {
        error_ = why + ": " + ReadText(control_ + ".log");
        Release();
        return false;
    }

    // Whether the folder is a mount point now, from the mount table (never touching the share).
    bool Mounted() const {
        if (folder_.empty()) return false;
        std::string escaped;
        for (const char c : folder_)
            escaped += c == ' ' ? std::string("\\040") : std::string(1, c);
        std::ifstream table("/proc/self/mountinfo");
        for (std::string line; std::getline(table, line);) {
            std::istringstream fields(line);
            std::string id, parent, device, root, point;
            if (fields >> id >> parent >> device >> root >> point && point == escaped) return true;
        }
        return false;
    }

    // Starts argv with its output in the control folder's log; killed when the calling thread
    // ends, so that a test that dies leaves no share program behind.
    pid_t Spawn(const std::vector<std::string>& argv) const {
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        const std::string log = control_ + ".log";
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            const int in = ::open("/dev/null", O_RDONLY);
            ::dup2(in, 0);
            ::dup2(out, 1);
            ::dup2(out, 2);
            ::close_range(3, ~0U, 0);
            ::execvp(args[0], args.data());
            ::_exit(127);
        }
        return pid;
    }

    // Runs argv to its end within a bound (killed past it); whether it succeeded.
    bool Run(const std::vector<std::string>& argv) const {
        const pid_t pid = Spawn(argv);
        if (pid <= 0) return false;
        int status = 0;
        if (!WaitReaped(pid, std::chrono::seconds(5), &status)) {
            ::kill(pid, SIGKILL);
            WaitReaped(pid, std::chrono::seconds(5));
            return false;
        }
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    static bool Reaped(pid_t pid, int* status = nullptr) {
        int got = 0;
        const pid_t rc = ::waitpid(pid, &got, WNOHANG);
        const bool done = rc == pid || (rc < 0 && errno == ECHILD);
        if (status) *status = got;
        return done;
    }
    static bool WaitReaped(pid_t pid, std::chrono::milliseconds bound, int* status = nullptr) {
        return Within(bound, [&] { return Reaped(pid, status); });
    }
    // Whether done came true within bound.
    template <typename Done> static bool Within(std::chrono::milliseconds bound, Done done) {
        const auto until = std::chrono::steady_clock::now() + bound;
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            Nap();
        }
        return true;
    }
    static void Nap() {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    static std::string ReadText(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::string control_; // the control file, in a scratch folder of its own
    std::string folder_;
    std::string backing_;
    std::string error_;
    pid_t daemon_ = 0;
    bool moved_ = false;
};

} // namespace TestSupport
