// Preloaded into a program (LD_PRELOAD), makes every fsync and fdatasync take 80 ms longer, as
// on a busy disk or a share: VNTZEL_SLOW_SYNC_MS sets another delay, VNTZEL_SLOW_SYNC_ONLY
// ("fsync" or "fdatasync") slows that call alone.
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <time.h>

namespace {

using SyncCall = int (*)(int);

void Wait() {
    static const long ms = [] {
        const char* set = std::getenv("VNTZEL_SLOW_SYNC_MS");
        return set ? std::atol(set) : 80L;
    }();
    timespec left{ms / 1000, (ms % 1000) * 1000000L};
    while (::nanosleep(&left, &left) != 0) {
    }
}

int Slowly(const char* name, int fd) {
    const char* only = std::getenv("VNTZEL_SLOW_SYNC_ONLY");
    if (!only || std::strcmp(only, name) == 0) Wait();
    const auto real = reinterpret_cast<SyncCall>(::dlsym(RTLD_NEXT, name));
    return real ? real(fd) : 0;
}

} // namespace

extern "C" int fsync(int fd) {
    return Slowly("fsync", fd);
}

extern "C" int fdatasync(int fd) {
    return Slowly("fdatasync", fd);
}
