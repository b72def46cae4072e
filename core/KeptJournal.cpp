// This machine's file of the lines not yet written: the one owner of its records.
#include "core/GeneralFunctions.h"
#include "core/KeptStore.h"

#include <algorithm>
#include <cerrno>
#include <deque>
#include <iterator>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace KeptLines::Inner {
namespace {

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

// The kept files of earlier places whose lines this machine's file holds on disk now are removed,
// each on a lane of its own (it may be on a share); one that cannot be is told, and this file
// keeps its record, so no start reads its lines again while it stays as it is.
void LetGoOfEarlier(Store& store) {
    std::vector<Store::Retiring> going;
    std::erase_if(store.retiring, [&](const Store::Retiring& earlier) {
        if (earlier.op > store.journaled) return false;
        going.push_back(earlier);
        return true;
    });
    const uint64_t run = store.run;
    for (const Store::Retiring& earlier : going) {
        auto error = std::make_shared<int>(0);
        TheDisk().Post(
            "kept " + earlier.path, "Removing " + earlier.path,
            [earlier, error] { *error = TheDisk().RemoveEarlier(earlier.fd, earlier.path); },
            [run, path = earlier.path, error] {
                if (!Taken(run)) return;
                if (*error != 0)
                    return GeneralFunctions::TellProblem(
                        "Cannot remove " + path + " (" + GeneralFunctions::CauseText(*error) +
                        "): the lines an earlier run kept there are kept in " + TheJournal().path +
                        " now, and are not read there again");
                std::erase_if(Kept().taken,
                              [&path](const TakenFile& taken) { return taken.path == path; });
            });
    }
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
    if (result.error == 0) LetGoOfEarlier(store);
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

std::string Image(Store& store);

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
    return !store.taken.empty() ||
           std::any_of(store.files.begin(), store.files.end(), [](const auto& file) {
               return !file.second.lines.empty() || !file.second.batches.empty() ||
                      file.second.lost > 0;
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

// A file's lines not with its writer ordered as their places are (those that may be in it), then
// the others as they are: a place names lines from the first on, and so a line after one of a
// lower place would take that place, and with it an identical line written before it for its
// own. The lines' counts follow that order from now on (PassWaiting reorders them again only
// while this machine's file takes no records).
void OrderByPlace(File& file) {
    const auto key = [](const Line& line) { return line.placed ? line.place.offset : UINT64_MAX; };
    std::stable_sort(file.lines.begin() + static_cast<std::ptrdiff_t>(file.writing),
                     file.lines.end(),
                     [&key](const Line& a, const Line& b) { return key(a) < key(b); });
}

// What this machine's file holds, written whole: each line kept (those written and not yet on
// disk first) with its place, each file's last place, the lines lost whose count is not yet told.
std::string Image(Store& store) {
    for (auto& [fileName, file] : store.files)
        OrderByPlace(file);
    std::vector<std::pair<std::string, std::vector<const Line*>>> files;
    std::string records;
    for (const auto& [fileName, file] : store.files) {
        std::vector<const Line*> lines = InRecordOrder(file);
        // Written, or with the writer: they may be in their file.
        const size_t going = lines.size() - file.lines.size() + file.writing;
        // Places name the lines from the first on: each that may be in its file already, with
        // its place or, written without one, the file's last (before those written), or with the
        // writer without one yet, the file's end after those written.
        const Place counted = LastPlace(store, fileName), ended = EndWritten(store, fileName, file);
        const size_t written = lines.size() - file.lines.size();
        std::vector<Place> places;
        for (size_t i = 0; i < lines.size() && (i < going || lines[i]->placed); ++i)
            places.push_back(lines[i]->place.offset != kNoPlace.offset ? lines[i]->place
                             : i < written                             ? counted
                                                                       : ended);
        for (size_t i = 0; i < places.size(); ++i)
            if (i + 1 == places.size() || places[i + 1].offset != places[i].offset ||
                places[i + 1].check != places[i].check)
                records += MarkRecord(fileName, places[i], i + 1);
        if (file.lost > 0) records += LostRecord(fileName, 0, file.lost);
        files.emplace_back(fileName, std::move(lines));
    }
    // A line no place names goes in after every line written, counted or not.
    for (const auto& [fileName, place] : store.places) {
        const auto at = store.files.find(fileName);
        records += WrittenRecord(
            fileName, 0, at == store.files.end() ? place : EndWritten(store, fileName, at->second));
    }
    for (const TakenFile& taken : store.taken)
        records += TakenRecord(taken);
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

} // namespace

// Whether this machine's file takes its records (and holds every one asked when all).
bool Journaling(bool all) {
    std::lock_guard lock(TheJournal().mutex);
    const Journal& journal = TheJournal();
    return journal.open && !journal.failing && (!all || journal.ops.empty());
}

JournalView ViewJournal() {
    std::lock_guard lock(TheJournal().mutex);
    const Journal& journal = TheJournal();
    return {journal.open && !journal.failing, journal.posted || journal.running, journal.landed};
}

Place LastPlace(const Store& store, const std::string& fileName) {
    const auto last = store.places.find(fileName);
    return last != store.places.end() ? last->second : Place{0, CheckOf("")};
}

uint64_t AddRecords(std::string records, uint64_t order) {
    return Ask(false, std::move(records), order);
}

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

void Took(Store& store, const TakenFile& taken) {
    std::erase_if(store.taken, [&taken](const TakenFile& file) { return file.path == taken.path; });
    store.taken.push_back(taken);
}

void HoldJournal(Disk& disk, int fd, bool writable, const std::string& path, bool cut) {
    std::lock_guard lock(TheJournal().mutex);
    (writable ? TheJournal().open : TheJournal().readOnly) =
        std::make_shared<Journal::Open>(disk, fd);
    TheJournal().path = path;
    TheJournal().cut = cut;
}

void CloseJournal() {
    Journal& journal = TheJournal();
    Disk& disk = TheDisk();
    const auto until = disk.Now() + kJournalEndWait;
    while (!journal.path.empty() && disk.Pending(journal.Lane()) > 0 && disk.Now() < until)
        disk.Pause();
    for (const Store::Retiring& earlier : std::exchange(Kept().retiring, {}))
        disk.Close(earlier.fd);
    std::lock_guard lock(journal.mutex);
    journal.open.reset();
    journal.readOnly.reset();
    journal.path.clear();
    journal.ops.clear();
    journal.opBytes = 0;
    journal.posted = journal.failing = journal.unsynced = journal.cut = journal.running = false;
    journal.size = journal.landed = 0;
}

std::string JournalLane() {
    return TheJournal().Lane();
}

} // namespace KeptLines::Inner
