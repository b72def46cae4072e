#include "core/KeptFile.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <iterator>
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
        parsed.whole = parsed.text == ".";
        break;
    case '@':
    case '-':
        parsed.whole = Number(parsed.text).has_value();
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
    Records(int fd, size_t most) : fd_(fd), most_(most) {}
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
        ssize_t got;
        do {
            got = ::pread(fd_, buffer_.data(), kChunk, offset_);
        } while (got < 0 && errno == EINTR);
        if (got < 0) error_ = errno;
        buffer_.resize(got > 0 ? static_cast<size_t>(got) : 0);
        offset_ += got > 0 ? got : 0;
        at_ = 0;
        return got > 0;
    }
    int fd_;
    size_t most_;
    std::string buffer_;
    size_t at_ = 0;
    off_t offset_ = 0;
    int error_ = 0;
};

// What the records say of one file: its lines added, the first not yet written, the ranges
// lost, and its last mark.
struct FileState {
    uint64_t added = 0;
    uint64_t front = 1;
    std::map<uint64_t, uint64_t> gone; // first -> last, merged
    uint64_t markOffset = kNoMark, markFront = 0, markCount = 0;
    // The second reading.
    uint64_t seen = 0, unwritten = 0, lostFirst = 0, lostCount = 0;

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
    void Written(uint64_t count) {
        while (count > 0 && front <= added) {
            if (const auto to = GoneTo(front)) {
                front = *to + 1;
            } else {
                ++front;
                --count;
            }
        }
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
    if (record.kind == '=') file.Written(record.number);
    const uint64_t count = Number(record.text).value_or(0);
    if (record.kind == '@') {
        file.markOffset = record.number;
        file.markFront = file.front;
        file.markCount = count;
    }
    if (record.kind == '-' && record.number > 0 && count > 0)
        file.Lose(record.number, record.number + count - 1);
}

bool Known(char kind) {
    return kind == '+' || kind == '=' || kind == '@' || kind == '-';
}

// The second reading: a "+" record's line, kept, lost past the limit, or already written.
void Keep(KeptRead& read, FileState& file, const Parsed& record, size_t limit, size_t& bytes) {
    const uint64_t n = ++file.seen;
    if (!record.whole || n < file.front || file.GoneTo(n)) return;
    const uint64_t place = ++file.unwritten;
    if (file.lostFirst == 0 && bytes + record.text.size() + 2 <= limit) {
        bytes += record.text.size() + 2;
        const bool marked = file.markFront == file.front && place <= file.markCount;
        read.lines.push_back({std::string(record.fileName), std::string(record.text),
                              marked ? file.markOffset : kNoMark});
        return;
    }
    bytes = limit; // the limit reached: every later line is lost too, so order is kept
    if (file.lostFirst == 0) file.lostFirst = n;
    ++file.lostCount;
}

// Reads every record of the file, calling each with a record and its line in the file; false on
// a read error.
template <typename Each> bool EachRecord(int fd, size_t most, Each each) {
    Records records(fd, most);
    std::string record;
    bool cut = false;
    uint64_t line = 0;
    for (int got; (got = records.Next(record, cut)) != 0;) {
        if (got < 0) return false;
        each(Parse(record, cut), ++line);
    }
    return true;
}

} // namespace

std::string AddedRecord(const std::string& fileName, const std::string& line) {
    return Record('+', fileName, line.size(), line);
}

std::string WrittenRecord(const std::string& fileName, uint64_t count) {
    return Record('=', fileName, count, ".");
}

std::string MarkRecord(const std::string& fileName, uint64_t offset, uint64_t count) {
    return Record('@', fileName, offset, std::to_string(count));
}

std::string LostRecord(const std::string& fileName, uint64_t first, uint64_t count) {
    return Record('-', fileName, first, std::to_string(count));
}

KeptRead ReadKeptFile(int fd, size_t limitBytes) {
    KeptRead read;
    try {
        Files files;
        const size_t most = limitBytes + kRecordHead;
        const bool first = EachRecord(fd, most, [&](const Parsed& record, uint64_t line) {
            if (record.named && Known(record.kind)) Take(files, record);
            if (record.whole) return;
            if (read.damaged++ == 0) read.firstDamaged = line;
        });
        size_t bytes = 0;
        const bool second =
            first && EachRecord(fd, most, [&](const Parsed& record, uint64_t) {
                if (record.named && record.kind == '+')
                    Keep(read, Of(files, record.fileName), record, limitBytes, bytes);
            });
        if (!second) return {errno == 0 ? EIO : errno, {}, {}, 0, 0};
        for (const auto& [fileName, file] : files)
            if (file.lostCount > 0)
                read.lost.push_back(
                    {fileName, file.lostFirst, file.added - file.lostFirst + 1, file.lostCount});
    } catch (const std::exception&) {
        return {ENOMEM, {}, {}, 0, 0};
    }
    return read;
}

} // namespace KeptLines
