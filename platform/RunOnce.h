#pragma once
// One running copy per file on this machine (a station's settings file), whatever can be written:
// the file as it is on disk (its real path, links followed, and its device and node) is held by
// a helper process of the holder, which the kernel ends with the holder's main thread (a stop, a
// kill, a crash), even while another thread of the holder waits on a call that never returns (a
// hung share). Nothing is written: the hold is a name in the machine's abstract socket space, so
// copies in another network namespace (a container) are not seen.
#include <string>

namespace Platform::RunOnce {

struct Hold {
    bool held = false;  // this process holds the file now
    std::string holder; // not held: what the copy holding it says of itself
    int error = 0;      // held: errno of a hold that could not be made (nothing is held then)
};

// Holds path for this process until LetGo or the end of its main thread. about is what a start
// refused by this hold is told of this copy ("process 4242, settings /w/NORTH.INI"). Call from
// the main thread, once.
Hold HoldFile(const std::string& path, const std::string& about);

// Lets go of the file held: the next HoldFile of it, by any process, gets it.
void LetGo();

// Whether process pid has ended its run: it is gone, or its main thread has ended (another of its
// threads may still wait on a call that never returns).
bool RunEnded(long pid);

} // namespace Platform::RunOnce
