// vntzel_faultyshare BACKING_DIR MOUNTPOINT CONTROL_FILE: mounts BACKING_DIR at MOUNTPOINT as a
// network share that misbehaves on demand, for tests. Runs in the foreground until unmounted.
//
// CONTROL_FILE holds one line, read again whenever the file changes (replace it by rename):
//   ok | hang | slow MS | fail ERRNO | gone | readfail BYTE [ERRNO] | readfailonce BYTE
//   | shortread BYTE | newinode | fixedctime | refuseopen ERRNO | syncfail ERRNO | synchang
//   | enospc ROOM | hardhang | hardsynchang
// optionally followed by a file name glob (case-insensitive) that limits the fault to the files
// and folders of matching names. CONTROL_FILE.stats counts the operations seen, one "kind count"
// line each, and "busy N", those under way. enospc is a full disk: the files it covers take
// ROOM more bytes in all from when the line is read (a write that crosses takes what fits), then
// every write fails with ENOSPC. readfailonce fails the first read that reaches BYTE (EIO), as a
// share that comes back between a read and the next does; later reads work. shortread ends every
// read at BYTE without an error, as a share that gives up part way does, while the file's size
// stays the whole. fixedctime shows one change time for every file, as a share that keeps none.
// hardhang and hardsynchang hang as hang and synchang do, past an interrupt too (a kill), as a
// hard-mounted share does: the caller cannot end until the share answers.
// Nothing is cached by the kernel: every call reaches the share.
#define FUSE_USE_VERSION 312
#include <fuse.h>
#include <fuse_lowlevel.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

enum class Mode {
    Ok,
    Hang,
    Slow,
    Fail,
    Gone,
    ReadFail,
    ReadFailOnce,
    ShortRead,
    NewInode,
    FixedChangeTime,
    RefuseOpen,
    SyncFail,
    SyncHang,
    NoSpace
};

