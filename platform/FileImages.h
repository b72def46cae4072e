#pragma once
// Whole-file images, read off the event loop: the files the on-air thread reads (working logs,
// the cart list, cart audio) are read by a worker into memory, and the event loop reads the
// image. Files the program writes itself are put here as it writes them, so what it reads back
// never waits for the disk either.
#include "platform/Files.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Platform::FileImages {

using Bytes = std::shared_ptr<const std::string>;

enum class State { None, Reading, Ready, Failed };

struct Image {
    State state = State::None;
    Bytes bytes;           // Ready: every byte of the file as last read or put
    int error = 0;         // Failed: the errno of the failed look, open or read
    FileFingerprint print; // the file's when it was read; size -1 for bytes put
    bool put = false;      // the bytes are the program's own, put here as it wrote them
    bool reading = false;  // a read of the file is running (over a Ready or Failed image too)
    int lookError = 0;     // Ready, read again keeping the bytes: the errno of the last look or
                           // read that failed (the file gone since), 0 once one works
    bool changed = false;  // Ready, read again keeping the bytes: a look found the file changed
                           // since these bytes were read; its new version is being read, or its
                           // read failed (lookError)
    int folderError = 0;   // the last look or read failed: the errno of a look at the file's
                           // folder then, 0 when the folder answered (the failure is the file's)
    uint32_t endedAt = 0;  // TickCount when the last read or look of the file ended
    std::string why{};     // the check's words for the error or lookError it gave, if it did
};

// Whether a Ready image is read again.
enum class Again {
    No,               // kept as it is
    IfChanged,        // read again when the file's fingerprint differs (never over bytes put)
    IfChangedKeeping, // the same, but a look or read that fails keeps the Ready image (audio
                      // in memory outlives a share that drops out); a look that finds the file
                      // changed marks it changed until its new version is in
};

// How a read takes its turn among the reads of its folder.
enum class Order {
    InTurn, // one after another, in the order asked
    Ahead,  // several at once, before the folder's reads in turn and never behind them (the
            // audio of the breaks): up to kReadsAtOnce reads, of which kLooksAtOnce looks again
            // at files already read, so looks never hold back a read
};
constexpr int kReadsAtOnce = 8;
constexpr int kLooksAtOnce = 4;

// What a read must find, on the worker: 0 when the bytes are the file whole, else the errno
// that says why not (a file still being copied in place), and in why its words when it has more
// to say: the read is then a failure. A version the check refused is not read again while its
// file is unchanged (size, modification and change times): it is looked at only. kOnceSteady:
// whole, but the file may still grow (its sizes say "to the end"): the bytes are taken once a look
// kSteadyMs or more after their read finds the file unchanged; till then the image is as it was
// (a Ready one changed, with lookError EBUSY) or Failed with EBUSY, and the file is looked at,
// not read, while it stays so.
using Check = std::function<int(const std::string& bytes, std::string& why)>;
constexpr int kOnceSteady = -1;
constexpr uint32_t kSteadyMs = 2000;

// Asks for the file at path to be read whole by a worker (lane "read:" and the folder), when
// there is no image, the last read failed, or again says so. A read error is a failure, never an
// end of file: a file that changes while it is read is read again, and its image is whole. The
// file is opened once and read in reads as large as the file. A look or read that fails looks at
// the file's folder too (folderError).
void Request(const std::string& path, Again again = Again::No, Order order = Order::InTurn,
             Check check = {});
// The image of path as it is now.
Image Find(const std::string& path);
// Bytes the program wrote (or is about to write) to path: its image from now on.
void Put(const std::string& path, std::string bytes);
// The program wrote bytes at offset of the file at path: a Ready image read from disk follows
// (a read running is dropped, and the file is read again at the next IfChanged request); any
// other image is dropped.
void Patch(const std::string& path, size_t offset, const std::string& bytes);
// The image of path is dropped (a read still running is dropped when it ends).
void Forget(const std::string& path);
// Waits at most milliseconds for the running read of path to end (start-up, tests); true when
// none runs.
bool WaitFor(const std::string& path, int milliseconds);

// Called on the event loop each time a read ends (Ready or Failed). Returns an id for Unlisten.
using Listener = std::function<void(const std::string& path, const Image& image)>;
int Listen(Listener listener);
void Unlisten(int id);

// On this thread (a worker): every byte of the file at path, checked against what the file
// system says of it before and after the read (size and modification time). A read error, a
// short read or a file that keeps changing is a failure (errno in error), never an end of file.
struct WholeRead {
    bool read = false;
    std::string bytes;
    FileFingerprint print;
    int error = 0;
    bool changing = false; // not read: it changed under every read (still being written)
};
WholeRead ReadChecked(const std::string& path);

// Images read from disk are dropped, least recently found first, past this many bytes in all.
constexpr size_t kMostBytes = size_t{768} << 20;
// The bound in place of kMostBytes (tests); 0 restores it.
void SetMostBytes(size_t bytes);

// The images of paths are never dropped for room while holder keeps them (the audio of the breaks
// to come); each call replaces what holder kept before, an empty list keeps nothing.
void Keep(const std::string& holder, const std::vector<std::string>& paths);

// Tests: called on the worker after each whole read of a file (not its looks) with its key and
// the bytes read; a non-zero errno it returns fails the read, as a share that fails a read does.
// Empty removes it.
using ReadHook = std::function<int(const std::string& key, size_t bytes)>;
void SetReadHook(ReadHook hook);

// The key images are kept under: the path as a host path, lexically normal.
std::string KeyOf(const std::string& path);
// The file work lane its folder's reads run in: other reads there wait behind them.
std::string LaneOf(const std::string& path);

} // namespace Platform::FileImages
