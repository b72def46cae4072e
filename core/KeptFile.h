#pragma once
// The file of this machine's own disk that holds the lines not yet in their files (KeptLines),
// one record a line, each ended by "\n"; a last record cut short (a kill) is not read:
//   "+\tFILE\tLENGTH\tLINE"    a line kept for FILE (LINE without its CR LF, LENGTH bytes)
//   "=\tFILE\tCOUNT\tEND/CHECK" the first COUNT lines kept for FILE are in it, and it ended at
//                              END then ("." when not told: a place without its check is none)
//   "@\tFILE\tOFFSET\tCOUNT/CHECK" the first COUNT lines kept for FILE go into it at OFFSET or
//                              after (their place): a kill before their "=" may leave them there
// CHECK (16 hex digits, or none) is CheckOf the bytes the file held just before that place: a
// file emptied since no longer holds them, and the place no longer stands.
//   "-\tFILE\tFIRST\tCOUNT"    lines FIRST .. FIRST + COUNT - 1 added for FILE (numbered from 1
//                              since the file was last emptied) are lost; FIRST 0: COUNT lines
//                              made for FILE were lost without being kept (past the limit)
//   "<\tPATH\tSIZE\tCHECK"   the kept file of an earlier place at PATH, of SIZE bytes whose last
//                              bytes have CHECK, is taken: its lines are in this file
// A line's place is the lowest of the places that named it; a line no place named has the
// file's last place (the last "@" OFFSET or "=" END recorded for it), else the file's start.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace KeptLines {

// Where lines of a file may start: an offset in it, and the check of the bytes before it (0 when
// not known).
struct Place {
    uint64_t offset = 0;
    uint64_t check = 0;
};

// How many bytes before a place its check covers, at most.
constexpr size_t kCheckedBytes = 256;
// The check of the (up to kCheckedBytes) bytes before a place; never 0.
uint64_t CheckOf(std::string_view bytes);

std::string AddedRecord(const std::string& fileName, const std::string& line);
std::string WrittenRecord(const std::string& fileName, uint64_t count, const Place& end);
std::string MarkRecord(const std::string& fileName, const Place& place, uint64_t count);
std::string LostRecord(const std::string& fileName, uint64_t first, uint64_t count);

// A kept file of an earlier place taken into this one: its path, and its size and check then.
struct TakenFile {
    std::string path;
    uint64_t size = 0;
    uint64_t check = 0;
};
std::string TakenRecord(const TakenFile& taken);
// The kept file of an earlier place as its bytes are now.
TakenFile TakenOf(const std::string& path, const std::string& bytes);

// A line the file holds as not yet written: its file may hold it from place on.
struct KeptLine {
    std::string fileName;
    std::string line; // without its CR LF
    Place place;
    bool placed = false; // a place ("@") named it: it may have gone into its file since
};

// Lines of a file lost: past the limit at this reading, or made past it and never kept.
struct LostLines {
    std::string fileName;
    uint64_t lines = 0;
};

struct KeptRead {
    int error = 0;               // errno of a failed read: nothing else is set then
    std::vector<KeptLine> lines; // not yet in their files, in the order they were kept
    std::vector<LostLines> lost; // a file at a time
    // The last place of each file named that has one.
    std::vector<std::pair<std::string, Place>> places;
    uint64_t damaged = 0;         // records that cannot be read, each left out alone
    uint64_t firstDamaged = 0;    // the first one's line in the file, from 1
    bool cut = false;             // the file ends in a record cut short
    std::vector<TakenFile> taken; // earlier places whose lines are in it, the last of each
};

// Bytes of the kept file from offset: how many (0 at its end), -1 with errno.
using KeptReader = std::function<long(char* into, size_t size, uint64_t offset)>;

// Reads the kept file from its start, a record at a time (twice: what was written, then what
// was not): memory holds the lines not yet written, at most limitBytes of a file's counted with
// their CR LF (its later ones are lost, told in lost), and a few numbers per file named.
KeptRead ReadKeptFile(const KeptReader& readAt, size_t limitBytes);
// The same of the file open as fd.
KeptRead ReadKeptFile(int fd, size_t limitBytes);

} // namespace KeptLines