struct Fault {
    Mode mode = Mode::Ok;
    long value = 0;    // MS, BYTE, ERRNO or ROOM
    int error = EIO;   // readfail's errno
    bool deaf = false; // waits past an interrupt
    std::string glob;
    bool Covers(const std::string& name) const {
        return glob.empty() || ::fnmatch(glob.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
    }
};

enum Kind {
    kGetattr,
    kReaddir,
    kOpen,
    kCreate,
    kRead,
    kWrite,
    kFlush,
    kRelease,
    kFsync,
    kTruncate,
    kRename,
    kUnlink,
    kMkdir,
    kRmdir,
    kChmod,
    kChown,
    kUtimens,
    kStatfs,
    kLink,
    kSymlink,
    kReadlink,
    kAccess,
    kFlock,
    kFallocate,
    kKinds
};
constexpr std::array<const char*, kKinds> kKindNames = {
    "getattr", "readdir",  "open",   "create",  "read",     "write",  "flush", "release",
    "fsync",   "truncate", "rename", "unlink",  "mkdir",    "rmdir",  "chmod", "chown",
    "utimens", "statfs",   "link",   "symlink", "readlink", "access", "flock", "fallocate"};

std::string backing;
std::string control;
int watch = -1; // inotify on the control file's folder
std::mutex controlLock;
Fault current;
long room = 0;           // bytes a full disk still takes, under controlLock
bool failedOnce = false; // readfailonce has failed its read, under controlLock
std::array<std::atomic<long>, kKinds> seen{};
std::atomic<long> busy{0}; // operations under way
std::atomic<unsigned long> freshInode{1UL << 40};

std::string Backing(const char* path) {
    return backing + path;
}

std::string BaseName(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

Fault Parse(const std::string& line) {
    std::istringstream in(line);
    std::string word;
    in >> word;
    Fault fault;
    const std::pair<const char*, Mode> modes[] = {{"hang", Mode::Hang},
                                                  {"slow", Mode::Slow},
                                                  {"fail", Mode::Fail},
                                                  {"gone", Mode::Gone},
                                                  {"readfail", Mode::ReadFail},
                                                  {"readfailonce", Mode::ReadFailOnce},
                                                  {"shortread", Mode::ShortRead},
                                                  {"newinode", Mode::NewInode},
                                                  {"fixedctime", Mode::FixedChangeTime},
                                                  {"refuseopen", Mode::RefuseOpen},
                                                  {"syncfail", Mode::SyncFail},
                                                  {"synchang", Mode::SyncHang},
                                                  {"enospc", Mode::NoSpace}};
    fault.deaf = word.rfind("hard", 0) == 0;
    if (fault.deaf) word.erase(0, 4);
    for (const auto& [name, mode] : modes)
        if (word == name) fault.mode = mode;
    if (fault.deaf && fault.mode != Mode::Hang && fault.mode != Mode::SyncHang)
        fault.mode = Mode::Ok;
    const bool takesValue = fault.mode == Mode::Slow || fault.mode == Mode::Fail ||
                            fault.mode == Mode::ReadFail || fault.mode == Mode::ReadFailOnce ||
                            fault.mode == Mode::ShortRead || fault.mode == Mode::RefuseOpen ||
                            fault.mode == Mode::SyncFail || fault.mode == Mode::NoSpace;
    if (takesValue && !(in >> fault.value)) fault.mode = Mode::Ok;
    std::string rest;
    in >> rest;
    if (fault.mode == Mode::ReadFail && !rest.empty() &&
        rest.find_first_not_of("0123456789") == std::string::npos) {
        fault.error = std::stoi(rest);
        rest.clear();
        in >> rest;
    }
    fault.glob = rest;
    if (fault.mode == Mode::Ok && (word != "ok" || fault.deaf))
        std::fprintf(stderr, "faultyshare: bad control line\n");
    return fault;
}

void Load() {
    std::ifstream in(control);
    std::string line;
    std::getline(in, line);
    current = Parse(line);
    room = current.value;
    failedOnce = false;
}

// The fault in force: read again when the control file has changed since the last look. The
// change is queued by the kernel before the writer's rename returns, so no later call misses it.
Fault Current() {
    std::lock_guard lock(controlLock);
    alignas(inotify_event) char events[4096];
    bool changed = false;
    for (ssize_t got; (got = ::read(watch, events, sizeof events)) > 0;) {
        for (char* at = events; at < events + got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            if (event->len > 0 && BaseName(control) == event->name) changed = true;
            at += sizeof(inotify_event) + event->len;
        }
    }
    if (changed) Load();
    return current;
}

// The call is given up: interrupted (unless the fault is deaf to that), or the share unmounted.
bool Ended(const Fault& fault) {
    return (fuse_interrupted() && !fault.deaf) ||
           fuse_session_exited(fuse_get_session(fuse_get_context()->fuse));
}

// Waits as the fault says for an operation of kind on the file or folder named name, then
// gives the error the operation must return, 0 to carry on. Never waits past an interrupt.
// (A rename or link onto a name the fault covers fails at the kernel's lookup of that name.)
int Gate(Kind kind, const std::string& name) {
    ++seen[kind];
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        const Fault fault = Current();
        if (!fault.Covers(BaseName(name))) return 0;
        bool wait = false;
        switch (fault.mode) {
        case Mode::Hang:
            wait = true;
            break;
        case Mode::Slow:
            wait =
                std::chrono::steady_clock::now() - start < std::chrono::milliseconds(fault.value);
            break;
        case Mode::Fail:
            return -static_cast<int>(fault.value);
        case Mode::Gone:
            return name == "/" ? 0 : -ENOENT;
        case Mode::RefuseOpen:
            return kind == kOpen || kind == kCreate ? -static_cast<int>(fault.value) : 0;
        case Mode::SyncFail:
            return kind == kFsync ? -static_cast<int>(fault.value) : 0;
        case Mode::SyncHang:
            wait = kind == kFsync;
            break;
        default:
            break;
        }
        if (!wait) return 0;
        if (Ended(fault)) return -EINTR;
        const timespec step{0, 10'000'000};
        ::nanosleep(&step, nullptr);
    }
}

// An open file: the backing descriptor and the name it was opened by.
struct Handle {
    int fd;
    std::string name;
};

Handle& Of(fuse_file_info* fi) {
    return *reinterpret_cast<Handle*>(fi->fh);
}

std::string NameOf(const char* path, fuse_file_info* fi) {
    return path ? path : Of(fi).name;
}

int Result(int rc) {
    return rc < 0 ? -errno : rc;
}

// A new file, folder or link belongs to whoever made it, as on a share that maps users.
void Own(const char* path) {
    if (::geteuid() != 0) return;
    const fuse_context* caller = fuse_get_context();
    if (::lchown(Backing(path).c_str(), caller->uid, caller->gid) != 0)
        std::perror("faultyshare: lchown");
}

// Counted as under way until it returns.
struct Busy {
    Busy() { ++busy; }
    ~Busy() { --busy; }
};

#define GATE(kind, name)                                                                           \
    const Busy underWay;                                                                           \
    if (const int refused = Gate(kind, name)) return refused

int Getattr(const char* path, struct stat* st, fuse_file_info* fi) {
    GATE(kGetattr, NameOf(path, fi));
    const int rc = fi ? ::fstat(Of(fi).fd, st) : ::lstat(Backing(path).c_str(), st);
    if (rc != 0) return -errno;
    const Fault fault = Current();
    if (fault.mode == Mode::NewInode && !S_ISDIR(st->st_mode) &&
        fault.Covers(BaseName(NameOf(path, fi))))
        st->st_ino = ++freshInode;
    if (fault.mode == Mode::FixedChangeTime && fault.Covers(BaseName(NameOf(path, fi))))
        st->st_ctim = timespec{1700000000, 0};
    return 0;
}

int Readdir(const char* path, void* buf, fuse_fill_dir_t fill, off_t, fuse_file_info*,
            fuse_readdir_flags) {
    GATE(kReaddir, path);
    DIR* dir = ::opendir(Backing(path).c_str());
    if (!dir) return -errno;
    const Fault fault = Current();
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        const bool dot = name == "." || name == "..";
        if (fault.mode == Mode::Gone && !dot && fault.Covers(name)) continue;
        struct stat st {};
        st.st_ino = entry->d_ino;
        st.st_mode = static_cast<mode_t>(entry->d_type) << 12;
        if (fill(buf, entry->d_name, &st, 0, static_cast<fuse_fill_dir_flags>(0))) break;
    }
    ::closedir(dir);
    return 0;
}

