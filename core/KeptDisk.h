#pragma once
// The files and worker lanes the kept lines work on (KeptLines.h): this machine's, or in tests a
// simulated disk that fails, crawls or stops the program at any of them.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace KeptLines {

class Disk {
public:
    virtual ~Disk() = default;

    // The kept-lines file at path, opened and locked for the program's life: read-write, else
    // read-only where it cannot be written (error then says why). fd -1 with error (errno) when
    // it cannot be opened; EWOULDBLOCK when another copy holds it, holder then that copy's
    // process id (0 unknown). A holder that has ended its run (its main thread gone while
    // another of its threads waits on a call that never returns) writes it no more: the file is
    // opened all the same, unlocked, holderEnded set.
    struct Opened {
        int fd = -1;
        int error = 0;
        bool writable = false;
        long holder = 0;
        bool holderEnded = false;
    };
    virtual Opened OpenKept(const std::string& path) = 0;
    // Puts bytes whole in place of the kept file held open as fd at path (a new file on disk,
    // locked, renamed over it): its handle, fd closed; -1 with errno, fd kept.
    virtual int ReplaceKept(int fd, const std::string& path, const std::string& bytes) = 0;
    // Appends bytes to the kept file whole, or takes back what went in, after emptying it when
    // emptyFirst: 0 or errno.
    virtual int AddKept(int fd, const std::string& bytes, bool emptyFirst) = 0;
    // Puts the kept file at path on disk: 0 or errno.
    virtual int SyncKept(int fd, const std::string& path) = 0;

    // The kept file of an earlier place (an earlier build's, or the settings' earlier folder),
    // opened, locked as OpenKept locks, read whole and put on disk as read within bound: its
    // bytes, and fd to let it go. error ENOENT when it is not there, ETIMEDOUT when it does not
    // answer in time (nothing is held then), EWOULDBLOCK when a running copy holds it (holder;
    // holderEnded as OpenKept).
    struct Earlier {
        int fd = -1;
        int error = 0;
        long holder = 0;
        bool holderEnded = false;
        std::string bytes;
    };
    virtual Earlier TakeEarlier(const std::string& path, std::chrono::milliseconds bound) = 0;
    // Removes that file, held open as fd (closed), unless another file stands in its name now:
    // 0 or errno.
    virtual int RemoveEarlier(int fd, const std::string& path) = 0;

    // A file's bytes from offset: how many (0 at its end), -1 with errno.
    virtual long ReadAt(int fd, char* into, size_t size, uint64_t offset) = 0;
    virtual void Close(int fd) = 0;

    // A record file: the path it is found at, its size (0 missing or unknown), opened to read
    // (-1 with errno), and appended to as Platform::AppendWhole does, with the bytes make gives
    // once the file is locked (false with errno; make's false writes nothing).
    virtual std::string Resolve(const std::string& fileName) = 0;
    virtual uint64_t SizeOf(const std::string& path) = 0;
    virtual int OpenToRead(const std::string& path) = 0;
    virtual bool Append(const std::string& path,
                        const std::function<bool(std::string& bytes)>& make,
                        std::function<void(int error)> synced,
                        std::chrono::milliseconds lockWait) = 0;

    // Work on lanes off the event loop, as Platform::FileWork runs it.
    virtual void Post(const std::string& lane, const std::string& what, std::function<void()> job,
                      std::function<void()> done) = 0;
    virtual size_t Pending(const std::string& lane) = 0;
    // The program's end: a moment passes and the answers of the work done come.
    virtual void Pause() = 0;
    virtual std::chrono::steady_clock::time_point Now() = 0;

    // What one file keeps at most (kLimitBytes).
    virtual size_t Limit() const = 0;
};

// This machine's files, worked on the lanes of Platform::FileWork.
Disk& ThisMachinesDisk();

// Tests: the kept lines from now on are a new program's on disk (what memory held is forgotten);
// null puts back this machine's.
void UseDisk(Disk* disk);

} // namespace KeptLines
