#pragma once
// Delivered advert logs, looked at and read off the event loop: one lane of file work per
// source folder, so a share that hangs, crawls or fails holds only its own looks. The event loop
// gets the whole text as a copy writes it, what the share said of the file and a digest of the
// text, or the failure. Working logs are written whole on their folder's lane, their bytes put
// in the file images at once, so the split reads the new log from memory.
#include "platform/FileImages.h"
#include "platform/Files.h"

#include <cerrno>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace LogFetcher {

struct Ask {
    std::string source;  // the delivered log
    std::string working; // its working log: its size, and its digest when wanted, are read too
    bool wantKept = false;
    // The day's log: looked at before the folder's other looks waiting in its lane.
    bool first = false;
};

struct Look {
    std::string source;
    // 0: read whole. ENOENT with folderError 0: there is no such log. Else why it failed.
    int error = 0;
    int folderError = 0; // the source folder itself could not be looked at
    // Its open was refused while its folder answers (a writer's lock, its rights while it
    // writes), or it changed under every read: the log is being written, not failing.
    bool held = false;
    bool changing = false; // held for changing under every read, its open not refused
    int notWhole = 0;      // held for being read whole but not whole text: why (NotWhole)
    // On the steady clock (TickCount): when the look was asked for, and the read from its start
    // to its end (a slow share or a busy lane between).
    uint32_t asked = 0, readFrom = 0, readTo = 0;
    Platform::FileFingerprint print;
    Platform::FileImages::Bytes text; // lines each ended by CR LF, carriage returns dropped
    std::string digest;               // of text
    int64_t workingSize = -1;         // the working log's size; -1 when it is missing
    int workingError = 0; // the working log could not be looked at (not ENOENT): size unknown
    // The digest kept beside the working log, when wanted and the working log is there:
    // keptRead once looked for (kept empty: there is none, an older copy), keptError when it
    // could not be read or is empty or damaged.
    std::optional<std::string> kept;
    bool keptRead = false;
    int keptError = 0;
};

// Looks at the log on its folder's lane, and at its working log on that one's folder's lane (a
// destination that hangs holds its own lane, and is said as itself); done runs on the event loop
// with what was seen once both have ended. While a look of the same log runs, none is added:
// false, and done is dropped.
bool Fetch(const Ask& ask, std::function<void(const Look&)> done);

// Whether each path is a file, each on its own folder's lane: done gets the sizes (-1: missing)
// and the errno of the first path's folder when it could not be looked at (0: none). While such
// a look of the first path's folder waits or runs, none is added: done is dropped.
void Sizes(const std::vector<std::string>& paths,
           std::function<void(const std::vector<int64_t>& sizes, int folderError)> done);

// The working log becomes text, whole or not at all; the bytes are its image from now on. Stores of
// a folder are written in the order made. done gets 0 or the errno of the failed write. A failed
// store that no later one replaced is kept and written again, with the same done, at the next look
// of its log. lost, when given, is called instead should the program end before the store is
// written (FinishStores).
void Store(const std::string& working, const Platform::FileImages::Bytes& text,
           std::function<void(int error)> done, std::function<void()> lost = {});
// The digest of the delivery the working log holds is kept beside it, after the stores made
// before; done gets 0 or the errno of the failed write.
void Keep(const std::string& working, const std::string& digest,
          std::function<void(int error)> done);
// The program's end: the stores not yet written, or whose write failed and was not replaced,
// are written within milliseconds, those that fail tried again; a store still not written then
// is lost: its lost is called, or that is told. True when every store is written.
bool FinishStores(int milliseconds);

// Slow work of a log lane (FileWork's notices of lanes "fetch:" and "store:") goes to the
// listener too: the split's status panel and error file.
using SlowListener = std::function<void(const std::string& what, double seconds, bool ended)>;
void SetSlowListener(SlowListener listener);
// A slow-work notice: true when it was of a log lane (and went to the listener).
bool HeardSlow(const std::string& lane, const std::string& what, double seconds, bool ended);

// The file calls the looks and stores make on their workers: the host's. A test puts a
// simulated share in their place (UseDisk).
class Disk {
public:
    virtual ~Disk() = default;
    // 0 when the folder can be looked at and entered, else why not.
    virtual int FolderError(const std::string& folder);
    // False, errno telling why, when the file cannot be looked at.
    virtual bool Look(const std::string& path, Platform::FileFingerprint& print);
    // Its size; -1 when it is no file that can be looked at.
    virtual int64_t Size(const std::string& path);
    virtual Platform::FileImages::WholeRead Read(const std::string& path);
    // Replaced whole or not at all; false, errno telling why.
    virtual bool Replace(const std::string& path, const std::string& bytes);
};
// Tests: the disk of the looks and stores posted from now on; none: the host's.
void UseDisk(std::shared_ptr<Disk> disk);

// The text as a copy writes it, and its digest.
std::string CopyText(const std::string& bytes);
std::string DigestOf(const std::string& text);
// Beside the working log: the digest of the source text last taken into it.
std::string KeptPath(const std::string& working);
// Why a record of the log last taken decides nothing though it was read: it is empty, or holds
// neither a digest nor an older copy's record (Look::keptError).
constexpr int kKeptEmpty = ENODATA;
constexpr int kKeptDamaged = EBADMSG;
// Why a delivered log read whole is not yet whole text: a copier that sized it first has not
// filled it (NUL bytes), or its writer stopped in the middle of its last line (Look::notWhole).
constexpr int kNulBytes = EILSEQ;
constexpr int kLastLineCut = ENOMSG;
// kNulBytes or kLastLineCut for a log not whole, else 0.
int NotWhole(const std::string& bytes);
// The cause of a failure of the intake in a few words ("Input/output error", "it is empty").
std::string CauseText(int error);

} // namespace LogFetcher
