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
    uint64_t order;         // of every file's lines, as kept
    uint64_t number;        // of the file's lines, from 1
    std::string bytes;      // with its CR LF
    Place place = kNoPlace; // the lowest place asked for it: its file may hold it from there
    uint64_t placeOp = 0;   // the op of this machine's file that holds that place
    uint64_t restored = 0;  // read at the start: its rank among the file's lines so read
};

struct File {
    std::deque<Line> lines;
    size_t bytes = 0;      // of its lines
    size_t writing = 0;    // the first `writing` lines are with its writer
    bool refusing = false; // a write failed, and none worked since
    bool retired = false;  // the settings no longer name it
    size_t written = 0;    // lines written since it refused
    uint64_t lost = 0;     // lines lost past the limit, their count not yet told
    uint64_t lostOp = 0;   // the op of this machine's file that keeps that count
};

// What a file's writer found of its lines read at the start: how many of them, from the first,
// the file holds already. Known to its lane alone.
struct Found {
    std::atomic<bool> looked{false};
    std::vector<bool> held; // by rank
    bool cut = false;       // a held one is the file's last line, its line end cut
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
    bool cut = false; // the file ends in a record cut short
    uint64_t asked = 0, size = 0;

    std::string Lane() const { return "kept " + path; }
};

Journal& TheJournal() {
    static Journal* journal = new Journal; // never destroyed, as the store
    return *journal;
}