int Opened(const char* path, int fd, fuse_file_info* fi) {
    if (fd < 0) return -errno;
    fi->fh = reinterpret_cast<uint64_t>(new Handle{fd, path});
    return 0;
}

int Open(const char* path, fuse_file_info* fi) {
    GATE(kOpen, path);
    return Opened(path, ::open(Backing(path).c_str(), fi->flags), fi);
}

int Create(const char* path, mode_t mode, fuse_file_info* fi) {
    GATE(kCreate, path);
    const int rc = Opened(path, ::open(Backing(path).c_str(), fi->flags | O_CREAT, mode), fi);
    if (rc == 0) Own(path);
    return rc;
}

int Read(const char* path, char* buf, size_t size, off_t offset, fuse_file_info* fi) {
    const std::string name = NameOf(path, fi);
    GATE(kRead, name);
    const Fault fault = Current();
    if (fault.mode == Mode::ShortRead && fault.Covers(BaseName(name)))
        size = offset >= fault.value ? 0 : std::min<size_t>(size, fault.value - offset);
    const ssize_t got = ::pread(Of(fi).fd, buf, size, offset);
    if (got < 0) return -errno;
    if (fault.mode == Mode::ReadFail && fault.Covers(BaseName(name)) && got > 0 &&
        offset + got > fault.value)
        return -fault.error;
    if (fault.mode == Mode::ReadFailOnce && fault.Covers(BaseName(name)) && got > 0 &&
        offset + got > fault.value) {
        std::lock_guard lock(controlLock);
        if (!std::exchange(failedOnce, true)) return -EIO;
    }
    return static_cast<int>(got);
}

// How much of size bytes a full disk takes for the file named name: all when it is not full.
size_t Room(const std::string& name, size_t size) {
    const Fault fault = Current();
    if (fault.mode != Mode::NoSpace || !fault.Covers(BaseName(name))) return size;
    std::lock_guard lock(controlLock);
    const size_t taken = std::min(size, static_cast<size_t>(std::max(room, 0L)));
    room -= static_cast<long>(taken);
    return taken;
}

