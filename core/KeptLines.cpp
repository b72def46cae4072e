#include "core/KeptLines.h"

#include "core/FailureEpisode.h"
#include "core/GeneralFunctions.h"
#include "core/KeptDisk.h"
#include "core/KeptFile.h"

#include "platform/AppendFile.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace KeptLines {
namespace {

constexpr int kRetryMs = 1000;
// How long the end waits past kEndWaitMs for this machine's file to take its last records.
constexpr std::chrono::milliseconds kJournalEndWait{1000};
// This machine's file is rewritten to what it holds once it is this much past twice that.
constexpr uint64_t kRewriteSlack = 64 * 1024;
// No place asked yet.
constexpr Place kNoPlace{UINT64_MAX, 0};

Disk* current = nullptr;

// The run whose writers may write: none once it has ended (EndOfRun). Read by the writers.
constexpr uint64_t kNoRun = UINT64_MAX;
std::atomic<uint64_t> liveRun{0};

Disk& TheDisk() {
    return current ? *current : ThisMachinesDisk();
}

// The size of a line's record in this machine's file.
uint64_t RecordSize(const std::string& fileName, const std::string& bytes) {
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
};

// Process-wide: lines belong to files, whichever instance made them. Made on the event loop.
Store& Kept() {
    static Store* store = new Store; // never destroyed: answers may come as the program ends
    return *store;
}

// An answer that comes to a worker (the event loop gone as the program ends) or from an earlier
// run is not taken: what it tells is for the event loop alone.
bool Taken(uint64_t run) {
    return std::this_thread::get_id() == Kept().eventLoop && run == Kept().run;
}

// This machine's file of the lines not yet written, held open and locked for the program's
// life: the one owner of its records. Each is added on its lane alone, in the order asked, and
// put on disk there.
struct Journal {
    struct Op {
        bool image = false; // the whole file's records, in place of it; else records to add
        bool lines = false; // an image holding lines or counts of lines lost
        std::string records;
        uint64_t order = 0; // the last line's the records keep, 0 when none
        uint64_t number = 0;
    };
    // Closed once no job holds it.
    struct Open {
        Open(Disk& onDisk, int opened) : disk(onDisk), fd(opened) {}
        Open(const Open&) = delete;
        Open& operator=(const Open&) = delete;
        ~Open() { disk.Close(fd); }
        Disk& disk;
        int fd; // changed by its lane alone, as the file is rewritten
    };
    struct Result {
        int error = 0;
        uint64_t kept = 0;     // the last line's order its records keep
        uint64_t finished = 0; // the last op done
        bool synced = false;   // every record in is on disk
        bool wrote = false;    // records went in (an empty file goes in on a full disk too)
    };
    std::mutex mutex;
    std::string path;
    std::shared_ptr<Open> open;     // taking records
    std::shared_ptr<Open> readOnly; // held, and read, alone
    std::deque<Op> ops;             // asked and not yet in: one that fails stays first, tried again
    size_t opBytes = 0;
    bool posted = false, failing = false, unsynced = false;
    bool running = false; // a job of it is under way
    bool cut = false;     // the file ends in a record cut short
    uint64_t landed = 0;  // the last line's order whose record went in (on disk or not)
    uint64_t asked = 0, size = 0;

