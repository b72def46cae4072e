// A start of the kept lines: this machine's file taken, and the lines it holds queued again.
#include "core/GeneralFunctions.h"
#include "core/KeptLines.h"
#include "core/KeptStore.h"

#include <cerrno>
#include <exception>
#include <map>

namespace KeptLines::Inner {
namespace {

// What a start read in this machine's file is told: damage, lines queued again.
void TellRead(const std::string& path, const KeptRead& read, bool writable) {
    if (read.damaged == 1)
        GeneralFunctions::TellProblem("A damaged record of " + path + " at line " +
                                      std::to_string(read.firstDamaged) +
                                      " is left out: the others are read");
    if (read.damaged > 1)
        GeneralFunctions::TellProblem(std::to_string(read.damaged) + " damaged records of " + path +
                                      " are left out, the first at line " +
                                      std::to_string(read.firstDamaged) + ": the others are read");
    std::map<std::string, size_t> counts;
    for (const KeptLine& line : read.lines)
        ++counts[line.fileName];
    for (const auto& [fileName, count] : counts)
        GeneralFunctions::TellProblem(std::to_string(count) + " lines for " + fileName +
                                      " held when the program stopped " +
                                      (writable ? "are written where it does not hold them"
                                                : "wait in " + path + " until it can be written"));
}

// Why a start stops when another copy holds path.
std::string HeldElsewhere(const std::string& path, long holder) {
    return path + " is held by another copy of the program" +
           (holder > 0 ? " (process " + std::to_string(holder) + ")" : std::string()) +
           ": this station runs there";
}

// Opens this machine's file and reads it: the lines it holds are queued again, the file held
// from now on (taking records where it can be written). Returns why the start stops.
std::string OpenJournal(Store& store, const std::string& path) {
    Disk& disk = TheDisk();
    const Disk::Opened opened = disk.OpenKept(path);
    if (opened.fd < 0 && opened.error == EWOULDBLOCK) return HeldElsewhere(path, opened.holder);
    if (opened.fd < 0) {
        GeneralFunctions::TellProblem("Cannot keep lines in " + path + " (" +
                                      GeneralFunctions::CauseText(opened.error) +
                                      "): lines not yet written are lost if the program is killed");
        return "";
    }
    const int fd = opened.fd;
    KeptRead read =
        ReadKeptFile([&disk, fd](char* into, size_t size,
                                 uint64_t offset) { return disk.ReadAt(fd, into, size, offset); },
                     disk.Limit());
    if (read.error != 0) {
        disk.Close(fd);
        GeneralFunctions::TellProblem(
            "Cannot read " + path + " (" + GeneralFunctions::CauseText(read.error) +
            "): the lines it holds stay there, and this run keeps none on this machine");
        return "";
    }
    HoldJournal(disk, fd, opened.writable, path, read.cut);
    if (opened.holderEnded)
        GeneralFunctions::TellProblem(
            "The copy of the program in process " + std::to_string(opened.holder) +
            " has ended but still waits on a file: " + path +
            " is taken from it, and a line it was writing goes in only where its file does not "
            "hold it once that write has ended");
    if (!opened.writable)
        GeneralFunctions::TellProblem(
            "Cannot keep lines in " + path + " (" + GeneralFunctions::CauseText(opened.error) +
            "): the lines it holds wait there for a start that can write it (the record of breaks "
            "done counts them), later lines go to their files without their places kept, and "
            "those not yet written are lost if the program is killed");
    TellRead(path, read, opened.writable);
    for (const auto& [fileName, place] : read.places)
        store.places[fileName] = place;
    for (const KeptLine& line : read.lines)
        Keep(store, line.fileName, line.line + "\r\n", line.place, true, line.placed);
    const uint64_t op = Rewrite(store, true); // without the lines lost
    for (const LostLines& lost : read.lost)
        TellOnceKept(store, op,
                     std::to_string(lost.lines) + " lines for " + lost.fileName + OverLimit());
    SendAll(store);
    return "";
}

} // namespace

} // namespace KeptLines::Inner

namespace KeptLines {

using namespace Inner;

std::string KeepOnThisMachine(const std::string& path) {
    CloseJournal();
    if (path.empty()) return "";
    try {
        return OpenJournal(Kept(), path);
    } catch (const std::exception&) {
        return ""; // out of memory: what was not queued again stays in the file
    }
}

} // namespace KeptLines
