#include "platform/RunOnce.h"

#include <QCryptographicHash>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace Platform::RunOnce {
namespace {

namespace fs = std::filesystem;

// How long a start waits for its helper's word, and for a holder's.
constexpr int kHelperWaitMs = 5000;
constexpr int kHolderWaitMs = 2000;
// What is read of a holder's word at most.
constexpr size_t kMostSaid = 1024;
// A process's flag while it exits (Linux's PF_EXITING).
constexpr unsigned long kExiting = 0x4;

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

// The names a file is held by: its real path, and its device and node.
std::vector<Address> NamesOf(const std::string& path) {
    std::error_code ec;
    fs::path real = fs::canonical(path, ec);
    if (ec) real = fs::absolute(path, ec).lexically_normal();
    std::vector<Address> names{AddressOf("file " + real.string())};
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0)
        names.push_back(
            AddressOf("node " + std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino)));
    return names;
}

struct Helper {
    pid_t pid = -1;
    int control = -1; // closed to let go
};

Helper& Current() {
    static Helper helper;
    return helper;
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

// The helper, in the child: holds the names, says how that went on report ("OK", or "H" and
// the index of the name held elsewhere, or "E" and an errno), then tells each caller about
// until control closes. Async-signal-safe calls alone: the program may have threads.
[[noreturn]] void Serve(int report, int control, const std::vector<Address>& names,
                        const std::string& about, pid_t parent, std::vector<int>& kept) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(0);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2})
        Ignore(signal);
    pollfd waits[3] = {{control, POLLIN, 0}};
    nfds_t count = 1;
    for (const Address& name : names) {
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
        kept.push_back(waits[i].fd);
    std::sort(kept.begin(), kept.end()); // reserved before the fork: no allocation here
    CloseAllBut(kept.begin(), kept.end());
    for (;;) {
        if (::poll(waits, count, -1) < 0 && errno != EINTR) ::_exit(0);
        if (waits[0].revents != 0) ::_exit(0);
        for (nfds_t i = 1; i < count; ++i) {
            if ((waits[i].revents & POLLIN) == 0) continue;
            const int caller = ::accept4(waits[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (caller < 0) continue;
            [[maybe_unused]] const ssize_t sent =
                ::send(caller, about.data(), about.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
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

// What the copy holding name says of itself; empty when none holds it any more.
std::string Ask(const Address& name) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return "a copy that cannot be asked (" + std::string(std::strerror(errno)) + ")";
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&name.at), name.length) != 0) {
        const int cause = errno;
        ::close(fd);
        return cause == ECONNREFUSED
                   ? ""
                   : "a copy that cannot be asked (" + std::string(std::strerror(cause)) + ")";
    }
    std::string said;
    char chunk[256];
    for (ssize_t got = 1; got > 0 && said.size() < kMostSaid && Readable(fd, kHolderWaitMs);) {
        got = ::read(fd, chunk, sizeof chunk);
        if (got > 0) said.append(chunk, static_cast<size_t>(got));
    }
    ucred peer{};
    socklen_t size = sizeof peer;
    if (said.empty() && ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0)
        said = "a copy whose helper is process " + std::to_string(peer.pid);
    ::close(fd);
    return said.substr(0, kMostSaid);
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

// One try: held, held elsewhere (holder said), or the holder let go meanwhile (neither).
Hold TryHold(const std::vector<Address>& names, const std::string& about) {
    int report[2], control[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return {true, "", errno};
    if (::pipe2(control, O_CLOEXEC) != 0) {
        const int cause = errno;
        ::close(report[0]);
        ::close(report[1]);
        return {true, "", cause};
    }
    std::vector<int> kept{control[0]};
    kept.reserve(names.size() + 1);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) Serve(report[1], control[0], names, about, parent, kept);
    const int cause = errno;
    ::close(report[1]);
    ::close(control[0]);
    char answer[2] = {0, 0};
    const bool told = pid > 0 && Readable(report[0], kHelperWaitMs) &&
                      ::read(report[0], answer, sizeof answer) == sizeof answer;
    ::close(report[0]);
    if (told && answer[0] == 'O') {
        Current() = {pid, control[1]};
        return {true, "", 0};
    }
    ::close(control[1]);
    if (pid > 0) Reap(pid);
    if (!told) return {true, "", pid < 0 ? cause : ETIMEDOUT};
    if (answer[0] == 'E') return {true, "", static_cast<unsigned char>(answer[1])};
    const size_t index = static_cast<unsigned char>(answer[1]);
    return {false, index < names.size() ? Ask(names[index]) : "", 0};
}

} // namespace

Hold HoldFile(const std::string& path, const std::string& about) {
    const std::vector<Address> names = NamesOf(path);
    // A holder that lets go between the try and the question is tried again.
    for (int tries = 0; tries < 3; ++tries) {
        Hold hold = TryHold(names, about);
        if (hold.held || !hold.holder.empty()) return hold;
    }
    return {false, "a copy that lets go and holds it again", 0};
}

void LetGo() {
    Helper& helper = Current();
    if (helper.pid <= 0) return;
    ::close(helper.control);
    Reap(helper.pid);
    helper = {};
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