    std::string Lane() const { return "kept " + path; }
};

Journal& TheJournal() {
    static Journal* journal = new Journal; // never destroyed, as the store
    return *journal;
}

void SendAll(Store& store, bool refusingToo = false);
void AskDueImage(Store& store);
void StartRetries(Store& store);
uint64_t Rewrite(Store& store, bool now, bool post = true);

std::string Cause(int error) {
    return error == EWOULDBLOCK ? "another program holds its lock"
                                : GeneralFunctions::CauseText(error);
}

// Whether this machine's file takes its records (and holds every one asked when all).
bool Journaling(bool all = false) {
    std::lock_guard lock(TheJournal().mutex);
    const Journal& journal = TheJournal();
    return journal.open && !journal.failing && (!all || journal.ops.empty());
}

// A job's answer, on the event loop: its records are in and on disk (error 0), or not.
void Journaled(uint64_t run, const std::string& path, const Journal::Result& result) {
    if (!Taken(run)) return;
    Store& store = Kept();
    auto& episode = store.unjournaled;
    if (result.error != 0 && episode.Failed())
        GeneralFunctions::TellProblem(
            "Cannot keep lines in " + path + " (" + GeneralFunctions::CauseText(result.error) +
            "): the lines it holds wait there until it takes records again, later lines go to "
            "their files without their places kept, and those not yet written are lost if the "
            "program is killed");
    if (result.error == 0 && result.wrote && episode.Worked())
        GeneralFunctions::TellProblem("Lines are kept in " + path + " again");
    store.kept = std::max(store.kept, result.kept);
    if (result.synced) store.synced = std::max(store.synced, store.kept);
    store.journaled = std::max(store.journaled, result.finished);
    std::erase_if(store.untold, [&store](const auto& loss) {
        if (loss.first > store.journaled) return false;
        GeneralFunctions::TellProblem(loss.second);
        return true;
    });
    // Its next try writes what is kept then, whole.
    if (result.error != 0) Rewrite(store, true, false);
    if (result.error != 0) StartRetries(store);
    SendAll(store); // lines that waited for their places, or for others' lines to be kept
}

// How a job writes its records.
enum class Writing { Add, Empty, Replace };

// The records a job writes: those of every op asked so far, the last image in place of what was
// asked before it; after a record cut short, on a line of their own. An image is put in place
// whole (a new file renamed over it) unless it holds no line and ends the job: then the file is
// emptied first, which needs no room a full disk lacks, and a kill part way can revive no line.
std::pair<Writing, std::string> Coalesced(const std::deque<Journal::Op>& ops, bool cut) {
    const auto image =
        std::find_if(ops.rbegin(), ops.rend(), [](const Journal::Op& op) { return op.image; });
    if (image == ops.rend()) {
        std::string records = cut ? "\n" : "";
        for (const Journal::Op& op : ops)
            records += op.records;
        return {Writing::Add, std::move(records)};
    }
    std::string records;
    for (auto op = std::prev(image.base()); op != ops.end(); ++op)
        records += op->records;
    const bool inPlace = image == ops.rbegin() && !image->lines;
    return {inPlace ? Writing::Empty : Writing::Replace, std::move(records)};
}

// The journal's job: every op asked so far in one write, then one sync. Ops that fail stay, for
// the next job: none is ever left out.
void RunJournal(Journal::Result& result) {
    Journal& journal = TheJournal();
    std::deque<Journal::Op> ops;
    std::shared_ptr<Journal::Open> open;
    std::string path;
    bool cut, unsynced;
    uint64_t size;
    {
        std::lock_guard lock(journal.mutex);
        ops = std::exchange(journal.ops, {});
        journal.opBytes = 0;
        journal.posted = false;
        journal.running = true;
        open = journal.open;
        path = journal.path;
        cut = journal.cut;
        unsynced = journal.unsynced;
        size = journal.size;
    }
    int error = open ? 0 : EBADF;
    // The ops are in, the file's size now what it holds.
    const auto took = [&](uint64_t now, bool wrote) {
        size = now;
        cut = false;
        unsynced = true;
        for (const Journal::Op& op : ops)
            result.kept = std::max(result.kept, op.order);
        result.finished = ops.back().number;
        result.wrote = result.wrote || wrote;
        ops.clear();
    };
    if (error == 0 && !ops.empty()) {
        const auto [writing, records] = Coalesced(ops, cut);
        if (writing == Writing::Replace) {
            const int fd = open->disk.ReplaceKept(open->fd, path, records);
            error = fd < 0 ? (errno != 0 ? errno : EIO) : 0;
            if (fd >= 0) open->fd = fd;
            if (fd >= 0) took(records.size(), true);
        } else if (writing == Writing::Empty) {
            // Emptied, it holds no line, whatever comes of the records after (a full disk).
            error = open->disk.AddKept(open->fd, "", true);
            if (error == 0) took(0, true);
            if (error == 0) error = open->disk.AddKept(open->fd, records, false);
            if (error == 0) size = records.size();
        } else {
            error = open->disk.AddKept(open->fd, records, false);
            if (error == 0) took(size + records.size(), !records.empty());
        }
    }
    if (error == 0 && unsynced) {
        error = open->disk.SyncKept(open->fd, path);
        unsynced = error != 0;
        result.synced = error == 0;
    }
    result.error = error;
    std::lock_guard lock(journal.mutex);
    if (journal.open != open) return; // let go of meanwhile
    journal.running = false;
    journal.landed = std::max(journal.landed, result.kept);
    for (auto op = ops.rbegin(); op != ops.rend(); ++op) {
        journal.opBytes += op->records.size();
        journal.ops.push_front(std::move(*op));
    }
    journal.cut = cut;
    journal.unsynced = unsynced;
    journal.size = size;
    journal.failing = error != 0;
}

// Posts the journal's job unless one is queued; its path, when it is posted (under the lock).
std::string PostNeeded(Journal& journal) {
    if ((journal.ops.empty() && !journal.unsynced) || !journal.open ||
        std::exchange(journal.posted, true))
        return "";
    return journal.path;
}

void PostJournal(const std::string& path) {
    if (path.empty()) return;
    auto result = std::make_shared<Journal::Result>();
    const uint64_t run = Kept().run;
    TheDisk().Post(
        "kept " + path, "Keeping lines in " + path, [result] { RunJournal(*result); },
        [run, path, result] { Journaled(run, path, *result); });
}

std::string Image(const Store& store);

// The file's last place (its end after the last lines counted, or its last place), else its start.
Place LastPlace(const Store& store, const std::string& fileName) {
    const auto last = store.places.find(fileName);
    return last != store.places.end() ? last->second : Place{0, CheckOf("")};
}

// A file's lines in the order they go in, as its records in this machine's file keep them: those
// written first (their counts come first), then the others.
std::vector<const Line*> InRecordOrder(const File& file) {
    std::vector<const Line*> lines;
    for (const Batch& batch : file.batches)
        for (const Line& line : batch.lines)
            lines.push_back(&line);
    for (const Line& line : file.lines)
        lines.push_back(&line);
    return lines;
}

// Whether lines, or counts of lines lost, are kept.
bool Holding(const Store& store) {
    return std::any_of(store.files.begin(), store.files.end(), [](const auto& file) {
        return !file.second.lines.empty() || !file.second.batches.empty() || file.second.lost > 0;
    });
}

// Asks for an op on the journal's lane, and posts it unless told not to; its number (0 when no
// journal takes records). On the event loop. Once the journal failed, what it takes first is an
// image of what is kept: records asked while it failed, written late in part by a kill, could
// keep a line its later records say is written.
uint64_t Ask(bool image, std::string records, uint64_t order = 0, bool post = true) {
    Journal& journal = TheJournal();
    std::string path;
    uint64_t asked;
    {
        std::lock_guard lock(journal.mutex);
        if (!journal.open) return 0;
        const bool imaged = std::any_of(journal.ops.begin(), journal.ops.end(),
                                        [](const Journal::Op& op) { return op.image; });
        // What is asked is in the store already: its image holds it.
        if (!image && journal.failing && !imaged) {
            image = true;
            records = Image(Kept());
            order = Kept().nextOrder - 1;
        }
        if (image) {
            journal.ops.clear();
            journal.opBytes = 0;
        }
        journal.opBytes += records.size();
        asked = ++journal.asked;
        journal.ops.push_back({image, image && Holding(Kept()), std::move(records), order, asked});
        if (post) path = PostNeeded(journal);
    }
    PostJournal(path);
    return asked;
}

uint64_t AddRecords(std::string records, uint64_t order = 0) {
    return Ask(false, std::move(records), order);
}

// Tries the journal's ops again after a failure: what is kept now, whole.
void RetryJournal() {
    std::string path;
    {
        std::lock_guard lock(TheJournal().mutex);
        if (!TheJournal().failing) path = PostNeeded(TheJournal());
    }
    if (!path.empty()) return PostJournal(path);
    if (Journaling() || !TheJournal().open) return;
    Rewrite(Kept(), true);
}

// What this machine's file holds, written whole: each line kept (those written and not yet on
// disk first) with its place, each file's last place, the lines lost whose count is not yet told.
std::string Image(const Store& store) {
    std::vector<std::pair<std::string, std::vector<const Line*>>> files;
    std::string records;
    for (const auto& [fileName, file] : store.files) {
        std::vector<const Line*> lines = InRecordOrder(file);
        // Written, or with the writer: they may be in their file.
        const size_t going = lines.size() - file.lines.size() + file.writing;
        const Place counted = LastPlace(store, fileName);
        // Places name the lines from the first on: each that may be in its file already, with
        // its place or, written without one, the file's last.
        std::vector<Place> places;
        for (size_t i = 0; i < lines.size() && (i < going || lines[i]->placed); ++i)
            places.push_back(lines[i]->place.offset == kNoPlace.offset ? counted : lines[i]->place);
        for (size_t i = 0; i < places.size(); ++i)
            if (i + 1 == places.size() || places[i + 1].offset != places[i].offset)
                records += MarkRecord(fileName, places[i], i + 1);
        if (file.lost > 0) records += LostRecord(fileName, 0, file.lost);
        files.emplace_back(fileName, std::move(lines));
    }
    for (const auto& [fileName, place] : store.places)
        records += WrittenRecord(fileName, 0, place);
    // The files' lines in the order they were made, each file's in its own order.
    std::string added;
    std::vector<size_t> next(files.size(), 0);
    for (;;) {
        size_t pick = files.size();
        for (size_t f = 0; f < files.size(); ++f)
            if (next[f] < files[f].second.size() &&
                (pick == files.size() ||
                 files[f].second[next[f]]->order < files[pick].second[next[pick]]->order))
                pick = f;
        if (pick == files.size()) break;
        const Line* line = files[pick].second[next[pick]++];
        added += AddedRecord(files[pick].first, line->bytes.substr(0, line->bytes.size() - 2));
    }
    return added + records;
}

// This machine's file rewritten to what it holds: now, or once it is well past that.
// The op asked, 0 when none.
uint64_t Rewrite(Store& store, bool now, bool post) {
    const bool empty = !Holding(store);
    uint64_t size;
    {
        const Journal& journal = TheJournal();
        std::lock_guard lock(TheJournal().mutex);
        if (!journal.open && empty) store.places.clear();
        if (!journal.open) return 0;
        const bool imaging = std::any_of(journal.ops.begin(), journal.ops.end(),
                                         [](const Journal::Op& op) { return op.image; });
        if (imaging && !now) return 0;
        size = journal.size + journal.opBytes;
    }
    if (!now && size <= 2 * store.records + kRewriteSlack) return 0;
    const uint64_t op = Ask(true, Image(store), store.nextOrder - 1, post);
    if (empty) store.places.clear();
    return op;
}

uint64_t Settle(Store& store, const std::string& fileName, bool rewrite);

// A sync of the file's lines came to error (0: on disk); their count is asked once it comes. A
// failure is told when it starts and when it ends: the lines are in the file, and writing them
// again could put them there twice.
void Synced(uint64_t run, const std::string& fileName, WriteResult& result, int error) {
    if (!Taken(run)) return;
    auto& episode = Kept().unsynced[fileName];
    if (error != 0 && episode.Failed())
        GeneralFunctions::TellProblem("Cannot put the lines of " + fileName + " on disk (" +
                                      GeneralFunctions::CauseText(error) +
                                      "): a power cut may lose them");
    if (error == 0 && episode.Worked())
        GeneralFunctions::TellProblem("The lines of " + fileName + " go on disk again");
    result.synced = true;
    Settle(Kept(), fileName, false);
}

// " lost: more than 1 MB kept"
std::string OverLimit() {
    return " lost: more than " + std::to_string(TheDisk().Limit() >> 20) + " MB kept";
}

void StartRetries(Store& store) {
    if (!store.retries && QCoreApplication::instance()) {
        store.retries = new QTimer(QCoreApplication::instance());
        store.retries->setInterval(kRetryMs);
        QObject::connect(store.retries, &QTimer::timeout, [] { RetryNow(); });
    }
    if (store.retries && !store.retries->isActive()) store.retries->start();
}

// A line read at the start: its CR LF, place, and whether a place named it.
struct Restore {
    std::string bytes;
    Place place;
    bool placed = false;
};
using Restored = std::vector<Restore>;

// The bytes the file at path holds from offset - before to offset + after (or its end); nullopt
// when they cannot be read.
std::optional<std::string> BytesAround(Disk& disk, const std::string& path, uint64_t offset,
                                       uint64_t before, uint64_t after, uint64_t size) {
    const uint64_t from = offset - std::min(offset, before);
    std::string bytes(std::min(size, offset + after) - from, '\0');
    if (bytes.empty()) return bytes;
    const int fd = disk.OpenToRead(path);
    if (fd < 0) return std::nullopt;
    const long got = disk.ReadAt(fd, bytes.data(), bytes.size(), from);
    const int cause = errno;
    disk.Close(fd);
    errno = got < 0 ? cause : EIO;
    if (got != static_cast<long>(bytes.size())) return std::nullopt;
    return bytes;
}

// The check of the bytes the file at path holds before its end, size; nullopt when they cannot
// be read.
std::optional<uint64_t> CheckBefore(Disk& disk, const std::string& path, uint64_t size) {
    const std::optional<std::string> bytes = BytesAround(disk, path, size, kCheckedBytes, 0, size);
    if (!bytes) return std::nullopt;
    return CheckOf(*bytes);
}

// The place as the file holds it now: its offset where the bytes before it are as they were and
// a line starts there or a line end follows it (as a write after a cut line puts it), else the
// file's start (it was emptied since). nullopt when they cannot be read.
std::optional<uint64_t> Standing(Disk& disk, const std::string& path, const Place& place,
                                 uint64_t size) {
    if (place.offset > size) return 0;
    if (place.check == 0) return place.offset;
    const std::optional<std::string> bytes =
        BytesAround(disk, path, place.offset, kCheckedBytes, 1, size);
    if (!bytes) return std::nullopt;
    const size_t before = std::min<uint64_t>(place.offset, kCheckedBytes);
    const std::string_view around(*bytes);
    const bool lineAt = before == 0 || around[before - 1] == '\n' || around.size() == before ||
                        around[before] == '\r' || around[before] == '\n';
    return lineAt && CheckOf(around.substr(0, before)) == place.check ? place.offset : 0;
}

// Which of lines (read at the start) the file at path holds: each a whole line of it at its
// place or after, each of the file's lines taken for one of them alone (a collector may have
// taken some since, and lines waiting for this machine's file may have been passed); the file's
// last line counts when only its line end was cut (the next write ends it). A line a place named
// that is not held is doubtful where the file no longer shows the bytes before its place (emptied
// since, or empty then): it may have gone in and been taken since. False on a read error (errno); a
// missing file holds none.
bool Held(Disk& disk, const std::string& path, const Restored& lines, Found& found) {
    found.held.assign(lines.size(), false);
    found.cut = false;
    found.doubtful = 0;
    if (lines.empty()) return true;
    const uint64_t size = disk.SizeOf(path);
    std::vector<uint64_t> places;
    std::map<std::string, std::deque<size_t>> waiting; // by line, in order
    uint64_t from = UINT64_MAX;
    size_t longest = 0;
    for (const Restore& line : lines) {
        const Place& place = line.place;
        const bool same = !places.empty() &&
                          place.offset == lines[places.size() - 1].place.offset &&
                          place.check == lines[places.size() - 1].place.check;
        const std::optional<uint64_t> standing =
            same ? std::optional(places.back()) : Standing(disk, path, place, size);
        if (!standing) return false;
        waiting[line.bytes].push_back(places.size());
        places.push_back(*standing);
        from = std::min(from, *standing);
        longest = std::max(longest, line.bytes.size());
    }
    // The file's line starting at start is the first of those lines not yet held whose place is
    // at or before it.
    auto take = [&](const std::string& line, uint64_t start) {
        const auto at = waiting.find(line);
        if (at == waiting.end()) return false;
        const auto rank = std::find_if(at->second.begin(), at->second.end(),
                                       [&](size_t i) { return places[i] <= start; });
        if (rank == at->second.end()) return false;
        found.held[*rank] = true;
        at->second.erase(rank);
        return true;
    };
    const int fd = disk.OpenToRead(path);
    if (fd < 0) return errno == ENOENT;
    // From the byte before: a line starts at from only after a line end.
    uint64_t at = from > 0 ? from - 1 : 0, start = at;
    bool skipping = from > 0, ok = true;
    std::string chunk(1 << 16, '\0'), line;
    for (;;) {
        const long got = disk.ReadAt(fd, chunk.data(), chunk.size(), at);
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        for (size_t i = 0, n = static_cast<size_t>(got); i < n;) {
            const char* end = static_cast<const char*>(std::memchr(&chunk[i], '\n', n - i));
            const size_t stop = end ? static_cast<size_t>(end - chunk.data()) + 1 : n;
            if (!skipping && line.size() <= longest)
                line.append(chunk, i, std::min(stop - i, longest + 1 - line.size()));
            i = stop;
            if (!end) continue;
            if (!skipping) take(line, start);
            line.clear();
            skipping = false;
            start = at + stop;
        }
        at += static_cast<uint64_t>(got);
    }
    if (ok && !skipping && !line.empty())
        for (const char* ending : {"\n", "\r\n"})
            found.cut = found.cut || take(line + ending, start);
    for (size_t i = 0; i < lines.size(); ++i) {
        const Place& place = lines[i].place;
        const bool shows = place.offset > 0 && places[i] == place.offset;
        if (lines[i].placed && !found.held[i] && !shows) ++found.doubtful;
    }
    const int cause = errno;
    disk.Close(fd);
    errno = cause;
    return ok;
}

// A line to its writer: its bytes, number and place on this machine's disk (none when not yet).
struct Sent {
    std::string bytes;
    uint64_t number;
    Place place;
    uint64_t restored;
    bool inFlight = false; // with the writer when a read was asked
};

// The bytes of the sent lines not yet in the file: those read at the start are left out where
// the file holds them (looked for once). False, errno telling why, when it cannot be read for
// that.
bool Unheld(Disk& disk, const std::string& path, const std::vector<Sent>& batch,
            const Restored& restored, Found& found, std::string& bytes) {
    const bool restoring =
        std::any_of(batch.begin(), batch.end(), [](const Sent& line) { return line.restored > 0; });
    if (!found.looked && restoring) {
        if (!Held(disk, path, restored, found)) return false;
        found.looked = true;
    }
    for (const Sent& line : batch)
        if (line.restored == 0 || !found.held.at(line.restored - 1)) bytes += line.bytes;
    return true;
}

// The writer's job: the lines go in only where each has its place on this machine's disk (when
// its file takes records) and the file has not shrunk below it since.
void WriteBatch(const std::string& fileName, const std::vector<Sent>& batch,
                const Restored& restored, bool placing, Found& found, uint64_t run,
                const std::shared_ptr<WriteResult>& answer) {
    WriteResult& result = *answer;
    Disk& disk = TheDisk();
    const std::string path = disk.Resolve(fileName);
    const uint64_t size = disk.SizeOf(path);
    result.placing = placing && std::any_of(batch.begin(), batch.end(), [&](const Sent& line) {
                         return line.place.offset == kNoPlace.offset || line.place.offset > size;
                     });
    if (result.placing) {
        const std::optional<uint64_t> check = CheckBefore(disk, path, size);
        result.place = {size, check.value_or(0)};
        result.error = check ? 0 : errno;
        result.placing = check.has_value();
        return;
    }
    // What the file holds is looked at under its lock, so that a write another copy began (one
    // that ended its run while its write hung) lands before it; once the run has ended, no line
    // goes in. Held lines are synced too (a killed run may have left them unsynced), and a held
    // line whose line end was cut gets it. Lines its file may hold already go in only once that
    // is told.
    const bool looking = !found.looked;
    const auto make = [&](std::string& bytes) {
        if (run != liveRun.load()) {
            errno = ECANCELED;
            return false;
        }
        if (!Unheld(disk, path, batch, restored, found, bytes)) return false;
        result.doubting = looking && found.looked && found.doubtful > 0;
        if (result.doubting) bytes.clear();
        result.begun = !result.doubting;
        return true;
    };
    result.ok = disk.Append(
        path, make, [run, fileName, answer](int error) { Synced(run, fileName, *answer, error); },
        std::chrono::milliseconds(kLockWaitMs));
    result.error = result.ok ? 0 : errno;
    if (looking && found.looked) result.doubtful = found.doubtful;
    if (!result.ok) return;
    found.cut = false;
    const uint64_t end = disk.SizeOf(path);
    // An end whose check cannot be read is no place.
    result.place = {end, CheckBefore(disk, path, end).value_or(0)};
    if (result.place.check == 0) result.place = kNoPlace;
}

// The lowest of the lines' places and the file's end: a place past that end (the file was emptied
// since) counts as its start; a line without a place has none's.
Place Lowest(const std::vector<Line*>& lines, const Place& end, const Place& none) {
    Place place = end;
    for (const Line* line : lines) {
        const Place& own = line->place.offset == kNoPlace.offset ? none : line->place;
        if (own.offset != kNoPlace.offset && own.offset > end.offset)
            place = {0, CheckOf("")};
        else if (own.offset < place.offset)
            place = own;
    }
    return place;
}

// This machine's file as the lines see it: whether it takes records, whether a job of it is under
// way, and the last line whose record went in.
struct JournalView {
    bool taking = false;
    bool busy = false;
    uint64_t landed = 0;
};

JournalView ViewJournal() {
    std::lock_guard lock(TheJournal().mutex);
    const Journal& journal = TheJournal();
    return {journal.open && !journal.failing, journal.posted || journal.running, journal.landed};
}

// Whether a line waits for this machine's file: while it takes no records, a line whose record it
// holds. Written now, its count could not follow, and a collector emptying its file would leave
// the next start to write it again.
bool WaitsForJournal(const JournalView& journal, const Line& line) {
    return !journal.taking && (line.restored > 0 || line.order <= journal.landed);
}

// The file's lines that need not wait go past those waiting: from now on they go in first, and
// so this machine's file keeps them once it takes records again, then those waiting that a place
// named (its places name the first lines), then the others. A line the same as one waiting waits
// too: in its file, it could not be told from the one waiting, which a start would then take as
// written. Returns how many go.
size_t PassWaiting(File& file, const JournalView& journal) {
    std::set<std::string> waiting;
    for (const Line& line : file.lines)
        if (WaitsForJournal(journal, line)) waiting.insert(line.bytes);
    const auto rank = [&](const Line& line) {
        return !waiting.count(line.bytes) ? 0 : line.placed ? 1 : 2;
    };
    std::stable_sort(file.lines.begin(), file.lines.end(),
                     [&](const Line& a, const Line& b) { return rank(a) < rank(b); });
    return static_cast<size_t>(std::count_if(file.lines.begin(), file.lines.end(),
                                             [&](const Line& line) { return rank(line) == 0; }));
}

// How many of the file's lines lost past the limit have their count in this machine's file.
uint64_t LostKept(const Store& store, const File& file) {
    return static_cast<uint64_t>(
        std::count_if(file.lostOps.begin(), file.lostOps.end(),
                      [&store](uint64_t op) { return op != 0 && op <= store.journaled; }));
}

// A loss this machine's file holds, told once op (its rewrite without it, 0 when none could be
// asked) is in: until then each start finds it there again.
void TellOnceKept(Store& store, uint64_t op, const std::string& text) {
    if (op > store.journaled)
        store.untold.emplace_back(op, text);
    else if (op > 0)
        GeneralFunctions::TellProblem(text);
}

// Lets go of a file's lines, told with their count and why. Those this machine's file holds stay
// while it takes no records: letting them go could not be kept there, and each start would lose
// them again; otherwise they are told lost once it holds their loss.
void LetGo(Store& store, const std::string& fileName, const std::string& why) {
    const auto at = store.files.find(fileName);
    if (at == store.files.end()) return;
    File& file = at->second;
    const JournalView journal = ViewJournal();
    uint64_t count = file.lost, held = LostKept(store, file);
    std::deque<Line> kept;
    for (Line& line : file.lines) {
        if (WaitsForJournal(journal, line)) {
            kept.push_back(std::move(line));
            continue;
        }
        store.records -= RecordSize(fileName, line.bytes);
        file.bytes -= line.bytes.size();
        ++count;
        if (line.restored > 0 || line.order <= store.kept) ++held;
    }
    file.lines = std::move(kept);
    file.lost = 0;
    file.lostOps.clear();
    if (file.lines.empty()) {
        for (const Batch& batch : file.batches)
            for (const Line& line : batch.lines)
                store.records -= RecordSize(fileName, line.bytes);
        store.files.erase(at);
    }
    const std::string lost = " lines for " + fileName + " lost: " + why;
    if (count > held) GeneralFunctions::TellProblem(std::to_string(count - held) + lost);
    const uint64_t op = Rewrite(store, true);
    if (held > 0) TellOnceKept(store, op, std::to_string(held) + lost);
}

// The writer's answer, on the event loop: the lines it had are written, wait for their place,
// or the file refused them (error) and they stay first.
void Written(uint64_t run, const std::string& fileName,
             const std::shared_ptr<const WriteResult>& answer) {
    if (!Taken(run)) return;
    const WriteResult& result = *answer;
    Store& store = Kept();
    const auto at = store.files.find(fileName);
    if (at == store.files.end()) return;
    File& file = at->second;
    const size_t sent = std::exchange(file.writing, 0);
    file.sending.reset();
    if (result.doubtful > 0)
        GeneralFunctions::TellProblem(
            std::to_string(result.doubtful) + " lines for " + fileName +
            " that were being written when the program stopped are written again, and may be "
            "there twice: the file no longer shows whether it took them (emptied since)");
    if (result.placing) {
        // Their place goes to this machine's disk first: the lowest of theirs and its end now. A
        // place names the lines from the first not counted written on, so the lines written and
        // not yet counted are named first, with the lowest of theirs (one without has the file's
        // last place), and keep it.
        std::vector<Line*> written, sending;
        for (Batch& batch : file.batches)
            for (Line& line : batch.lines)
                written.push_back(&line);
        for (size_t i = 0; i < sent; ++i)
            sending.push_back(&file.lines[i]);
        const Place before = Lowest(written, result.place, LastPlace(store, fileName));
        const Place place = Lowest(sending, result.place, kNoPlace);
        if (!written.empty()) AddRecords(MarkRecord(fileName, before, written.size()));
        const uint64_t op = AddRecords(MarkRecord(fileName, place, written.size() + sent));
        for (Line* line : written) {
            line->place = before;
            line->placed = true;
        }
        for (Line* line : sending) {
            line->place = place;
            line->placeOp = op;
            line->placed = true;
        }
        store.places[fileName] = place;
        return SendAll(store);
    }
    if (!result.ok) {
        if (!std::exchange(file.refusing, true))
            GeneralFunctions::TellProblem("Cannot write to " + fileName + " (" +
                                          Cause(result.error) +
                                          "): its lines are kept and written when it takes "
                                          "them again");
        if (file.retired) return LetGo(store, fileName, "the settings no longer name its folder");
        StartRetries(store);
        return SendAll(store); // the lines it held back
    }
    if (result.doubting) return SendAll(store);
    Batch batch{{}, answer};
    for (size_t i = 0; i < sent; ++i) {
        file.bytes -= file.lines.front().bytes.size();
        batch.lines.push_back(std::move(file.lines.front()));
        file.lines.pop_front();
    }
    file.batches.push_back(std::move(batch));
    if (file.refusing) file.written += sent;
    const bool done = file.lines.empty(), told = done && file.lost > 0;
    const std::string lost = " lines for " + fileName + OverLimit();
    // A count this machine's file holds is told once the rewrite without it is in.
    const uint64_t countKept = LostKept(store, file), countNot = file.lost - countKept;
    if (told && countNot > 0) GeneralFunctions::TellProblem(std::to_string(countNot) + lost);
    if (done && file.refusing)
        GeneralFunctions::TellProblem(fileName + " takes lines again: " +
                                      std::to_string(file.written) + " kept lines written");
    if (done) {
        file.refusing = false;
        file.written = 0;
        file.lost = 0; // told: not told again
        file.lostOps.clear();
    }
    const uint64_t op = Settle(store, fileName, told);
    if (told && countKept > 0) TellOnceKept(store, op, std::to_string(countKept) + lost);
    SendAll(store);
}

// Asks the count of each of the file's batches, in order, that its file has on disk; a file with
// no line left leaves the store. This machine's file is rewritten once none is left, or when
// asked: returns the op of that rewrite, 0 when none.
uint64_t Settle(Store& store, const std::string& fileName, bool rewrite) {
    const auto at = store.files.find(fileName);
    if (at == store.files.end()) return 0;
    File& file = at->second;
    while (!file.batches.empty() && file.batches.front().result->synced) {
        const Batch& batch = file.batches.front();
        for (const Line& line : batch.lines)
            store.records -= RecordSize(fileName, line.bytes);
        AddRecords(WrittenRecord(fileName, batch.lines.size(), batch.result->place));
        if (batch.result->place.check != 0) store.places[fileName] = batch.result->place;
        file.batches.pop_front();
    }
    if (file.lines.empty() && file.batches.empty()) store.files.erase(at);
    return Rewrite(store, store.files.empty() || rewrite);
}

// The order of the oldest line of another file that is neither written nor on this machine's
// disk: the file's lines from it on wait, so that lines go into the files in the order they were
// made (a done line after the reconciliation line before it) or the line before is kept where a
// power cut leaves it. Without such a disk no file holds another back: a done line waiting behind
// a hung line would be lost with it, and its break aired again.
uint64_t Before(const std::string& fileName) {
    const Store& store = Kept();
    if (!Journaling()) return UINT64_MAX;
    uint64_t limit = UINT64_MAX;
    for (const auto& [other, file] : store.files)
        for (const Line& line : file.lines)
            if (other != fileName && line.order > store.synced) limit = std::min(limit, line.order);
    return limit;
}

// The file's end after its last write whose lines are not yet counted (its check known), else its
// last place: a line sent after those goes in there or later, not before them.
Place EndWritten(const Store& store, const std::string& fileName, const File& file) {
    for (auto batch = file.batches.rbegin(); batch != file.batches.rend(); ++batch)
        if (batch->result->place.check != 0) return batch->result->place;
    return LastPlace(store, fileName);
}

// Hands the file's lines to its writer, unless it has some already or their place is on its
// way to this machine's disk.
void Send(const std::string& fileName, File& file) {
    Store& store = Kept();
    if (file.writing > 0 || file.lines.empty() || store.ended) return;
    const uint64_t limit = Before(fileName);
    const JournalView journal = ViewJournal();
    const bool placing = journal.taking;
    // While this machine's file takes no records, none goes while a job of it is under way: the
    // records it puts in were asked before, as the lines were then.
    if (!placing && journal.busy) return;
    const size_t going = placing ? file.lines.size() : PassWaiting(file, journal);
    std::vector<Sent> batch;
    for (const Line& line : file.lines) {
        if (line.order > limit || batch.size() == going) break;
        if (placing && line.placeOp > store.journaled) return;
        const bool placed = line.placed && line.placeOp <= store.journaled;
        batch.push_back({line.bytes, line.number, placed ? line.place : kNoPlace, line.restored});
    }
    if (batch.empty()) return;
    Restored restored;
    Numbers& numbers = store.numbers[fileName];
    if (!numbers.found->looked)
        for (const Line& line : file.lines)
            if (line.restored > 0) restored.push_back({line.bytes, line.place, line.placedBefore});
    // Without their place kept, they may go in from the file's end after its last write on.
    const Place end = EndWritten(store, fileName, file);
    for (size_t i = 0; !placing && i < batch.size(); ++i) {
        Line& line = file.lines[i];
        if (line.place.offset == kNoPlace.offset) line.place = end;
        line.placed = true;
    }
    file.writing = batch.size();
    store.unsynced[fileName]; // its syncs are waited for at the end
    auto result = std::make_shared<WriteResult>();
    file.sending = result;
    // What this machine's file takes next is all it holds then, these lines as lines that may be
    // in their file: no record asked before, which could name them otherwise, goes in after them.
    if (!placing) store.imageDue = true;
    const uint64_t last = batch.back().number, run = store.run;
    TheDisk().Post(
        Platform::AppendLane(fileName), "Writing lines to " + fileName,
        [fileName, batch = std::move(batch), restored = std::move(restored), placing, result, last,
         run, written = numbers.written, found = numbers.found] {
            WriteBatch(fileName, batch, restored, placing, *found, run, result);
            if (result->ok && !result->doubting) written->store(last);
        },
        [run, fileName, result] { Written(run, fileName, result); });
}

// Keeps line behind the file's lines, or counts it lost past the limit (told at the first).
// A file with no line waiting takes its line whatever it is.
void Keep(Store& store, const std::string& fileName, std::string line, const Place& place,
          bool restored, bool placed = false) {
    File& file = store.files[fileName];
    if (!file.lines.empty() && file.bytes + line.size() > TheDisk().Limit()) {
        if (file.lost++ == 0) GeneralFunctions::TellProblem("Lines for " + fileName + OverLimit());
        file.lostOps.push_back(AddRecords(LostRecord(fileName, 0, 1)));
        return;
    }
    Numbers& numbers = store.numbers[fileName];
    std::string record = restored ? "" : AddedRecord(fileName, line.substr(0, line.size() - 2));
    file.bytes += line.size();
    store.records += RecordSize(fileName, line);
    const uint64_t order = store.nextOrder++;
    file.lines.push_back({order, numbers.next++, std::move(line), place, 0,
                          restored ? ++numbers.restored : 0, placed, placed});
    if (!record.empty()) AddRecords(std::move(record), order);
}

// Sends every file's lines that may go; a refusing file's only when refusingToo (its retry). A
// file may be gone once sent, and others with it where the writer runs here.
void SendAll(Store& store, bool refusingToo) {
    std::vector<std::string> names;
    for (const auto& [fileName, file] : store.files)
        names.push_back(fileName);
    for (const std::string& fileName : names) {
        const auto at = store.files.find(fileName);
        if (at != store.files.end() && (refusingToo || !at->second.refusing))
            Send(fileName, at->second);
    }
    AskDueImage(store);
}

// The rewrite of this machine's file that lines sent while it takes no records are due, once for
// all sent together.
void AskDueImage(Store& store) {
    if (std::exchange(store.imageDue, false)) Rewrite(store, true);
}

// Whether a file's writer or sync still has work.
bool Busy(const std::string& fileName) {
    return TheDisk().Pending(Platform::AppendLane(fileName)) +
               TheDisk().Pending(Platform::SyncLane(fileName)) >
           0;
}

void AppendKept(const std::string& fileName, const std::string& line) {
    Store& store = Kept();
    Keep(store, fileName, line + "\r\n", kNoPlace, false);
    // Without an event loop it is written, and may be gone, here.
    if (const auto at = store.files.find(fileName); at != store.files.end())
        Send(fileName, at->second);
    AskDueImage(store);
}

// Lets go of this machine's file (its lock too) once its last job ends, waiting a little for
// the records asked for.
void CloseJournal() {
    Journal& journal = TheJournal();
    Disk& disk = TheDisk();
    const auto until = disk.Now() + kJournalEndWait;
    while (!journal.path.empty() && disk.Pending(journal.Lane()) > 0 && disk.Now() < until)
        disk.Pause();
    std::lock_guard lock(journal.mutex);
    journal.open.reset();
    journal.readOnly.reset();
    journal.path.clear();
    journal.ops.clear();
    journal.opBytes = 0;
    journal.posted = journal.failing = journal.unsynced = journal.cut = journal.running = false;
    journal.size = journal.landed = 0;
}

// What a start read in this machine's file is told: damage, lines queued again.
void TellRead(const std::string& path, const KeptRead& read, bool writable) {
    if (read.damaged == 1)
        GeneralFunctions::TellProblem("A damaged record of " + path + " at line " +
                                      std::to_string(read.firstDamaged) +
                                      " is left out: the others are read");
    if (read.damaged > 1)
        GeneralFunctions::TellProblem(std::to_string(read.damaged) + " damaged records of " + path +
                                      " are left out, the first at line " +
                                      std::to_string(read.firstDamaged) + ": the others are read");
    std::map<std::string, size_t> counts;
    for (const KeptLine& line : read.lines)
        ++counts[line.fileName];
    for (const auto& [fileName, count] : counts)
        GeneralFunctions::TellProblem(std::to_string(count) + " lines for " + fileName +
                                      " held when the program stopped " +
                                      (writable ? "are written where it does not hold them"
                                                : "wait in " + path + " until it can be written"));
}

// Why a start stops when another copy holds path.
std::string HeldElsewhere(const std::string& path, long holder) {
    return path + " is held by another copy of the program" +
           (holder > 0 ? " (process " + std::to_string(holder) + ")" : std::string()) +
           ": this station runs there";
}

// Opens this machine's file and reads it: the lines it holds are queued again, the file held
// from now on (taking records where it can be written). Returns why the start stops.
std::string OpenJournal(Store& store, const std::string& path) {
    Disk& disk = TheDisk();
    const Disk::Opened opened = disk.OpenKept(path);
    if (opened.fd < 0 && opened.error == EWOULDBLOCK) return HeldElsewhere(path, opened.holder);
    if (opened.fd < 0) {
        GeneralFunctions::TellProblem("Cannot keep lines in " + path + " (" +
                                      GeneralFunctions::CauseText(opened.error) +
                                      "): lines not yet written are lost if the program is killed");
        return "";
    }
    const int fd = opened.fd;
    KeptRead read =
        ReadKeptFile([&disk, fd](char* into, size_t size,
                                 uint64_t offset) { return disk.ReadAt(fd, into, size, offset); },
                     disk.Limit());
    if (read.error != 0) {
        disk.Close(fd);
        GeneralFunctions::TellProblem(
            "Cannot read " + path + " (" + GeneralFunctions::CauseText(read.error) +
            "): the lines it holds stay there, and this run keeps none on this machine");
        return "";
    }
    {
        std::lock_guard lock(TheJournal().mutex);
        (opened.writable ? TheJournal().open : TheJournal().readOnly) =
            std::make_shared<Journal::Open>(disk, fd);
        TheJournal().path = path;
        TheJournal().cut = read.cut;
    }
    if (opened.holderEnded)
        GeneralFunctions::TellProblem(
            "The copy of the program in process " + std::to_string(opened.holder) +
            " has ended but still waits on a file: " + path +
            " is taken from it, and a line it was writing goes in only where its file does not "
            "hold it once that write has ended");
    if (!opened.writable)
        GeneralFunctions::TellProblem(
            "Cannot keep lines in " + path + " (" + GeneralFunctions::CauseText(opened.error) +
            "): the lines it holds wait there for a start that can write it (the record of breaks "
            "done counts them), later lines go to their files without their places kept, and "
            "those not yet written are lost if the program is killed");
    TellRead(path, read, opened.writable);
    for (const auto& [fileName, place] : read.places)
        store.places[fileName] = place;
    for (const KeptLine& line : read.lines)
        Keep(store, line.fileName, line.line + "\r\n", line.place, true, line.placed);
    const uint64_t op = Rewrite(store, true); // without the lines lost
    for (const LostLines& lost : read.lost)
        TellOnceKept(store, op,
                     std::to_string(lost.lines) + " lines for " + lost.fileName + OverLimit());
    SendAll(store);
    return "";
}

// The lines of fileName with its writer or waiting, for a read in order with them: those not
// yet written, from the first not held where it was read at the start.
struct Waiting {
    std::vector<Sent> lines;
    Restored restored;
};

Waiting WaitingOf(const std::string& fileName) {
    Waiting waiting;
    const auto at = Kept().files.find(fileName);
    if (at == Kept().files.end()) return waiting;
    const File& file = at->second;
    for (size_t i = 0; i < file.lines.size(); ++i) {
        const Line& line = file.lines[i];
        const bool inFlight = i < file.writing;
        waiting.lines.push_back({line.bytes, line.number, line.place, line.restored, inFlight});
        if (line.restored > 0)
            waiting.restored.push_back({line.bytes, line.place, line.placedBefore});
    }
    return waiting;
}

} // namespace

