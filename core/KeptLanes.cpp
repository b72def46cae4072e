// The writers' lanes of the kept lines: each file's lines go in there, and are read with it.
#include "core/KeptLines.h"
#include "core/KeptStore.h"

#include "platform/AppendFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <exception>
#include <map>
#include <optional>
#include <string_view>

namespace KeptLines::Inner {
namespace {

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
    // By rank.
    uint64_t ranks = 0;
    for (const Restore& line : lines)
        ranks = std::max(ranks, line.rank);
    found.held.assign(ranks, false);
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
        found.held[lines[*rank].rank - 1] = true;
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
        if (lines[i].placed && !found.held[lines[i].rank - 1] && !shows) ++found.doubtful;
    }
    const int cause = errno;
    disk.Close(fd);
    errno = cause;
    return ok;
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
    }
    waiting.restored = RestoredOf(file);
    return waiting;
}

} // namespace

bool Unheld(Disk& disk, const std::string& path, const std::vector<Sent>& batch,
            const Restored& restored, Found& found, std::string& bytes) {
    const bool restoring =
        std::any_of(batch.begin(), batch.end(), [](const Sent& line) { return line.restored > 0; });
    if (!found.looked && restoring) {
        if (!Held(disk, path, restored, found)) return false;
        found.looked = true;
    }
    for (const Sent& line : batch)
        if (line.restored == 0 || line.restored > found.held.size() ||
            !found.held[line.restored - 1])
            bytes += line.bytes;
    return true;
}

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

} // namespace KeptLines::Inner

namespace KeptLines {

using namespace Inner;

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

} // namespace KeptLines
