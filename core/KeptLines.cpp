#include "core/KeptLines.h"

#include "core/GeneralFunctions.h"
#include "core/KeptStore.h"

#include "platform/AppendFile.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

namespace KeptLines::Inner {
namespace {

// The lowest of the lines' places and the file's end: a place past that end, or at it with other
// bytes before it (the file was emptied since, and filled again), counts as its start; a line
// without a place has none's.
Place Lowest(const std::vector<Line*>& lines, const Place& end, const Place& none) {
    Place place = end;
    for (const Line* line : lines) {
        const Place& own = line->place.offset == kNoPlace.offset ? none : line->place;
        const bool gone = own.offset > end.offset || (own.offset == end.offset && own.check != 0 &&
                                                      end.check != 0 && own.check != end.check);
        if (own.offset != kNoPlace.offset && gone)
            place = {0, CheckOf("")};
        else if (own.offset < place.offset)
            place = own;
    }
    return place;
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

// Whether a line of the file that a place named comes after one of a higher place.
bool PlacesFall(const File& file) {
    uint64_t highest = 0;
    for (const Line& line : file.lines) {
        if (!line.placed) continue;
        if (line.place.offset < highest) return true;
        highest = line.place.offset;
    }
    return false;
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
        // Their places go to this machine's disk first: each the lowest of its own and the file's
        // end now. A place names the lines from the first not counted written on, each keeping the
        // lowest that named it, so the lines written and not yet counted are named first, with the
        // lowest of theirs (one without has the file's last place), then each line sent with its
        // own, in order: a line of a lower place before it (one read at the start) does not lower
        // a line's own, which an identical line written before it would then stand for.
        std::vector<Line*> written;
        for (Batch& batch : file.batches)
            for (Line& line : batch.lines)
                written.push_back(&line);
        const Place before = Lowest(written, result.place, LastPlace(store, fileName));
        if (!written.empty()) AddRecords(MarkRecord(fileName, before, written.size()));
        for (Line* line : written) {
            line->place = before;
            line->placed = true;
        }
        std::vector<Place> places;
        for (size_t i = 0; i < sent; ++i)
            places.push_back(Lowest({&file.lines[i]}, result.place, kNoPlace));
        uint64_t op = 0;
        for (size_t i = 0; i < sent; ++i)
            if (i + 1 == sent || places[i + 1].offset != places[i].offset ||
                places[i + 1].check != places[i].check)
                op = AddRecords(MarkRecord(fileName, places[i], written.size() + i + 1));
        for (size_t i = 0; i < sent; ++i) {
            file.lines[i].place = places[i];
            file.lines[i].placeOp = op;
            file.lines[i].placed = true;
        }
        if (sent > 0) store.places[fileName] = places.back();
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
        // Taken back from the writer, they go after lines of lower places (Image): an image that
        // named them first, as they went, gave them those places.
        if (PlacesFall(file)) Rewrite(store, true);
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
    Numbers& numbers = store.numbers[fileName];
    const Restored restored = numbers.found->looked ? Restored{} : RestoredOf(file);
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
    uint64_t last = 0;
    for (const Sent& line : batch)
        last = std::max(last, line.number);
    const uint64_t run = store.run;
    TheDisk().Post(
        Platform::AppendLane(fileName), "Writing lines to " + fileName,
        [fileName, batch = std::move(batch), restored = std::move(restored), placing, result, last,
         run, written = numbers.written, found = numbers.found] {
            WriteBatch(fileName, batch, restored, placing, *found, run, result);
            if (result->ok && !result->doubting) written->store(last);
        },
        [run, fileName, result] { Written(run, fileName, result); });
}

void AppendKept(const std::string& fileName, const std::string& line) {
    Store& store = Kept();
    Keep(store, fileName, line + "\r\n", kNoPlace, false);
    // Without an event loop it is written, and may be gone, here.
    if (const auto at = store.files.find(fileName); at != store.files.end())
        Send(fileName, at->second);
    AskDueImage(store);
}

} // namespace

Disk* current = nullptr;
std::atomic<uint64_t> liveRun{0};

Disk& TheDisk() {
    return current ? *current : ThisMachinesDisk();
}

Store& Kept() {
    static Store* store = new Store; // never destroyed: answers may come as the program ends
    return *store;
}

bool Taken(uint64_t run) {
    return std::this_thread::get_id() == Kept().eventLoop && run == Kept().run;
}

std::string Cause(int error) {
    return error == EWOULDBLOCK ? "another program holds its lock"
                                : GeneralFunctions::CauseText(error);
}

std::string OverLimit() {
    return " lost: more than " + std::to_string(TheDisk().Limit() >> 20) + " MB kept";
}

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

Place EndWritten(const Store& store, const std::string& fileName, const File& file) {
    for (auto batch = file.batches.rbegin(); batch != file.batches.rend(); ++batch)
        if (batch->result->place.check != 0) return batch->result->place;
    return LastPlace(store, fileName);
}

uint64_t LostKept(const Store& store, const File& file) {
    return static_cast<uint64_t>(
        std::count_if(file.lostOps.begin(), file.lostOps.end(),
                      [&store](uint64_t op) { return op != 0 && op <= store.journaled; }));
}

void TellOnceKept(Store& store, uint64_t op, const std::string& text) {
    if (op > store.journaled)
        store.untold.emplace_back(op, text);
    else if (op > 0)
        GeneralFunctions::TellProblem(text);
}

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

void Keep(Store& store, const std::string& fileName, std::string line, const Place& place,
          bool restored, bool placed) {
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

Restored RestoredOf(const File& file) {
    Restored restored;
    for (const Line& line : file.lines)
        if (line.restored > 0)
            restored.push_back({line.bytes, line.place, line.placedBefore, line.restored});
    return restored;
}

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

void AskDueImage(Store& store) {
    if (std::exchange(store.imageDue, false)) Rewrite(store, true);
}

} // namespace KeptLines::Inner

namespace KeptLines {

using namespace Inner;

void Append(const std::string& fileName, const std::string& line) {
    try {
        AppendKept(fileName, line);
    } catch (const std::exception&) {
        // Out of memory: the line is lost, the program runs on.
    }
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