void Append(const std::string& fileName, const std::string& line) {
    try {
        AppendKept(fileName, line);
    } catch (const std::exception&) {
        // Out of memory: the line is lost, the program runs on.
    }
}

std::shared_future<FileText> Read(const std::string& fileName, TextReader done) {
    auto answer = std::make_shared<std::promise<FileText>>();
    std::shared_future<FileText> future = answer->get_future().share();
    try {
        Store& store = Kept();
        Numbers& numbers = store.numbers[fileName];
        TheDisk().Post(
            Platform::AppendLane(fileName), "Reading " + fileName,
            [fileName, answer, waiting = WaitingOf(fileName), written = numbers.written,
             found = numbers.found] {
                FileText read;
                try {
                    Disk& disk = TheDisk();
                    const std::string path = disk.Resolve(fileName);
                    const int fd = disk.OpenToRead(path);
                    read.error = fd < 0 && errno != ENOENT ? errno : 0;
                    std::string chunk(1 << 16, '\0');
                    for (long got = 1; fd >= 0 && got > 0;) {
                        got = disk.ReadAt(fd, chunk.data(), chunk.size(), read.text.size());
                        if (got < 0) read.error = errno != 0 ? errno : EIO;
                        if (got > 0) read.text.append(chunk, 0, static_cast<size_t>(got));
                    }
                    if (fd >= 0) disk.Close(fd);
                    const uint64_t in = written->load();
                    std::vector<Sent> unwritten;
                    // Those with the writer then are in once its write went well.
                    for (const Sent& line : waiting.lines)
                        if (!line.inFlight || line.number > in) unwritten.push_back(line);
                    std::string more;
                    Found looked;
                    looked.looked = found->looked.load();
                    looked.held = found->held;
                    looked.cut = found->cut;
                    if (!Unheld(disk, path, unwritten, waiting.restored, looked, more) &&
                        read.error == 0)
                        read.error = errno;
                    // A cut last line held is ended; after one not held, the lines not yet in
                    // start lines of their own.
                    if (!read.text.empty() && read.text.back() != '\n' &&
                        (!more.empty() || looked.cut))
                        read.text += read.text.back() == '\r' ? "\n" : "\r\n";
                    read.text += more;
                } catch (const std::exception&) {
                    read = {ENOMEM, {}};
                }
                answer->set_value(std::move(read));
            },
            [future, done = std::move(done)] {
                if (done) done(future.get());
            });
    } catch (const std::exception&) {
        answer->set_value({ENOMEM, {}});
    }
    return future;
}

