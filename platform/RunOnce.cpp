#include "platform/RunOnce.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace Platform::RunOnce {
namespace {

// How long a start waits for its helper's word, and for a holder's.
constexpr int kHelperWaitMs = 5000;
constexpr int kHolderWaitMs = 2000;
// How long a start waits for a holder that lets go (its copy ended, its helper ending) or that
// does not answer yet, trying again every kRetryStep.
constexpr std::chrono::milliseconds kLetGoWait{10000}, kRetryStep{20};
// What is read of a holder's word at most.
constexpr size_t kMostSaid = 1024;
// A process's flag while it exits (Linux's PF_EXITING).
constexpr unsigned long kExiting = 0x4;
// The helper's name in the process list.
constexpr const char* kHelperName = "vntzel-hold";

// An abstract socket address and its length.
struct Address {
    sockaddr_un at{};
    socklen_t length = 0;
};

// The name itself where it fits, else its digest.
Address AddressOf(const std::string& name) {
    std::string text = "VNTZEL " + name;
    Address address;
    address.at.sun_family = AF_UNIX;
    if (text.size() >= sizeof(address.at.sun_path))
        text = "VNTZEL #" +
               QCryptographicHash::hash(QByteArray::fromStdString(name), QCryptographicHash::Sha256)
                   .toHex()
                   .toStdString();
    std::memcpy(address.at.sun_path + 1, text.data(), text.size());
    address.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + text.size());
    return address;
}

// Where this process's command line lies in its memory (its argv strings), from /proc; empty when
// not known.
struct ArgArea {
    char* start = nullptr;
    size_t size = 0;
};

ArgArea ArgumentsArea() {
    std::ifstream in("/proc/self/stat");
    std::string stat;
    if (!std::getline(in, stat)) return {};
    const size_t name = stat.rfind(')');
    if (name == std::string::npos) return {};
    // After the name, fields 3 on: arg_start and arg_end are fields 48 and 49.
    const char* at = stat.c_str() + name + 1;
    unsigned long start = 0, end = 0;
    for (int field = 3; field < 48 && at; ++field)
        at = std::strchr(at + 1, ' ');
    if (!at || std::sscanf(at, " %lu %lu", &start, &end) != 2 || end <= start) return {};
    return {reinterpret_cast<char*>(start), end - start};
}

struct Helper {
    pid_t pid = -1;
    int control = -1; // closed to let go
    int report = -1;  // ends as the helper does
    std::vector<std::string> names;
    QSocketNotifier* watch = nullptr;
};

std::vector<Helper>& Current() {
    static std::vector<Helper> helpers;
    return helpers;
}

HelperEnded& Watcher() {
    static HelperEnded ended;
    return ended;
}

void Ignore(int signal) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(signal, &ignore, nullptr);
}

// Closes every descriptor but those kept (sorted).
void CloseAllBut(std::vector<int>::const_iterator kept, std::vector<int>::const_iterator end) {
    unsigned first = 0;
    for (; kept != end; ++kept) {
        if (static_cast<unsigned>(*kept) > first)
            ::syscall(SYS_close_range, first, static_cast<unsigned>(*kept) - 1, 0);
        first = static_cast<unsigned>(*kept) + 1;
    }
    ::syscall(SYS_close_range, first, ~0U, 0);
}

// The helper's name and command line in the process list: its own, never the program's.
void NameHelper(const ArgArea& area, const std::string& title) {
    ::prctl(PR_SET_NAME, kHelperName);
    if (!area.start || area.size < 2) return;
    const size_t length = std::min(title.size(), area.size - 1);
    for (size_t i = 0; i < area.size; ++i)
        area.start[i] = i < length ? title[i] : '\0';
}

// What a helper is told before it starts.
struct HelperSetup {
    std::vector<Address> names;
    std::string about, title;
    ArgArea area;
    pid_t parent = 0;
    std::vector<int> kept;
};

