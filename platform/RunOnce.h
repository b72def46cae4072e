#pragma once
// One running copy per name on this machine (the records a station writes): each name is held by
// a helper process of its holder, which the kernel ends with the holder's main thread (a stop, a
// kill, a crash), even while another thread of the holder waits on a call that never returns (a
// hung share). Nothing is written: a name is held in the machine's abstract socket space (one too
// long for a socket's name by its digest), so copies in another network namespace (a container)
// are not seen. A helper shows in the process list as "vntzel-hold", naming its holder.
#include <functional>
#include <string>
#include <vector>

namespace Platform::RunOnce {

struct Hold {
    bool held = false;  // this process holds every name now
    std::string holder; // not held: what the copy holding one of them says of itself
    std::string name;   // not held: that name
    int error = 0;      // held: errno of a hold that could not be made (nothing is held then)
};

// Holds names for this process until LetGo or the end of its main thread, all of them or none.
// about is what a start refused by this hold is told of this copy ("process 4242, settings
// /w/NORTH.INI"). A holder that is letting go (its copy ended, its helper ending) is waited for a
// few seconds. Call from the main thread; each call holds its names by a helper of its own.
Hold HoldNames(const std::vector<std::string>& names, const std::string& about);

// Calls ended on the event loop as soon as a helper of this process ends while its names are held
// (killed alone): its names are held no more. Empty stops watching.
using HelperEnded = std::function<void(const std::vector<std::string>& names)>;
void WatchHelpers(HelperEnded ended);

// Lets go of every name held: the next HoldNames of one, by any process, gets it.
void LetGo();

// The process ids of this process's helpers.
std::vector<long> Helpers();

// Whether process pid has ended its run: it is gone, or its main thread has ended (another of its
// threads may still wait on a call that never returns).
bool RunEnded(long pid);

} // namespace Platform::RunOnce
