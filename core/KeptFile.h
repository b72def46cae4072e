#pragma once
// The file of this machine's own disk that holds the lines not yet in their files (KeptLines),
// one record a line, each ended by "\n"; a last record cut short (a kill) is not read:
//   "+\tFILE\tLENGTH\tLINE"    a line kept for FILE (LINE without its CR LF, LENGTH bytes)
//   "=\tFILE\tCOUNT\t."        the first COUNT lines kept for FILE are in it
//   "@\tFILE\tOFFSET\tCOUNT"   the first COUNT lines kept for FILE are appended to it next, at
//                              OFFSET or after: a kill before its "=" may leave them there
//   "-\tFILE\tFIRST\tCOUNT"    lines FIRST .. FIRST + COUNT - 1 added for FILE (numbered from 1
//                              since the file was last emptied) are lost
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace KeptLines {

std::string AddedRecord(const std::string& fileName, const std::string& line);
std::string WrittenRecord(const std::string& fileName, uint64_t count);
std::string MarkRecord(const std::string& fileName, uint64_t offset, uint64_t count);
std::string LostRecord(const std::string& fileName, uint64_t first, uint64_t count);

constexpr uint64_t kNoMark = UINT64_MAX;

// A line the file holds as not yet written.
struct KeptLine {
    std::string fileName;
    std::string line;        // without its CR LF
    uint64_t mark = kNoMark; // its file may hold it from this offset on (it was being written)
};

// Lines of a file lost past the limit: the numbers its "-" record names (lines already gone
// among them too), and how many kept lines they are.
struct LostLines {
    std::string fileName;
    uint64_t first = 0;
    uint64_t count = 0;
    uint64_t lines = 0;
};

struct KeptRead {
    int error = 0;               // errno of a failed read: nothing else is set then
    std::vector<KeptLine> lines; // not yet in their files, in the order they were kept
    std::vector<LostLines> lost; // past the limit, a file at a time
    uint64_t damaged = 0;        // records that cannot be read, each left out alone
    uint64_t firstDamaged = 0;   // the first one's line in the file, from 1
};

// Reads the kept file open as fd from its start, a record at a time (twice: what was written,
// then what was not): memory holds the lines not yet written, at most limitBytes of them counted
// with their CR LF (the later ones are lost, told in lost), and a few numbers per file named.
KeptRead ReadKeptFile(int fd, size_t limitBytes);

} // namespace KeptLines
