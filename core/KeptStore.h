#pragma once
// The kept lines' own parts (KeptLines.h): the store of the lines not yet in their files, which
// this machine's file (KeptJournal.cpp), the writers' lanes (KeptLanes.cpp), the start
// (KeptStart.cpp), the retries (KeptRetries.cpp) and the end (KeptEnd.cpp) share. On the event
// loop, but where said.
#include "core/FailureEpisode.h"
#include "core/KeptDisk.h"
#include "core/KeptFile.h"

#include <QPointer>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace KeptLines::Inner {

constexpr int kRetryMs = 1000;
// How long the end waits past kEndWaitMs for this machine's file to take its last records.
constexpr std::chrono::milliseconds kJournalEndWait{1000};
// This machine's file is rewritten to what it holds once it is this much past twice that.
constexpr uint64_t kRewriteSlack = 64 * 1024;
// How long a start waits for the kept file of an earlier place.
constexpr int kEarlierWaitMs = 3000;
// No place asked yet.
constexpr Place kNoPlace{UINT64_MAX, 0};

// The run whose writers may write: none once it has ended (EndOfRun). Read by the writers.
constexpr uint64_t kNoRun = UINT64_MAX;
extern std::atomic<uint64_t> liveRun;

// The disk the lines work on (UseDisk).
Disk& TheDisk();

// The size of a line's record in this machine's file.
inline uint64_t RecordSize(const std::string& fileName, const std::string& bytes) {
    const size_t length = bytes.size() - 2;
    return fileName.size() + std::to_string(length).size() + length + 5;
}

// A file's line not yet in it.
struct Line {
    uint64_t order;            // of every file's lines, as kept
    uint64_t number;           // of the file's lines, from 1
    std::string bytes;         // with its CR LF
    Place place = kNoPlace;    // the lowest place asked for it: its file may hold it from there
    uint64_t placeOp = 0;      // the op of this machine's file that holds that place
    uint64_t restored = 0;     // read at the start: its rank among the file's lines so read
    bool placed = false;       // a place named it there: it may have gone into its file
    bool placedBefore = false; // read at the start so: it may have gone in before this run
};

// The writer's answer, and its sync's.
struct WriteResult {
    bool ok = false;
    int error = 0;
    Place place;           // the file's end: before the write when placing, else after it
    bool placing = false;  // not written: the lines need their place on this machine's disk first
    bool synced = false;   // the sync after the write answered (a failure is told)
    uint64_t doubtful = 0; // lines read at the start written again that its file may hold
    bool doubting = false; // not written: those are told first
    std::atomic<bool> begun{false}; // the write has begun: its lines may go in, whatever comes
};

// Lines written by one append, kept until their file has them on disk: a power cut before that
// leaves them to their records here.
struct Batch {
    std::vector<Line> lines;
    std::shared_ptr<const WriteResult> result;
};

struct File {
    std::deque<Line> lines;                     // in the order they go in, and their records keep
    std::deque<Batch> batches;                  // written, in order, their count not yet asked
    size_t bytes = 0;                           // of its lines
    size_t writing = 0;                         // the first `writing` lines are with its writer
    std::shared_ptr<const WriteResult> sending; // the writer's answer, while it has lines
    bool refusing = false;                      // a write failed, and none worked since
    bool retired = false;                       // the settings no longer name it
    size_t written = 0;                         // lines written since it refused
    uint64_t lost = 0;             // lines lost past the limit, their count not yet told
    std::vector<uint64_t> lostOps; // the op of this machine's file that keeps each one's count
};

// What a file's writer found of its lines read at the start: how many of them, from the first,
// the file holds already. Known to its lane alone.
struct Found {
    std::atomic<bool> looked{false};
    std::vector<bool> held; // by rank
    bool cut = false;       // a held one is the file's last line, its line end cut
    uint64_t doubtful = 0;  // not held, and where they may have gone in no longer shows it
};

// A file's lines as numbered and as written (up to; read on its writer lane).
struct Numbers {
    uint64_t next = 1;
    uint64_t restored = 0;
    std::shared_ptr<std::atomic<uint64_t>> written = std::make_shared<std::atomic<uint64_t>>(0);
    std::shared_ptr<Found> found = std::make_shared<Found>();
};

struct Store {
    uint64_t run = 0; // answers of an earlier run (tests) are not taken
    std::map<std::string, File> files;
    std::map<std::string, Numbers> numbers; // by file
    // The last place of each file with lines since this machine's file was last emptied.
    std::map<std::string, Place> places;
    uint64_t nextOrder = 1;
    uint64_t kept = 0;      // every line up to this order is in this machine's file, or written
    uint64_t synced = 0;    // ... and on its disk
    uint64_t journaled = 0; // the ops of this machine's file done
    uint64_t records = 0;   // the bytes of the records of the lines kept
    QPointer<QTimer> retries;
    std::map<std::string, GeneralFunctions::FailureEpisode> unsynced; // by file
    GeneralFunctions::FailureEpisode unjournaled;
    // Losses told once this machine's file holds them (the op): until then a start finds their
    // lines there again, and tells them.
    std::vector<std::pair<uint64_t, std::string>> untold;
    bool imageDue = false; // lines went while this machine's file took no records (AskDueImage)
    std::thread::id eventLoop = std::this_thread::get_id();
    bool ended = false; // the program ends: no writer is started
    // The kept files of earlier places whose lines this machine's file holds, and those not yet
    // let go of: each once the op of this machine's file holding its lines is in.
    std::vector<TakenFile> taken;
    struct Retiring {
        uint64_t op = 0;
        std::string path;
        int fd = -1;
    };
    std::vector<Retiring> retiring;
};