int Write(const char* path, const char* buf, size_t size, off_t offset, fuse_file_info* fi) {
    const std::string name = NameOf(path, fi);
    GATE(kWrite, name);
    const size_t taken = Room(name, size);
    if (taken == 0 && size > 0) return -ENOSPC;
    return Result(static_cast<int>(::pwrite(Of(fi).fd, buf, taken, offset)));
}

int Flush(const char* path, fuse_file_info* fi) {
    GATE(kFlush, NameOf(path, fi));
    // Errors of the close itself come back to the caller's close().
    return Result(::close(::dup(Of(fi).fd)));
}

// Always closes: a release nobody waits for is never faulted.
int Release(const char*, fuse_file_info* fi) {
    ++seen[kRelease];
    ::close(Of(fi).fd);
    delete &Of(fi);
    return 0;
}

int Fsync(const char* path, int dataOnly, fuse_file_info* fi) {
    GATE(kFsync, NameOf(path, fi));
    return Result(dataOnly ? ::fdatasync(Of(fi).fd) : ::fsync(Of(fi).fd));
}

int Truncate(const char* path, off_t size, fuse_file_info* fi) {
    GATE(kTruncate, NameOf(path, fi));
    return Result(fi ? ::ftruncate(Of(fi).fd, size) : ::truncate(Backing(path).c_str(), size));
}

int Rename(const char* from, const char* to, unsigned int flags) {
    GATE(kRename, from);
    return Result(
        ::renameat2(AT_FDCWD, Backing(from).c_str(), AT_FDCWD, Backing(to).c_str(), flags));
}

int Unlink(const char* path) {
    GATE(kUnlink, path);
    return Result(::unlink(Backing(path).c_str()));
}

int Mkdir(const char* path, mode_t mode) {
    GATE(kMkdir, path);
    if (::mkdir(Backing(path).c_str(), mode) != 0) return -errno;
    Own(path);
    return 0;
}

int Rmdir(const char* path) {
    GATE(kRmdir, path);
    return Result(::rmdir(Backing(path).c_str()));
}

int Chmod(const char* path, mode_t mode, fuse_file_info* fi) {
    GATE(kChmod, NameOf(path, fi));
    return Result(fi ? ::fchmod(Of(fi).fd, mode) : ::chmod(Backing(path).c_str(), mode));
}

int Chown(const char* path, uid_t uid, gid_t gid, fuse_file_info* fi) {
    GATE(kChown, NameOf(path, fi));
    return Result(fi ? ::fchown(Of(fi).fd, uid, gid) : ::lchown(Backing(path).c_str(), uid, gid));
}

int Utimens(const char* path, const timespec times[2], fuse_file_info* fi) {
    GATE(kUtimens, NameOf(path, fi));
    return Result(fi ? ::futimens(Of(fi).fd, times)
                     : ::utimensat(AT_FDCWD, Backing(path).c_str(), times, AT_SYMLINK_NOFOLLOW));
}

int Statfs(const char* path, struct statvfs* st) {
    GATE(kStatfs, path);
    return Result(::statvfs(Backing(path).c_str(), st));
}

int Link(const char* from, const char* to) {
    GATE(kLink, to);
    return Result(::link(Backing(from).c_str(), Backing(to).c_str()));
}

int Symlink(const char* target, const char* path) {
    GATE(kSymlink, path);
    if (::symlink(target, Backing(path).c_str()) != 0) return -errno;
    Own(path);
    return 0;
}

int Readlink(const char* path, char* buf, size_t size) {
    GATE(kReadlink, path);
    const ssize_t got = ::readlink(Backing(path).c_str(), buf, size - 1);
    if (got < 0) return -errno;
    buf[got] = '\0';
    return 0;
}

int Access(const char* path, int mask) {
    GATE(kAccess, path);
    return Result(::access(Backing(path).c_str(), mask));
}

int Flock(const char* path, fuse_file_info* fi, int op) {
    GATE(kFlock, NameOf(path, fi));
    return Result(::flock(Of(fi).fd, op));
}

int Fallocate(const char* path, int mode, off_t offset, off_t length, fuse_file_info* fi) {
    GATE(kFallocate, NameOf(path, fi));
    if (Room(NameOf(path, fi), static_cast<size_t>(length)) < static_cast<size_t>(length))
        return -ENOSPC;
    return Result(::fallocate(Of(fi).fd, mode, offset, length));
}

