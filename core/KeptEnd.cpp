// The end of a run of the kept lines: the last try, what is left told, and no writer after it.
#include "core/GeneralFunctions.h"
#include "core/KeptLines.h"
#include "core/KeptStore.h"

#include "platform/AppendFile.h"

#include <chrono>
#include <exception>

namespace KeptLines::Inner {
namespace {

// Whether a file's writer or sync still has work.
bool Busy(const std::string& fileName) {
    return TheDisk().Pending(Platform::AppendLane(fileName)) +
               TheDisk().Pending(Platform::SyncLane(fileName)) >
           0;
}

} // namespace

} // namespace KeptLines::Inner

namespace KeptLines {

using namespace Inner;

void WriteBeforeEnd() {
    Disk& disk = TheDisk();
    const auto until = disk.Now() + std::chrono::milliseconds(kEndWaitMs);
    RetryNow();
    auto busy = [] {
        for (const auto& [fileName, file] : Kept().files)
            if (!file.lines.empty() || Busy(fileName)) return true;
        for (const auto& [fileName, episode] : Kept().unsynced)
            if (Busy(fileName)) return true;
        return false;
    };
    while (busy() && disk.Now() < until) {
        disk.Pause();
        SendAll(Kept(), true); // a refusal answered: one more try within the wait
    }
    try {
        const std::string lane = JournalLane();
        while (disk.Pending(lane) > 0 && disk.Now() < until + kJournalEndWait)
            disk.Pause();
        // The answers taken now start no writer: it would run as the program ends.
        Kept().ended = true;
        disk.Pause();
        Kept().ended = false;
        for (const auto& [fileName, file] : Kept().files) {
            // Lines whose records are in this machine's file (those read from it too) come first;
            // of the others, those inside a write that has not ended may still go in.
            size_t kept = 0, writing = 0;
            const bool begun = file.sending && file.sending->begun;
            for (size_t i = 0; i < file.lines.size(); ++i) {
                const Line& line = file.lines[i];
                if (line.order <= Kept().kept || line.restored > 0)
                    ++kept;
                else if (begun && i < file.writing)
                    ++writing;
            }
            if (kept > 0)
                GeneralFunctions::TellProblem(
                    std::to_string(kept) + " lines for " + fileName +
                    " not yet written: kept on this machine and written at the next start");
            if (writing > 0)
                GeneralFunctions::TellProblem(
                    std::to_string(writing) + " lines for " + fileName +
                    " were being written as the program ended, in a write that has not ended: "
                    "they are in it if that write ends well, else lost");
            if (kept + writing < file.lines.size())
                GeneralFunctions::TellProblem(std::to_string(file.lines.size() - kept - writing) +
                                              " kept lines for " + fileName +
                                              " lost: the program ended before it took them");
            // Lines lost past the limit are told by the next start where this machine's file
            // keeps their count.
            if (const uint64_t unkept = file.lost - LostKept(Kept(), file); unkept > 0)
                GeneralFunctions::TellProblem(std::to_string(unkept) + " lines for " + fileName +
                                              OverLimit());
        }
    } catch (const std::exception&) {
        // Out of memory for the text: nothing more can be said.
    }
}

void EndOfRun() {
    liveRun = kNoRun;
    CloseJournal();
}

} // namespace KeptLines