std::string Waiting(const std::string& fileName) {
    std::string text;
    try {
        const auto at = Kept().files.find(fileName);
        if (at != Kept().files.end())
            for (const Line& line : at->second.lines)
                text += line.bytes;
    } catch (const std::exception&) {
        text.clear();
    }
    return text;
}

std::string KeepOnThisMachine(const std::string& path) {
    CloseJournal();
    if (path.empty()) return "";
    try {
        return OpenJournal(Kept(), path);
    } catch (const std::exception&) {
        return ""; // out of memory: what was not queued again stays in the file
    }
}

void LetGoUnless(const std::function<bool(const std::string& fileName)>& keep) {
    try {
        Store& store = Kept();
        std::vector<std::string> retired;
        for (auto& [fileName, file] : store.files) {
            if (keep(fileName)) continue;
            file.retired = true;
            if (file.refusing && file.writing == 0) retired.push_back(fileName);
        }
        for (const std::string& fileName : retired)
            LetGo(store, fileName, "the settings no longer name its folder");
    } catch (const std::exception&) {
        // Out of memory: the lines stay kept.
    }
}

size_t Count() {
    size_t count = 0;
    for (const auto& [fileName, file] : Kept().files)
        count += file.lines.size();
    return count;
}

void RetryNow() {
    try {
        Store& store = Kept();
        SendAll(store, true);
        RetryJournal();
        if (store.files.empty() && store.retries && Journaling(true)) store.retries->stop();
    } catch (const std::exception&) {
        // Out of memory: the next retry tries again.
    }
}