void* Init(fuse_conn_info*, fuse_config* cfg) {
    cfg->use_ino = 1;
    cfg->attr_timeout = 0;
    cfg->entry_timeout = 0;
    cfg->negative_timeout = 0;
    cfg->direct_io = 1;   // no page cache: every read and write reaches the share
    cfg->hard_remove = 1; // an open file unlinked goes at once, no hidden leftovers
    return nullptr;
}

// Writes the counts to CONTROL_FILE.stats whenever they change, until stop; "busy" is the
// number of operations under way.
void KeepStats(const std::atomic<bool>& stop) {
    std::string written;
    while (!stop) {
        std::ostringstream text;
        for (int k = 0; k < kKinds; ++k)
            text << kKindNames[k] << ' ' << seen[k] << '\n';
        text << "busy " << busy << '\n';
        if (text.str() != written) {
            const std::string stats = control + ".stats";
            std::ofstream(stats + ".new") << text.str();
            std::rename((stats + ".new").c_str(), stats.c_str());
            written = text.str();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// allow_other lets other users (and a program run as another user) in; a user other than root
// may only ask for it where fuse.conf allows.
bool MayAllowOther() {
    if (::geteuid() == 0) return true;
    std::ifstream conf("/etc/fuse.conf");
    for (std::string line; std::getline(conf, line);)
        if (line.rfind("user_allow_other", 0) == 0) return true;
    return false;
}

std::string Absolute(const char* path) {
    char resolved[PATH_MAX];
    return ::realpath(path, resolved) ? resolved : path;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s BACKING_DIR MOUNTPOINT CONTROL_FILE\n", argv[0]);
        return 2;
    }
    backing = Absolute(argv[1]);
    control = Absolute(argv[3]);
    ::umask(0); // the kernel has applied the caller's umask already
    watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    const std::string folder = control.substr(0, control.rfind('/'));
    if (watch < 0 || ::inotify_add_watch(watch, folder.empty() ? "/" : folder.c_str(),
                                         IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE) < 0) {
        std::perror("faultyshare: inotify");
        return 1;
    }
    Load();

    fuse_operations ops{};
    ops.getattr = Getattr;
    ops.readdir = Readdir;
    ops.open = Open;
    ops.create = Create;
    ops.read = Read;
    ops.write = Write;
    ops.flush = Flush;
    ops.release = Release;
    ops.fsync = Fsync;
    ops.truncate = Truncate;
    ops.rename = Rename;
    ops.unlink = Unlink;
    ops.mkdir = Mkdir;
    ops.rmdir = Rmdir;
    ops.chmod = Chmod;
    ops.chown = Chown;
    ops.utimens = Utimens;
    ops.statfs = Statfs;
    ops.link = Link;
    ops.symlink = Symlink;
    ops.readlink = Readlink;
    ops.access = Access;
    ops.flock = Flock;
    ops.fallocate = Fallocate;
    ops.init = Init;

    std::string options = "default_permissions,fsname=faultyshare,subtype=faultyshare";
    if (MayAllowOther()) options += ",allow_other";
    fuse_args args = FUSE_ARGS_INIT(0, nullptr);
    for (const char* arg : {static_cast<const char*>(argv[0]), "-o", options.c_str()})
        fuse_opt_add_arg(&args, arg);
    fuse* fs = fuse_new(&args, &ops, sizeof ops, nullptr);
    fuse_opt_free_args(&args);
    if (!fs) return 1;
    if (fuse_mount(fs, argv[2]) != 0) {
        fuse_destroy(fs);
        return 1;
    }
    fuse_session* session = fuse_get_session(fs);
    fuse_set_signal_handlers(session);
    std::atomic<bool> stop = false;
    std::thread stats(KeepStats, std::cref(stop));
    fuse_loop_config* loop = fuse_loop_cfg_create();
    // Requests held by a fault keep their threads: leave room for the rest.
    fuse_loop_cfg_set_max_threads(loop, 512);
    const int rc = fuse_loop_mt(fs, loop);
    fuse_loop_cfg_destroy(loop);
    stop = true;
    stats.join();
    fuse_remove_signal_handlers(session);
    fuse_unmount(fs);
    fuse_destroy(fs);
    return rc == 0 ? 0 : 1;
}
