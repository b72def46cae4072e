// This machine's file of kept lines, as a crash, a disk or another copy of the program may leave
// it: any bytes are read without harm, what is kept for a file stays within the limit, each line
// is named for a file, and a damaged record is placed.
#include "core/KeptFile.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr size_t kLimit = 4096;
    const int fd = ::memfd_create("kept", MFD_CLOEXEC);
    if (fd < 0) return 0;
    for (size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) {
            ::close(fd);
            return 0;
        }
        done += static_cast<size_t>(n);
    }
    const KeptLines::KeptRead read = KeptLines::ReadKeptFile(fd, kLimit);
    ::close(fd);
    std::map<std::string, size_t> bytes; // by file
    for (const KeptLines::KeptLine& line : read.lines) {
        if (line.fileName.empty()) std::abort();
        bytes[line.fileName] += line.line.size() + 2;
    }
    for (const auto& [file, kept] : bytes)
        if (kept > kLimit) std::abort();
    if ((read.damaged > 0) != (read.firstDamaged > 0)) std::abort();
    for (const KeptLines::LostLines& lost : read.lost)
        if (lost.lines == 0 || lost.fileName.empty()) std::abort();
    return 0;
}
