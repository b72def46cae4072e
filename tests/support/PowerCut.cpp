// Preloaded into a program (LD_PRELOAD), ends it with SIGKILL right after the first write whose
// bytes hold the text in VNTZEL_POWER_CUT_AFTER, as a power cut at that moment would: what it
// wrote before is in its files, nothing after. With VNTZEL_POWER_CUT_IN, only a write to a file
// whose path holds that counts.
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <unistd.h>

namespace {

using WriteCall = ssize_t (*)(int, const void*, size_t);

bool Holds(const void* bytes, size_t size) {
    static const char* const text = std::getenv("VNTZEL_POWER_CUT_AFTER");
    if (!text || !*text || !bytes) return false;
    const std::string_view written(static_cast<const char*>(bytes), size);
    return written.find(text) != std::string_view::npos;
}

bool Counts(int fd) {
    static const char* const part = std::getenv("VNTZEL_POWER_CUT_IN");
    if (!part || !*part) return true;
    char path[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), path, sizeof path - 1);
    return n > 0 &&
           std::string_view(path, static_cast<size_t>(n)).find(part) != std::string_view::npos;
}

} // namespace

extern "C" ssize_t write(int fd, const void* bytes, size_t size) {
    static const auto real = reinterpret_cast<WriteCall>(::dlsym(RTLD_NEXT, "write"));
    const ssize_t written = real ? real(fd, bytes, size) : -1;
    if (written > 0 && Holds(bytes, size) && Counts(fd)) ::raise(SIGKILL);
    return written;
}
