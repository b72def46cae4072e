#include "core/KeptFile.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <iterator>
#include <map>
#include <optional>
#include <string_view>
#include <sys/types.h>
#include <unistd.h>

namespace KeptLines {
namespace {

// Numbers past this are damage: sums of two stay far inside 64 bits.
constexpr size_t kMostDigits = 18;
// A record's bytes past its line: kind, file name, number.
constexpr size_t kRecordHead = 4096;
constexpr size_t kChunk = 1 << 16;

std::string Record(char kind, const std::string& fileName, uint64_t number,
                   const std::string& text) {
    return std::string(1, kind) + "\t" + fileName + "\t" + std::to_string(number) + "\t" + text +
           "\n";
}

std::optional<uint64_t> Number(std::string_view digits) {
    if (digits.empty() || digits.size() > kMostDigits ||
        digits.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    uint64_t number = 0;
    for (const char digit : digits)
        number = number * 10 + static_cast<uint64_t>(digit - '0');
    return number;
}

// "NUMBER/CHECK" or "NUMBER": the number, and the check (0 when none).
std::optional<std::pair<uint64_t, uint64_t>> Checked(std::string_view text) {
    const size_t slash = text.find('/');
    const std::optional<uint64_t> number = Number(text.substr(0, slash));
    if (!number || slash == std::string_view::npos)
        return number ? std::optional(std::pair(*number, uint64_t{0})) : std::nullopt;
    const std::string_view hex = text.substr(slash + 1);
    if (hex.size() != 16 || hex.find_first_not_of("0123456789abcdef") != std::string_view::npos)
        return std::nullopt;
    uint64_t check = 0;
    for (const char digit : hex)
        check = check * 16 + static_cast<uint64_t>(digit <= '9' ? digit - '0' : digit - 'a' + 10);
    return std::pair(*number, check);
}

std::string CheckText(uint64_t check) {
    static const char digits[] = "0123456789abcdef";
    std::string text(16, '0');
    for (int i = 15; i >= 0; --i, check >>= 4)
        text[static_cast<size_t>(i)] = digits[check & 15];
    return text;
}

// A record as read, in the record's own bytes: its kind and file name, and whether the rest of
// it can be read.
struct Parsed {
    char kind = 0;
    std::string_view fileName;
    uint64_t number = 0;
    std::string_view text;
    bool named = false; // kind and file name read
    bool whole = false; // every field read
};

Parsed Parse(std::string_view record, bool cut) {
    Parsed parsed;
    const size_t name = record.find('\t', 2);
    if (record.size() < 2 || record[1] != '\t' || name == std::string_view::npos) return parsed;
    parsed.kind = record[0];
    parsed.fileName = record.substr(2, name - 2);
    parsed.named = !parsed.fileName.empty();
    const size_t rest = record.find('\t', name + 1);
    if (cut || rest == std::string_view::npos) return parsed;
    const std::optional<uint64_t> number = Number(record.substr(name + 1, rest - name - 1));
    if (!number) return parsed;
    parsed.number = *number;
    parsed.text = record.substr(rest + 1);
    switch (parsed.kind) {
    case '+':
        parsed.whole = parsed.text.size() == parsed.number;
        break;
    case '=':
        parsed.whole = parsed.text == "." || Checked(parsed.text).has_value();
        break;
    case '@':
        parsed.whole = Checked(parsed.text).has_value();
        break;
    case '-':
        parsed.whole = Number(parsed.text).has_value();
        break;
    case '<':
        parsed.whole = Checked("0/" + std::string(parsed.text)).has_value();
        break;
    default:
        break;
    }
    return parsed;
}

// The file's records one at a time from its start; a record longer than most keeps its head
// alone and is cut.
class Records {
public:
    Records(const KeptReader& readAt, size_t most) : readAt_(readAt), most_(most) {}
    // 1 a record, 0 the end (a last record without its "\n" is not one), -1 a read error (errno).
    int Next(std::string& record, bool& cut) {
        record.clear();
        cut = false;
        for (;;) {
            if (at_ == buffer_.size() && !Fill()) {
                errno = error_;
                return error_ ? -1 : 0;
            }
            const size_t end = buffer_.find('\n', at_);
            const size_t stop = end == std::string::npos ? buffer_.size() : end;
            const size_t room = most_ - std::min(most_, record.size());
            record.append(buffer_, at_, std::min(room, stop - at_));
            cut = cut || stop - at_ > room;
            at_ = end == std::string::npos ? stop : end + 1;
            if (end != std::string::npos) return 1;
        }
    }

private:
    bool Fill() {
        buffer_.resize(kChunk);
        const long got = readAt_(buffer_.data(), kChunk, offset_);
        if (got < 0) error_ = errno != 0 ? errno : EIO;
        buffer_.resize(got > 0 ? static_cast<size_t>(got) : 0);
        offset_ += got > 0 ? static_cast<uint64_t>(got) : 0;
        at_ = 0;
        last_ = got > 0 ? buffer_.back() : last_;
        return got > 0;
    }

public:
    // The last byte read, 0 before any.
    char Last() const { return last_; }

private:
    const KeptReader& readAt_;
    size_t most_;
    std::string buffer_;
    size_t at_ = 0;
    uint64_t offset_ = 0;
    int error_ = 0;
    char last_ = 0;
};

// What the records say of one file: its lines added, the first not yet written, the ranges
// lost, the places of its lines not yet written and its last place.
struct FileState {
    uint64_t added = 0;
    uint64_t front = 1;
    std::map<uint64_t, uint64_t> gone; // first -> last, merged
    // first -> (last, place): ranges of lines, apart, each with the lowest place that named it.
    std::map<uint64_t, std::pair<uint64_t, KeptLines::Place>> places;
    std::optional<KeptLines::Place> lastPlace;
    uint64_t notKept = 0; // lines lost without being kept
    // The second reading.
    uint64_t seen = 0, bytes = 0, lost = 0;

    std::optional<uint64_t> GoneTo(uint64_t n) const {
        auto at = gone.upper_bound(n);
        if (at == gone.begin() || (--at)->second < n) return std::nullopt;
        return at->second;
    }
    void Lose(uint64_t first, uint64_t last) {
        auto at = gone.upper_bound(first);
        if (at != gone.begin() && std::prev(at)->second + 1 >= first) {
            --at;
            first = at->first;
            last = std::max(last, at->second);
            at = gone.erase(at);
        }
        while (at != gone.end() && at->first <= last + 1) {
            last = std::max(last, at->second);
            at = gone.erase(at);
        }
        gone.emplace(first, last);
    }
    // The number of the count-th line from the front that is not lost (count > 0).
    uint64_t After(uint64_t count) const {
        for (uint64_t n = front;;) {
            if (const auto to = GoneTo(n)) {
                n = *to + 1;
                continue;
            }
            const auto next = gone.upper_bound(n);
            const uint64_t room = next == gone.end() ? count : next->first - n;
            if (room >= count) return n + count - 1;
            count -= room;
            n = next->first;
        }
    }
    void Written(uint64_t count) {
        while (count > 0 && front <= added) {
            if (const auto to = GoneTo(front)) {
                front = *to + 1;
            } else {
                ++front;
                --count;
            }
        }
        while (!places.empty() && places.begin()->second.first < front)
            places.erase(places.begin());
    }
    // Lines first .. last may go into the file from place on: each keeps the lowest it has.
    void Place(uint64_t first, uint64_t last, const KeptLines::Place& place) {
        const auto lower = [](const KeptLines::Place& a, const KeptLines::Place& b) {
            return a.offset <= b.offset ? a : b;
        };
        std::vector<std::pair<uint64_t, std::pair<uint64_t, KeptLines::Place>>> parts;
        auto at = places.upper_bound(first);
        if (at != places.begin() && std::prev(at)->second.first >= first) --at;
        uint64_t next = first;
        while (at != places.end() && at->first <= last) {
            const auto [from, range] = *at;
            const auto [to, had] = range;
            if (from < first) parts.push_back({from, {first - 1, had}});
            if (from > next) parts.push_back({next, {from - 1, place}});
            parts.push_back({std::max(from, first), {std::min(to, last), lower(had, place)}});
            if (to > last) parts.push_back({last + 1, {to, had}});
            next = std::min(to, last) + 1;
            at = places.erase(at);
        }
        if (next <= last) parts.push_back({next, {last, place}});
        places.insert(parts.begin(), parts.end());
    }
    // Line n's place, and whether a place named it.
    std::pair<KeptLines::Place, bool> PlaceOf(uint64_t n) const {
        auto at = places.upper_bound(n);
        if (at != places.begin() && (--at)->second.first >= n) return {at->second.second, true};
        return {lastPlace.value_or(KeptLines::Place{}), false};
    }
};

// By file name, found without a copy of it.
using Files = std::map<std::string, FileState, std::less<>>;

FileState& Of(Files& files, std::string_view fileName) {
    const auto at = files.find(fileName);
    return at != files.end() ? at->second : files.emplace(fileName, FileState{}).first->second;
}

// The first reading: what each record says, except the lines themselves.
void Take(Files& files, const Parsed& record) {
    FileState& file = Of(files, record.fileName);
    if (record.kind == '+') {
        ++file.added;
        return;
    }
    if (!record.whole) return;
    const std::optional<uint64_t> count = Number(record.text);
    const auto checked = Checked(record.text);
    if (record.kind == '=') {
        file.Written(record.number);
        if (checked) file.lastPlace = {checked->first, checked->second};
    }
    if (record.kind == '@') {
        const KeptLines::Place place{record.number, checked->second};
        if (checked->first > 0) file.Place(file.front, file.After(checked->first), place);
        file.lastPlace = place;
    }
    if (record.kind == '-' && record.number > 0 && *count > 0)
        file.Lose(record.number, record.number + *count - 1);
    if (record.kind == '-' && record.number == 0) file.notKept += *count;
}

bool Known(char kind) {
    return kind == '+' || kind == '=' || kind == '@' || kind == '-';
}

// An earlier place taken: the last record of each counts.
void Took(std::vector<TakenFile>& taken, const Parsed& record) {
    const std::string path(record.fileName);
    std::erase_if(taken, [&path](const TakenFile& file) { return file.path == path; });
    taken.push_back({path, record.number, Checked("0/" + std::string(record.text))->second});
}

// The second reading: a "+" record's line, kept, lost past the limit, or already written. Once
// a file's lines reach the limit, every later one of it is lost too, so order is kept.
void Keep(KeptRead& read, FileState& file, const Parsed& record, size_t limit) {
    const uint64_t n = ++file.seen;
    if (!record.whole || n < file.front || file.GoneTo(n)) return;
    if (file.lost == 0 && file.bytes + record.text.size() + 2 <= limit) {
        file.bytes += record.text.size() + 2;
        const auto [place, placed] = file.PlaceOf(n);
        read.lines.push_back(
            {std::string(record.fileName), std::string(record.text), place, placed});
        return;
    }
    ++file.lost;
}

// Reads every record of the file, calling each with a record and its line in the file; false on
// a read error. cut: whether the file ends in a record cut short.
template <typename Each>
bool EachRecord(const KeptReader& readAt, size_t most, bool& cutLast, Each each) {
    Records records(readAt, most);
    std::string record;
    bool cut = false;
    uint64_t line = 0;
    for (int got; (got = records.Next(record, cut)) != 0;) {
        if (got < 0) return false;
        each(Parse(record, cut), ++line);
    }
    cutLast = records.Last() != 0 && records.Last() != '\n';
    return true;
}

} // namespace

std::string AddedRecord(const std::string& fileName, const std::string& line) {
    return Record('+', fileName, line.size(), line);
}

uint64_t CheckOf(std::string_view bytes) {
    uint64_t check = 14695981039346656037ull; // FNV-1a
    for (const char byte : bytes.substr(bytes.size() - std::min(bytes.size(), kCheckedBytes)))
        check = (check ^ static_cast<unsigned char>(byte)) * 1099511628211ull;
    return check == 0 ? 1 : check;
}

std::string WrittenRecord(const std::string& fileName, uint64_t count, const Place& end) {
    return Record('=', fileName, count,
                  end.check == 0 ? "." : std::to_string(end.offset) + "/" + CheckText(end.check));
}

std::string MarkRecord(const std::string& fileName, const Place& place, uint64_t count) {
    return Record('@', fileName, place.offset,
                  std::to_string(count) + "/" + CheckText(place.check));
}

std::string LostRecord(const std::string& fileName, uint64_t first, uint64_t count) {
    return Record('-', fileName, first, std::to_string(count));
}

std::string TakenRecord(const TakenFile& taken) {
    return Record('<', taken.path, taken.size, CheckText(taken.check));
}

TakenFile TakenOf(const std::string& path, const std::string& bytes) {
    return {path, bytes.size(), CheckOf(bytes)};
}

KeptRead ReadKeptFile(const KeptReader& readAt, size_t limitBytes) {
    KeptRead read;
    try {
        Files files;
        const size_t most = limitBytes + kRecordHead;
        const bool first =
            EachRecord(readAt, most, read.cut, [&](const Parsed& record, uint64_t line) {
                if (record.named && Known(record.kind)) Take(files, record);
                if (record.whole && record.kind == '<') Took(read.taken, record);
                if (record.whole) return;
                if (read.damaged++ == 0) read.firstDamaged = line;
            });
        const bool second =
            first && EachRecord(readAt, most, read.cut, [&](const Parsed& record, uint64_t) {
                if (record.named && record.kind == '+')
                    Keep(read, Of(files, record.fileName), record, limitBytes);
            });
        if (!second) return {errno == 0 ? EIO : errno, {}, {}, {}, 0, 0, false, {}};
        for (const auto& [fileName, file] : files) {
            if (file.lost + file.notKept > 0)
                read.lost.push_back({fileName, file.lost + file.notKept});
            if (file.lastPlace) read.places.emplace_back(fileName, *file.lastPlace);
        }
    } catch (const std::exception&) {
        return {ENOMEM, {}, {}, {}, 0, 0, false, {}};
    }
    return read;
}

KeptRead ReadKeptFile(int fd, size_t limitBytes) {
    return ReadKeptFile(
        [fd](char* into, size_t size, uint64_t offset) -> long {
            ssize_t got;
            do {
                got = ::pread(fd, into, size, static_cast<off_t>(offset));
            } while (got < 0 && errno == EINTR);
            return got;
        },
        limitBytes);
}

} // namespace KeptLines