void WriteBeforeEnd() {
    Disk& disk = TheDisk();
    const auto until = disk.Now() + std::chrono::milliseconds(kEndWaitMs);
    RetryNow();
    auto busy = [] {
        for (const auto& [fileName, file] : Kept().files)
            if (!file.lines.empty() || Busy(fileName)) return true;
        for (const auto& [fileName, episode] : Kept().unsynced)
            if (Busy(fileName)) return true;
        return false;
    };
    while (busy() && disk.Now() < until) {
        disk.Pause();
        SendAll(Kept(), true); // a refusal answered: one more try within the wait
    }
    try {
        const std::string lane = TheJournal().Lane();
        while (disk.Pending(lane) > 0 && disk.Now() < until + kJournalEndWait)
            disk.Pause();
        // The answers taken now start no writer: it would run as the program ends.
        Kept().ended = true;
        disk.Pause();
        Kept().ended = false;
        for (const auto& [fileName, file] : Kept().files) {
            // Lines whose records are in this machine's file (those read from it too) come first;
            // of the others, those inside a write that has not ended may still go in.
            size_t kept = 0, writing = 0;
            const bool begun = file.sending && file.sending->begun;
            for (size_t i = 0; i < file.lines.size(); ++i) {
                const Line& line = file.lines[i];
                if (line.order <= Kept().kept || line.restored > 0)
                    ++kept;
                else if (begun && i < file.writing)
                    ++writing;
            }
            if (kept > 0)
                GeneralFunctions::TellProblem(
                    std::to_string(kept) + " lines for " + fileName +
                    " not yet written: kept on this machine and written at the next start");
            if (writing > 0)
                GeneralFunctions::TellProblem(
                    std::to_string(writing) + " lines for " + fileName +
                    " were being written as the program ended, in a write that has not ended: "
                    "they are in it if that write ends well, else lost");
            if (kept + writing < file.lines.size())
                GeneralFunctions::TellProblem(std::to_string(file.lines.size() - kept - writing) +
                                              " kept lines for " + fileName +
                                              " lost: the program ended before it took them");
            // Lines lost past the limit are told by the next start where this machine's file
            // keeps their count.
            if (const uint64_t unkept = file.lost - LostKept(Kept(), file); unkept > 0)
                GeneralFunctions::TellProblem(std::to_string(unkept) + " lines for " + fileName +
                                              OverLimit());
        }
    } catch (const std::exception&) {
        // Out of memory for the text: nothing more can be said.
    }
}

void EndOfRun() {
    liveRun = kNoRun;
    CloseJournal();
}

void UseDisk(Disk* disk) {
    CloseJournal();
    Store& store = Kept();
    if (store.retries) store.retries->stop();
    const uint64_t run = store.run + 1;
    const QPointer<QTimer> retries = store.retries;
    store = Store{};
    store.run = run;
    store.retries = retries;
    liveRun = run;
    current = disk;
}

} // namespace KeptLines