// The helper, in the child: holds the names, says how that went on report ("OK", or "H" and
// the index of the name held elsewhere, or "E" and an errno), then tells each caller about
// until control closes; report stays open while it runs. Async-signal-safe calls alone: the
// program may have threads.
[[noreturn]] void Serve(int report, int control, HelperSetup& setup) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != setup.parent) ::_exit(0);
    NameHelper(setup.area, setup.title);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2})
        Ignore(signal);
    pollfd waits[8] = {{control, POLLIN, 0}};
    nfds_t count = 1;
    for (const Address& name : setup.names) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&name.at), name.length) != 0 ||
            ::listen(fd, 8) != 0) {
            const char answer[2] = {errno == EADDRINUSE ? 'H' : 'E',
                                    static_cast<char>(errno == EADDRINUSE ? count - 1 : errno)};
            [[maybe_unused]] const ssize_t n = ::write(report, answer, sizeof answer);
            ::_exit(0);
        }
        waits[count++] = {fd, POLLIN, 0};
    }
    [[maybe_unused]] const ssize_t n = ::write(report, "OK", 2);
    for (nfds_t i = 1; i < count; ++i)
        setup.kept.push_back(waits[i].fd);
    setup.kept.push_back(report);
    std::sort(setup.kept.begin(), setup.kept.end()); // reserved before the fork: no allocation
    CloseAllBut(setup.kept.begin(), setup.kept.end());
    for (;;) {
        if (::poll(waits, count, -1) < 0 && errno != EINTR) ::_exit(0);
        if (waits[0].revents != 0) ::_exit(0);
        for (nfds_t i = 1; i < count; ++i) {
            if ((waits[i].revents & POLLIN) == 0) continue;
            const int caller = ::accept4(waits[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (caller < 0) continue;
            [[maybe_unused]] const ssize_t sent =
                ::send(caller, setup.about.data(), setup.about.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            ::close(caller);
        }
    }
}

// Waits at most ms for fd to be readable; false on a timeout.
bool Readable(int fd, int ms) {
    pollfd wait{fd, POLLIN, 0};
    int got;
    do {
        got = ::poll(&wait, 1, ms);
    } while (got < 0 && errno == EINTR);
    return got > 0;
}

// What the copy holding a name says of itself: nothing when none holds it (free), or when it lets
// go or does not answer in time (silent, with its helper's process id where known).
struct Asked {
    bool free = false;
    std::string said;
    long helper = 0;
    long copy = 0; // the copy it holds for, as its helper says
};

Asked Ask(const Address& name) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return {false, "a copy that cannot be asked (" + std::string(std::strerror(errno)) + ")",
                0};
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&name.at), name.length) != 0) {
        const int cause = errno;
        ::close(fd);
        if (cause == ECONNREFUSED) return {true, "", 0};
        return {false, "a copy that cannot be asked (" + std::string(std::strerror(cause)) + ")",
                0};
    }
    Asked asked;
    char chunk[256];
    for (ssize_t got = 1;
         got > 0 && asked.said.size() < kMostSaid && Readable(fd, kHolderWaitMs);) {
        got = ::read(fd, chunk, sizeof chunk);
        if (got > 0) asked.said.append(chunk, static_cast<size_t>(got));
    }
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0) asked.helper = peer.pid;
    ::close(fd);
    // "COPY\nABOUT": the copy's process id, then what it says of itself.
    const size_t line = asked.said.find('\n');
    if (line != std::string::npos && line > 0 &&
        asked.said.find_first_not_of("0123456789") == line) {
        asked.copy = std::atol(asked.said.c_str());
        asked.said.erase(0, line + 1);
    }
    asked.said = asked.said.substr(0, kMostSaid);
    return asked;
}

