// Preloaded into a program (LD_PRELOAD), ends it with SIGKILL right after the first write whose
// bytes hold the text in VNTZEL_POWER_CUT_AFTER, as a power cut at that moment would: what it
// wrote before is in its files, nothing after.
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string_view>
#include <sys/types.h>

namespace {

using WriteCall = ssize_t (*)(int, const void*, size_t);

bool Holds(const void* bytes, size_t size) {
    static const char* const text = std::getenv("VNTZEL_POWER_CUT_AFTER");
    if (!text || !*text || !bytes) return false;
    const std::string_view written(static_cast<const char*>(bytes), size);
    return written.find(text) != std::string_view::npos;
}

} // namespace

extern "C" ssize_t write(int fd, const void* bytes, size_t size) {
    static const auto real = reinterpret_cast<WriteCall>(::dlsym(RTLD_NEXT, "write"));
    const ssize_t written = real ? real(fd, bytes, size) : -1;
    if (written > 0 && Holds(bytes, size)) ::raise(SIGKILL);
    return written;
}
