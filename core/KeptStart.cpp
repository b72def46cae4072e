// A start of the kept lines: this machine's file taken, and the lines it holds queued again.
#include "core/GeneralFunctions.h"
#include "core/KeptLines.h"
#include "core/KeptStore.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <exception>
#include <map>

namespace KeptLines::Inner {
namespace {

// What a start read in a kept file at path is told: damage, lines queued again (written now, or
// waiting for this machine's file, kept, to be written).
void TellRead(const std::string& path, const KeptRead& read, bool writable,
              const std::string& kept) {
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
    const std::string earlier = path == kept ? "" : " (kept in " + path + " by an earlier run)";
    for (const auto& [fileName, count] : counts)
        GeneralFunctions::TellProblem(
            std::to_string(count) + " lines for " + fileName + " held when the program stopped " +
            (writable ? "are written where it does not hold them"
                      : "wait in " + path + " until " + (path == kept ? std::string("it") : kept) +
                            " can be written") +
            earlier);
}

// Why a start stops when another copy holds path.
std::string HeldElsewhere(const std::string& path, long holder) {
    return path + " is held by another copy of the program" +
           (holder > 0 ? " (process " + std::to_string(holder) + ")" : std::string()) +
           ": this station runs there";
}

void TellTakenFrom(const std::string& path, long holder) {
    GeneralFunctions::TellProblem("The copy of the program in process " + std::to_string(holder) +
                                  " has ended but still waits on a file: " + path +
                                  " is taken from it, and a line it was writing goes in only "
                                  "where its file does not hold it once that write has ended");
}

// A kept file read at a start.
struct Reading {
    std::string path;
    KeptRead read;
    int fd = -1;        // an earlier place's, let go once this machine's file holds its lines
    TakenFile now;      // an earlier place's, as it is now
    bool taken = false; // its lines are in this machine's file already
};

// The kept file of an earlier place, read: or why the start stops.
std::string ReadEarlier(Disk& disk, const std::string& path, std::vector<Reading>& readings,
                        std::vector<std::string>& unread) {
    Disk::Earlier earlier = disk.TakeEarlier(path, std::chrono::milliseconds(kEarlierWaitMs));
    if (earlier.fd < 0 && earlier.error == EWOULDBLOCK) return HeldElsewhere(path, earlier.holder);
    if (earlier.error == ETIMEDOUT) unread.push_back(path);
    if (earlier.fd < 0 && earlier.error != ENOENT && earlier.error != ETIMEDOUT)
        GeneralFunctions::TellProblem("Cannot read " + path + " (" +
                                      GeneralFunctions::CauseText(earlier.error) +
                                      "): the lines an earlier run kept there stay there");
    if (earlier.fd < 0) return "";
    if (earlier.holderEnded) TellTakenFrom(path, earlier.holder);
    Reading reading{path, {}, earlier.fd, TakenOf(path, earlier.bytes), false};
    reading.read = ReadKeptFile(
        [&earlier](char* into, size_t size, uint64_t offset) -> long {
            const size_t from = std::min<uint64_t>(offset, earlier.bytes.size());
            const size_t got = std::min(size, earlier.bytes.size() - from);
            std::copy_n(earlier.bytes.data() + from, got, into);
            return static_cast<long>(got);
        },
        disk.Limit());
    if (reading.read.error != 0) {
        GeneralFunctions::TellProblem("Cannot read " + path + " (" +
                                      GeneralFunctions::CauseText(reading.read.error) +
                                      "): the lines an earlier run kept there stay there");
        disk.Close(earlier.fd);
        return "";
    }
    readings.push_back(std::move(reading));
    return "";
}

// The kept files read: an earlier place's whose lines one of them took, as it is now, is left
// out; the others are taken from now on. What each took is known from now on.
void TakeEarlier(Store& store, std::vector<Reading>& readings,
                 const std::vector<std::string>& unread) {
    const auto known = [&store](const std::string& path) {
        return std::find_if(store.taken.begin(), store.taken.end(),
                            [&path](const TakenFile& file) { return file.path == path; });
    };
    for (const Reading& reading : readings)
        for (const TakenFile& taken : reading.read.taken)
            Took(store, taken);
    for (Reading& reading : readings) {
        if (reading.fd < 0) continue; // this machine's file
        const auto taken = known(reading.path);
        reading.taken = taken != store.taken.end() && taken->size == reading.now.size &&
                        taken->check == reading.now.check;
        if (reading.taken)
            reading.read = {};
        else if (reading.now.size > 0)
            Took(store, reading.now);
    }
    for (const std::string& path : unread)
        if (known(path) == store.taken.end())
            GeneralFunctions::TellProblem(
                "Lines an earlier run kept in " + path +
                " are not read: it does not answer after " + std::to_string(kEarlierWaitMs / 1000) +
                " s; they are read at the next start, and until then a break they hold done may "
                "play again");
}

// Opens this machine's file and reads it, and the kept files of the earlier places: the lines
// they hold are queued again (the earlier places' first), this machine's file held from now on
// (taking records where it can be written), and each earlier place let go of once this machine's
// file holds its lines. Returns why the start stops.
std::string OpenJournal(Store& store, const std::string& path,
                        const std::vector<std::string>& earlier) {
    Disk& disk = TheDisk();
    const Disk::Opened opened = disk.OpenKept(path);
    if (opened.fd < 0 && opened.error == EWOULDBLOCK) return HeldElsewhere(path, opened.holder);
    if (opened.fd < 0)
        GeneralFunctions::TellProblem("Cannot keep lines in " + path + " (" +
                                      GeneralFunctions::CauseText(opened.error) +
                                      "): lines not yet written are lost if the program is killed");
    const int fd = opened.fd;
    Reading own{path, {}, -1, {}, false};
    if (fd >= 0)
        own.read = ReadKeptFile(
            [&disk, fd](char* into, size_t size, uint64_t offset) {
                return disk.ReadAt(fd, into, size, offset);
            },
            disk.Limit());
    if (fd >= 0 && own.read.error != 0) {
        disk.Close(fd);
        GeneralFunctions::TellProblem(
            "Cannot read " + path + " (" + GeneralFunctions::CauseText(own.read.error) +
            "): the lines it holds stay there, and this run keeps none on this machine");
        return "";
    }
    std::vector<Reading> readings;
    std::vector<std::string> unread;
    for (const std::string& place : earlier) {
        const std::string why = ReadEarlier(disk, place, readings, unread);
        if (!why.empty()) {
            for (const Reading& reading : readings)
                disk.Close(reading.fd);
            if (fd >= 0) disk.Close(fd);
            return why;
        }
    }
    const bool writable = fd >= 0 && opened.writable;
    if (fd >= 0) HoldJournal(disk, fd, opened.writable, path, own.read.cut);
    if (fd >= 0 && opened.holderEnded) TellTakenFrom(path, opened.holder);
    if (fd >= 0 && !opened.writable)
        GeneralFunctions::TellProblem(
            "Cannot keep lines in " + path + " (" + GeneralFunctions::CauseText(opened.error) +
            "): the lines it holds wait there for a start that can write it (the record of breaks "
            "done counts them), later lines go to their files without their places kept, and "
            "those not yet written are lost if the program is killed");
    readings.push_back(std::move(own));
    TakeEarlier(store, readings, unread);
    for (const Reading& reading : readings) {
        TellRead(reading.path, reading.read, writable, path);
        for (const auto& [fileName, place] : reading.read.places)
            store.places[fileName] = place;
        for (const KeptLine& line : reading.read.lines)
            Keep(store, line.fileName, line.line + "\r\n", line.place, true, line.placed);
    }
    const uint64_t op = Rewrite(store, true); // without the lines lost
    for (const Reading& reading : readings) {
        for (const LostLines& lost : reading.read.lost)
            TellOnceKept(store, op,
                         std::to_string(lost.lines) + " lines for " + lost.fileName + OverLimit());
        if (reading.fd < 0) continue;
        // Let go of once this machine's file holds its lines; until then it holds them.
        if (op > 0)
            store.retiring.push_back({op, reading.path, reading.fd});
        else
            disk.Close(reading.fd);
    }
    SendAll(store);
    return "";
}

} // namespace

} // namespace KeptLines::Inner

namespace KeptLines {

using namespace Inner;

std::string KeepOnThisMachine(const std::string& path, const std::vector<std::string>& earlier) {
    CloseJournal();
    if (path.empty()) return "";
    try {
        return OpenJournal(Kept(), path, earlier);
    } catch (const std::exception&) {
        return ""; // out of memory: what was not queued again stays in the file
    }
}

} // namespace KeptLines