// Process-wide: lines belong to files, whichever instance made them. Made on the event loop.
Store& Kept();

// An answer that comes to a worker (the event loop gone as the program ends) or from an earlier
// run is not taken: what it tells is for the event loop alone.
bool Taken(uint64_t run);

// A refusal's cause as told.
std::string Cause(int error);
// " lost: more than 1 MB kept"
std::string OverLimit();

// A line read at the start: its CR LF, place, whether a place named it, and its rank among the
// file's lines so read.
struct Restore {
    std::string bytes;
    Place place;
    bool placed = false;
    uint64_t rank = 0;
};
using Restored = std::vector<Restore>;

// A line to its writer: its bytes, number and place on this machine's disk (none when not yet).
struct Sent {
    std::string bytes;
    uint64_t number;
    Place place;
    uint64_t restored;
    bool inFlight = false; // with the writer when a read was asked
};

// This machine's file (KeptJournal.cpp).

// Whether it takes its records (and holds every one asked when all).
bool Journaling(bool all = false);
// As the lines see it: whether it takes records, whether a job of it is under way, and the last
// line whose record went in.
struct JournalView {
    bool taking = false;
    bool busy = false;
    uint64_t landed = 0;
};
JournalView ViewJournal();
// Records to add to it, those of lines up to order; the op asked, 0 when none.
uint64_t AddRecords(std::string records, uint64_t order = 0);
// Tries its ops again after a failure: what is kept now, whole.
void RetryJournal();
// It rewritten to what it holds: now, or once it is well past that. The op asked, 0 when none.
uint64_t Rewrite(Store& store, bool now, bool post = true);
// The file's last place (its end after the last lines counted, or its last place), else its
// start.
Place LastPlace(const Store& store, const std::string& fileName);
// The kept file of an earlier place taken: its lines are this machine's file's from now on.
void Took(Store& store, const TakenFile& taken);
// Held from now on, open as fd at path: taking records when writable, else read alone.
void HoldJournal(Disk& disk, int fd, bool writable, const std::string& path, bool cut);
// Lets go of it (its lock too) once its last job ends, waiting a little for the records asked.
void CloseJournal();
// Its lane.
std::string JournalLane();

// The writers' lanes (KeptLanes.cpp).

// The bytes of the sent lines not yet in the file: those read at the start are left out where
// the file holds them (looked for once). False, errno telling why, when it cannot be read for
// that.
bool Unheld(Disk& disk, const std::string& path, const std::vector<Sent>& batch,
            const Restored& restored, Found& found, std::string& bytes);
// The writer's job: the lines go in only where each has its place on this machine's disk (when
// its file takes records) and the file has not shrunk below it since.
void WriteBatch(const std::string& fileName, const std::vector<Sent>& batch,
                const Restored& restored, bool placing, Found& found, uint64_t run,
                const std::shared_ptr<WriteResult>& answer);

// The lines' way to their files (KeptLines.cpp).

// Keeps line behind the file's lines, or counts it lost past the limit (told at the first).
// A file with no line waiting takes its line whatever it is.
void Keep(Store& store, const std::string& fileName, std::string line, const Place& place,
          bool restored, bool placed = false);
// The file's lines read at the start still kept, each with its rank (the order they were read:
// the order they go in may differ, PassWaiting).
Restored RestoredOf(const File& file);
// Sends every file's lines that may go; a refusing file's only when refusingToo (its retry). A
// file may be gone once sent, and others with it where the writer runs here.
void SendAll(Store& store, bool refusingToo = false);
// The rewrite of this machine's file that lines sent while it takes no records are due, once for
// all sent together.
void AskDueImage(Store& store);
// A sync of the file's lines came to error (0: on disk); their count is asked once it comes.
void Synced(uint64_t run, const std::string& fileName, WriteResult& result, int error);
// Asks the count of each of the file's batches, in order, that its file has on disk.
uint64_t Settle(Store& store, const std::string& fileName, bool rewrite);
// The file's end after its last write whose lines are not yet counted (its check known), else its
// last place: a line sent after those goes in there or later, not before them.
Place EndWritten(const Store& store, const std::string& fileName, const File& file);
// How many of the file's lines lost past the limit have their count in this machine's file.
uint64_t LostKept(const Store& store, const File& file);
// A loss this machine's file holds, told once op (its rewrite without it, 0 when none could be
// asked) is in: until then each start finds it there again.
void TellOnceKept(Store& store, uint64_t op, const std::string& text);
// Lets go of a file's lines, told with their count and why.
void LetGo(Store& store, const std::string& fileName, const std::string& why);

// The retries (KeptRetries.cpp): RetryNow about each second while lines or records wait.
void StartRetries(Store& store);

} // namespace KeptLines::Inner