// Reaps the helper, ending it when it does not end by itself within a moment.
void Reap(pid_t pid) {
    constexpr timespec kStep{0, 1'000'000};
    for (int i = 0; i < 1000; ++i) {
        const pid_t got = ::waitpid(pid, nullptr, WNOHANG);
        if (got == pid || (got < 0 && errno != EINTR)) return;
        ::nanosleep(&kStep, nullptr);
    }
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

void Forget(Helper& helper) {
    delete helper.watch;
    helper.watch = nullptr;
    ::close(helper.control);
    ::close(helper.report);
    Reap(helper.pid);
}

void OnHelperEnded(int report);

void Watch(Helper& helper) {
    if (!Watcher() || helper.watch || !QCoreApplication::instance()) return;
    helper.watch = new QSocketNotifier(helper.report, QSocketNotifier::Read);
    QObject::connect(helper.watch, &QSocketNotifier::activated,
                     [report = helper.report] { OnHelperEnded(report); });
}

// A helper's report ends only with it: its names are held no more.
void OnHelperEnded(int report) {
    std::vector<Helper>& helpers = Current();
    const auto at = std::find_if(helpers.begin(), helpers.end(), [report](const Helper& helper) {
        return helper.report == report;
    });
    if (at == helpers.end()) return;
    char byte;
    if (::read(report, &byte, 1) > 0) return; // not its end
    Helper ended = std::move(*at);
    helpers.erase(at);
    ended.watch->setEnabled(false);
    ended.watch->deleteLater();
    ended.watch = nullptr;
    Forget(ended);
    if (Watcher()) Watcher()(ended.names);
}

// One try: held, held elsewhere (the index of the name in name), or an error.
struct Tried {
    bool held = false;
    int error = 0;
    size_t name = 0;
};

Tried TryHold(const std::vector<std::string>& names, const std::string& about) {
    int report[2], control[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return {false, errno, 0};
    if (::pipe2(control, O_CLOEXEC) != 0) {
        const int cause = errno;
        ::close(report[0]);
        ::close(report[1]);
        return {false, cause, 0};
    }
    HelperSetup setup;
    for (const std::string& name : names)
        setup.names.push_back(AddressOf(name));
    setup.about = std::to_string(::getpid()) + "\n" + about;
    setup.title = std::string(kHelperName) + " for process " + std::to_string(::getpid());
    setup.area = ArgumentsArea();
    setup.parent = ::getpid();
    setup.kept = {control[0]};
    setup.kept.reserve(names.size() + 2);
    const pid_t pid = names.size() < 8 ? ::fork() : (errno = E2BIG, -1);
    if (pid == 0) Serve(report[1], control[0], setup);
    const int cause = errno;
    ::close(report[1]);
    ::close(control[0]);
    char answer[2] = {0, 0};
    const bool told = pid > 0 && Readable(report[0], kHelperWaitMs) &&
                      ::read(report[0], answer, sizeof answer) == sizeof answer;
    if (told && answer[0] == 'O') {
        Helper helper{pid, control[1], report[0], names, nullptr};
        Watch(helper);
        Current().push_back(std::move(helper));
        return {true, 0, 0};
    }
    ::close(report[0]);
    ::close(control[1]);
    if (pid > 0) Reap(pid);
    if (!told) return {false, pid < 0 ? cause : ETIMEDOUT, 0};
    if (answer[0] == 'E') return {false, static_cast<unsigned char>(answer[1]), 0};
    return {false, 0, static_cast<unsigned char>(answer[1])};
}

} // namespace

Hold HoldNames(const std::vector<std::string>& names, const std::string& about) {
    const auto until = std::chrono::steady_clock::now() + kLetGoWait;
    for (;;) {
        // A name another copy holds is asked first: no helper is made to be refused.
        Asked silent;
        std::string silentName;
        for (const std::string& name : names) {
            Asked asked = Ask(AddressOf(name));
            // A copy that has ended its run holds it no longer: its helper is ending.
            if (!asked.said.empty() && !(asked.copy > 0 && RunEnded(asked.copy)))
                return {false, asked.said, name, 0};
            if (!asked.free) silent = asked, silentName = name;
        }
        if (silentName.empty()) {
            const Tried tried = TryHold(names, about);
            if (tried.held || tried.error != 0) return {true, "", "", tried.error};
            silentName = names.at(tried.name);
        }
        // Held by a copy that lets go, or does not answer yet: asked again for a while.
        if (std::chrono::steady_clock::now() > until)
            return {false,
                    silent.helper > 0 ? "a copy whose helper, process " +
                                            std::to_string(silent.helper) + ", does not answer"
                                      : "a copy that lets go and holds it again",
                    silentName, 0};
        std::this_thread::sleep_for(kRetryStep);
    }
}

void WatchHelpers(HelperEnded ended) {
    Watcher() = std::move(ended);
    for (Helper& helper : Current()) {
        delete helper.watch;
        helper.watch = nullptr;
        Watch(helper);
    }
}

void LetGo() {
    for (Helper& helper : std::exchange(Current(), {}))
        Forget(helper);
}

std::vector<long> Helpers() {
    std::vector<long> pids;
    for (const Helper& helper : Current())
        pids.push_back(helper.pid);
    return pids;
}

bool RunEnded(long pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(in, stat)) return true;
    // After the name: the state, then 5 numbers, then the flags.
    const size_t name = stat.rfind(')');
    if (name == std::string::npos || name + 2 >= stat.size()) return false;
    const char state = stat[name + 2];
    unsigned long flags = 0;
    if (std::sscanf(stat.c_str() + name + 3, "%*d %*d %*d %*d %*d %lu", &flags) != 1) flags = 0;
    return state == 'Z' || state == 'X' || (flags & kExiting) != 0;
}

} // namespace Platform::RunOnce