void SendAll(Store& store, bool refusingToo = false);
void StartRetries(Store& store);
void Rewrite(Store& store, bool now, bool post = true);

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
            "): lines go to their files without their places kept, and lines not yet written "
            "are lost if the program is killed");
    if (result.error == 0 && result.wrote && episode.Worked())
        GeneralFunctions::TellProblem("Lines are kept in " + path + " again");
    store.kept = std::max(store.kept, result.kept);
    if (result.synced) store.synced = std::max(store.synced, store.kept);
    store.journaled = std::max(store.journaled, result.finished);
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
        open = journal.open;
        path = journal.path;
        cut = journal.cut;
        unsynced = journal.unsynced;
        size = journal.size;
    }
    int error = open ? 0 : EBADF;
    if (error == 0 && !ops.empty()) {
        const auto [writing, records] = Coalesced(ops, cut);
        if (writing == Writing::Replace) {
            const int fd = open->disk.ReplaceKept(open->fd, path, records);
            error = fd < 0 ? (errno != 0 ? errno : EIO) : 0;
            if (fd >= 0) open->fd = fd;
        } else {
            error = open->disk.AddKept(open->fd, records, writing == Writing::Empty);
        }
        if (error == 0) {
            size = writing == Writing::Add ? size + records.size() : records.size();
            cut = false;
            unsynced = true;
            for (const Journal::Op& op : ops)
                result.kept = std::max(result.kept, op.order);
            result.finished = ops.back().number;
            result.wrote = !records.empty();
            ops.clear();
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

// Whether lines, or counts of lines lost, are kept.
bool Holding(const Store& store) {
    return std::any_of(store.files.begin(), store.files.end(), [](const auto& file) {
        return !file.second.lines.empty() || file.second.lost > 0;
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

// What this machine's file holds, written whole: each line kept with its place, each file's last
// place, the lines lost whose count is not yet told.
std::string Image(const Store& store) {
    std::vector<std::pair<uint64_t, std::string>> added;
    std::string records;
    for (const auto& [fileName, file] : store.files) {
        for (const Line& line : file.lines)
            added.emplace_back(line.order,
                               AddedRecord(fileName, line.bytes.substr(0, line.bytes.size() - 2)));
        // Places are asked from the first line on: the lines that have one come first.
        const auto& lines = file.lines;
        for (size_t i = 0; i < lines.size() && lines[i].place.offset != kNoPlace.offset; ++i)
            if (i + 1 == lines.size() || lines[i + 1].place.offset != lines[i].place.offset)
                records += MarkRecord(fileName, file.lines[i].place, i + 1);
        if (file.lost > 0) records += LostRecord(fileName, 0, file.lost);
    }
    for (const auto& [fileName, place] : store.places)
        records += WrittenRecord(fileName, 0, place);
    std::sort(added.begin(), added.end());
    std::string lines;
    for (const auto& [order, record] : added)
        lines += record;
    return lines + records;
}

// This machine's file rewritten to what it holds: now, or once it is well past that.
void Rewrite(Store& store, bool now, bool post) {
    const bool empty = !Holding(store);
    uint64_t size;
    {
        const Journal& journal = TheJournal();
        std::lock_guard lock(TheJournal().mutex);
        if (!journal.open && empty) store.places.clear();
        if (!journal.open) return;
        const bool imaging = std::any_of(journal.ops.begin(), journal.ops.end(),
                                         [](const Journal::Op& op) { return op.image; });
        if (imaging && !now) return;
        size = journal.size + journal.opBytes;
    }
    if (!now && size <= 2 * store.records + kRewriteSlack) return;
    Ask(true, Image(store), store.nextOrder - 1, post);
    if (empty) store.places.clear();
}

// A sync of the file's lines came to error (0: on disk). A failure is told when it starts and
// when it ends: the lines are in the file, and writing them again could put them there twice.
void Synced(uint64_t run, const std::string& fileName, int error) {
    if (!Taken(run)) return;
    auto& episode = Kept().unsynced[fileName];
    if (error != 0 && episode.Failed())
        GeneralFunctions::TellProblem("Cannot put the lines of " + fileName + " on disk (" +
                                      GeneralFunctions::CauseText(error) +
                                      "): a power cut may lose them");
    if (error == 0 && episode.Worked())
        GeneralFunctions::TellProblem("The lines of " + fileName + " go on disk again");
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

// Lines read at the start, each with its CR LF and place.
using Restored = std::vector<std::pair<std::string, Place>>;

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

// Which of lines (read at the start, each with its CR LF and place) the file at path holds: each
// a whole line of it at its place or after, after the one held before it (lines go in in order;
// a collector may have taken some since); the file's last line counts when only its line end
// was cut (the next write ends it). False on a read error (errno); a missing file holds none.
bool Held(Disk& disk, const std::string& path, const Restored& lines, Found& found) {
    found.held.assign(lines.size(), false);
    found.cut = false;
    if (lines.empty()) return true;
    const uint64_t size = disk.SizeOf(path);
    std::vector<uint64_t> places;
    std::map<std::string, std::deque<size_t>> waiting; // by line, in order
    uint64_t from = UINT64_MAX;
    size_t longest = 0;
    for (const auto& [bytes, place] : lines) {
        const bool same = !places.empty() &&
                          place.offset == lines[places.size() - 1].second.offset &&
                          place.check == lines[places.size() - 1].second.check;
        const std::optional<uint64_t> standing =
            same ? std::optional(places.back()) : Standing(disk, path, place, size);
        if (!standing) return false;
        waiting[bytes].push_back(places.size());
        places.push_back(*standing);
        from = std::min(from, *standing);
        longest = std::max(longest, bytes.size());
    }
    size_t last = 0; // after the last held, plus one
    auto take = [&](const std::string& line, uint64_t start) {
        const auto at = waiting.find(line);
        if (at == waiting.end()) return false;
        while (!at->second.empty() && at->second.front() < last)
            at->second.pop_front();
        if (at->second.empty() || places[at->second.front()] > start) return false;
        found.held[at->second.front()] = true;
        last = at->second.front() + 1;
        at->second.pop_front();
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
};

// The writer's answer.
struct WriteResult {
    bool ok = false;
    int error = 0;
    Place place;          // the file's end: before the write when placing, else after it
    bool placing = false; // not written: the lines need their place on this machine's disk first
};

// The bytes of the sent lines not yet in the file: those read at the start are left out where
// the file holds them (looked for once). False, errno telling why, when it cannot be read for
// that.
bool Unheld(Disk& disk, const std::string& path, const std::vector<Sent>& batch,
            const Restored& restored, Found& found, std::string& bytes) {
    if (!found.looked && !restored.empty()) {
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
                WriteResult& result) {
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
    std::string bytes;
    const bool unheld = Unheld(disk, path, batch, restored, found, bytes);
    // A held line whose line end was cut gets it, even alone.
    result.ok =
        unheld && ((bytes.empty() && !found.cut) ||
                   disk.Append(
                       path, bytes, [run, fileName](int error) { Synced(run, fileName, error); },
                       std::chrono::milliseconds(kLockWaitMs)));
    result.error = result.ok ? 0 : errno;
    if (!result.ok) return;
    found.cut = false;
    const uint64_t end = disk.SizeOf(path);
    // An end whose check cannot be read is no place.
    result.place = {end, CheckBefore(disk, path, end).value_or(0)};
    if (result.place.check == 0) result.place = kNoPlace;
}

// Lets go of a file's lines, told with their count and why.
void LetGo(Store& store, const std::string& fileName, const std::string& why) {
    const auto at = store.files.find(fileName);
    if (at == store.files.end()) return;
    const uint64_t count = at->second.lines.size() + at->second.lost;
    for (const Line& line : at->second.lines)
        store.records -= RecordSize(fileName, line.bytes);
    store.files.erase(at);
    GeneralFunctions::TellProblem(std::to_string(count) + " lines for " + fileName +
                                  " lost: " + why);
    Rewrite(store, true);
}

// The writer's answer, on the event loop: the lines it had are written, wait for their place,
// or the file refused them (error) and they stay first.
void Written(uint64_t run, const std::string& fileName, const WriteResult& result) {
    if (!Taken(run)) return;
    Store& store = Kept();
    const auto at = store.files.find(fileName);
    if (at == store.files.end()) return;
    File& file = at->second;
    const size_t sent = std::exchange(file.writing, 0);
    if (result.placing) {
        // Their place goes to this machine's disk first: the lowest of theirs and its end now. A
        // place past its end (it was emptied since) counts as its start.
        Place place = result.place;
        for (size_t i = 0; i < sent; ++i) {
            const Place& own = file.lines[i].place;
            if (own.offset != kNoPlace.offset && own.offset > result.place.offset)
                place = {0, CheckOf("")};
            else if (own.offset < place.offset)
                place = own;
        }
        for (size_t i = 0; i < sent; ++i)
            file.lines[i].place = place;
        const uint64_t op = AddRecords(MarkRecord(fileName, place, sent));
        for (size_t i = 0; i < sent; ++i)
            file.lines[i].placeOp = op;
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
    for (size_t i = 0; i < sent; ++i) {
        file.bytes -= file.lines.front().bytes.size();
        store.records -= RecordSize(fileName, file.lines.front().bytes);
        file.lines.pop_front();
    }
    if (result.place.check != 0) store.places[fileName] = result.place;
    AddRecords(WrittenRecord(fileName, sent, result.place));
    if (file.refusing) file.written += sent;
    const bool done = file.lines.empty(), told = done && file.lost > 0;
    if (told)
        GeneralFunctions::TellProblem(std::to_string(file.lost) + " lines for " + fileName +
                                      OverLimit());
    if (done && file.refusing)
        GeneralFunctions::TellProblem(fileName + " takes lines again: " +
                                      std::to_string(file.written) + " kept lines written");
    if (done) store.files.erase(at);
    // Lines told lost leave it: they are not told again.
    Rewrite(store, store.files.empty() || told);
    SendAll(store);
}

// The order of the oldest line of another file that is neither written nor on this machine's
// disk: the file's lines from it on wait, so that lines go into the files in the order they were
// made (a done line after the reconciliation line before it) or the line before is kept where a
// power cut leaves it. Without such a disk a refusing file holds no other back.
uint64_t Before(const std::string& fileName) {
    const Store& store = Kept();
    const bool journaling = Journaling();
    uint64_t limit = UINT64_MAX;
    for (const auto& [other, file] : store.files) {
        if (other == fileName || (file.refusing && !journaling)) continue;
        const auto unkept =
            std::upper_bound(file.lines.begin(), file.lines.end(), store.synced,
                             [](uint64_t synced, const Line& line) { return synced < line.order; });
        if (unkept != file.lines.end()) limit = std::min(limit, unkept->order);
    }
    return limit;
}

// Hands the file's lines to its writer, unless it has some already or their place is on its
// way to this machine's disk.
void Send(const std::string& fileName, File& file) {
    Store& store = Kept();
    if (file.writing > 0 || file.lines.empty() || store.ended) return;
    const uint64_t limit = Before(fileName);
    const bool placing = Journaling();
    std::vector<Sent> batch;
    for (const Line& line : file.lines) {
        if (line.order > limit) break;
        if (placing && line.placeOp > store.journaled) return;
        const bool placed = line.placeOp <= store.journaled;
        batch.push_back({line.bytes, line.number, placed ? line.place : kNoPlace, line.restored});
    }
    if (batch.empty()) return;
    Restored restored;
    Numbers& numbers = store.numbers[fileName];
    if (!numbers.found->looked)
        for (const Line& line : file.lines)
            if (line.restored > 0) restored.emplace_back(line.bytes, line.place);
    file.writing = batch.size();
    store.unsynced[fileName]; // its syncs are waited for at the end
    auto result = std::make_shared<WriteResult>();
    const uint64_t last = batch.back().number, run = store.run;
    TheDisk().Post(
        Platform::AppendLane(fileName), "Writing lines to " + fileName,
        [fileName, batch = std::move(batch), restored = std::move(restored), placing, result, last,
         run, written = numbers.written, found = numbers.found] {
            WriteBatch(fileName, batch, restored, placing, *found, run, *result);
            if (result->ok) written->store(last);
        },
        [run, fileName, result] { Written(run, fileName, *result); });
}

// Keeps line behind the file's lines, or counts it lost past the limit (told at the first).
// A file with no line waiting takes its line whatever it is.
void Keep(Store& store, const std::string& fileName, std::string line, const Place& place,
          bool restored) {
    File& file = store.files[fileName];
    if (!file.lines.empty() && file.bytes + line.size() > TheDisk().Limit()) {
        if (file.lost++ == 0) GeneralFunctions::TellProblem("Lines for " + fileName + OverLimit());
        file.lostOp = AddRecords(LostRecord(fileName, 0, 1));
        return;
    }
    Numbers& numbers = store.numbers[fileName];
    std::string record = restored ? "" : AddedRecord(fileName, line.substr(0, line.size() - 2));
    file.bytes += line.size();
    store.records += RecordSize(fileName, line);
    const uint64_t order = store.nextOrder++;
    file.lines.push_back(
        {order, numbers.next++, std::move(line), place, 0, restored ? ++numbers.restored : 0});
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
    journal.posted = journal.failing = journal.unsynced = journal.cut = false;
    journal.size = 0;
}

// What a start read in this machine's file is told: damage, lines lost, lines queued again.
void TellRead(const std::string& path, const KeptRead& read) {
    if (read.damaged == 1)
        GeneralFunctions::TellProblem("A damaged record of " + path + " at line " +
                                      std::to_string(read.firstDamaged) +
                                      " is left out: the others are read");
    if (read.damaged > 1)
        GeneralFunctions::TellProblem(std::to_string(read.damaged) + " damaged records of " + path +
                                      " are left out, the first at line " +
                                      std::to_string(read.firstDamaged) + ": the others are read");
    for (const LostLines& lost : read.lost)
        GeneralFunctions::TellProblem(std::to_string(lost.lines) + " lines for " + lost.fileName +
                                      OverLimit());
    std::map<std::string, size_t> counts;
    for (const KeptLine& line : read.lines)
        ++counts[line.fileName];
    for (const auto& [fileName, count] : counts)
        GeneralFunctions::TellProblem(std::to_string(count) + " lines for " + fileName +
                                      " held when the program stopped are written where it "
                                      "does not hold them");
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
    if (!opened.writable)
        GeneralFunctions::TellProblem(
            "Cannot keep lines in " + path + " (" + GeneralFunctions::CauseText(opened.error) +
            "): the lines it holds are read and written where their files do not hold them, "
            "and lines not yet written are lost if the program is killed");
    TellRead(path, read);
    for (const auto& [fileName, place] : read.places)
        store.places[fileName] = place;
    for (const KeptLine& line : read.lines)
        Keep(store, line.fileName, line.line + "\r\n", line.place, true);
    Rewrite(store, true); // without the lines told lost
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
    for (const Line& line : at->second.lines) {
        waiting.lines.push_back({line.bytes, line.number, line.place, line.restored});
        if (line.restored > 0) waiting.restored.emplace_back(line.bytes, line.place);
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
                    for (const Sent& line : waiting.lines)
                        if (line.number > in) unwritten.push_back(line);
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
            // Lines whose records are in this machine's file (those read from it too) come first.
            const auto kept = static_cast<size_t>(
                std::count_if(file.lines.begin(), file.lines.end(), [](const Line& line) {
                    return line.order <= Kept().kept || line.restored > 0;
                }));
            if (kept > 0)
                GeneralFunctions::TellProblem(
                    std::to_string(kept) + " lines for " + fileName +
                    " not yet written: kept on this machine and written at the next start");
            if (kept < file.lines.size())
                GeneralFunctions::TellProblem(std::to_string(file.lines.size() - kept) +
                                              " kept lines for " + fileName +
                                              " lost: the program ended before it took them");
            // Lines lost past the limit are told by the next start where this machine's file
            // keeps their count.
            if (file.lost > 0 && (file.lostOp == 0 || file.lostOp > Kept().journaled))
                GeneralFunctions::TellProblem(std::to_string(file.lost) + " lines for " + fileName +
                                              OverLimit());
        }
    } catch (const std::exception&) {
        // Out of memory for the text: nothing more can be said.
    }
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
    current = disk;
}

} // namespace KeptLines
