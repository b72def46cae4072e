#include "breaks/LogFetcher.h"

#include "breaks/AdvertLog_FN.h"

#include "core/GeneralFunctions.h"
#include "platform/Clock.h"
#include "platform/FileWork.h"
#include "platform/WholeFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace LogFetcher {
namespace {

std::set<std::string>& Running() {
    static std::set<std::string> running; // on the event loop
    return running;
}

std::atomic<int>& StoresLeft() {
    static std::atomic<int> left{0};
    return left;
}

// The last store made of each working log, and whether its write failed; by image key.
struct Stored {
    uint64_t number = 0;
    bool failed = false;
    bool answered = false;
    std::string working;
    Platform::FileImages::Bytes text;
    std::function<void(int error)> done;
    std::function<void()> lost;
};

std::map<std::string, Stored>& LastStores() {
    static std::map<std::string, Stored> stores; // on the event loop
    return stores;
}

std::string FolderOf(const std::string& path) {
    return GeneralFunctions::GetDirectoryPart(path, false);
}

std::string LaneOf(const std::string& path) {
    return "fetch:" + Platform::FileImages::KeyOf(FolderOf(path));
}

std::shared_ptr<Disk>& DiskInUse() {
    static std::shared_ptr<Disk> disk = std::make_shared<Disk>(); // on the event loop
    return disk;
}

// The disk a job posted now works on.
std::shared_ptr<Disk> TheDisk() {
    return DiskInUse();
}

// An open refused as a writer refuses it while it writes the file: its rights or its lock.
bool RefusedByWriter(int error) {
    return error == EACCES || error == EPERM || error == EBUSY || error == ETXTBSY ||
           error == EAGAIN || error == ENOLCK;
}

// The record an older copy kept: five numbers, the fingerprint its source had.
bool OlderRecord(const std::string& bytes) {
    std::istringstream in(bytes);
    int64_t number = 0;
    int count = 0;
    while (in >> number)
        ++count;
    return count == 5 && in.eof();
}

// On the worker: the digest kept beside the working log. One that cannot be read, or is empty or
// damaged, is no answer: it is not "none". The record of an older copy is none.
void ReadKept(Disk& disk, const std::string& working, Look& look) {
    const Platform::FileImages::WholeRead read =
        disk.Read(Platform::ResolveExisting(KeptPath(working)));
    if (!read.read && read.error != ENOENT) {
        look.keptError = read.error ? read.error : EIO;
        return;
    }
    std::istringstream in(read.bytes);
    std::string digest, more;
    const bool digestAlone = in >> digest && !(in >> more) && digest.size() == 16 &&
                             digest.find_first_not_of("0123456789abcdef") == std::string::npos;
    if (read.read && !digestAlone && !OlderRecord(read.bytes)) {
        look.keptError = read.bytes.empty() ? kKeptEmpty : kKeptDamaged;
        return;
    }
    look.keptRead = true;
    if (read.read && digestAlone) look.kept = digest;
}

// On the worker: what the working log's folder says of it.
void LookAtWorking(Disk& disk, const Ask& ask, Look& look) {
    Platform::FileFingerprint working;
    if (disk.Look(ask.working, working))
        look.workingSize = working.size;
    else if (errno != ENOENT)
        look.workingError = errno ? errno : EIO;
    // Without a working log every delivery is new: its digest is not asked.
    if (ask.wantKept && look.workingSize > 0) ReadKept(disk, ask.working, look);
}

// On the worker: the delivered log itself.
void LookAtSource(Disk& disk, const Ask& ask, Look& look) {
    // Its looks are kept under the name it has on disk, whatever its case.
    look.source = Platform::ResolveExisting(ask.source);
    look.folderError = disk.FolderError(FolderOf(ask.source));
    look.readFrom = Platform::Clock::TickCount();
    if (look.folderError != 0) {
        look.error = look.folderError;
    } else {
        Platform::FileImages::WholeRead read = disk.Read(ask.source);
        // A log not whole is being written, as far as this machine can tell: never taken so.
        const int notWhole = read.read ? NotWhole(read.bytes) : 0;
        if (notWhole != 0) {
            look.notWhole = notWhole;
            look.held = true;
        } else if (read.read) {
            look.print = read.print;
            auto text = std::make_shared<const std::string>(CopyText(read.bytes));
            look.digest = DigestOf(*text);
            look.text = std::move(text);
        } else {
            look.error = read.error ? read.error : EIO;
            look.changing = read.changing;
            look.held = read.changing || RefusedByWriter(look.error);
        }
    }
    look.readTo = Platform::Clock::TickCount();
}

SlowListener& Slow() {
    static SlowListener listener;
    return listener;
}

} // namespace

void SetSlowListener(SlowListener listener) {
    Slow() = std::move(listener);
}

bool HeardSlow(const std::string& lane, const std::string& what, double seconds, bool ended) {
    if (lane.rfind("fetch:", 0) != 0 && lane.rfind("store:", 0) != 0) return false;
    if (Slow()) Slow()(what, seconds, ended);
    return true;
}

int Disk::FolderError(const std::string& folder) {
    return Platform::FolderError(folder);
}

bool Disk::Look(const std::string& path, Platform::FileFingerprint& print) {
    return Platform::FileFingerprintOf(path, print);
}

int64_t Disk::Size(const std::string& path) {
    return static_cast<int64_t>(GeneralFunctions::SafeFileLen(path));
}

Platform::FileImages::WholeRead Disk::Read(const std::string& path) {
    return Platform::FileImages::ReadChecked(path);
}

bool Disk::Replace(const std::string& path, const std::string& bytes) {
    return Platform::ReplaceWholeFile(path, bytes);
}

void UseDisk(std::shared_ptr<Disk> disk) {
    DiskInUse() = disk ? std::move(disk) : std::make_shared<Disk>();
}

std::string CopyText(const std::string& bytes) {
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 32);
    size_t from = 0;
    while (from < bytes.size()) {
        size_t end = bytes.find('\n', from);
        if (end == std::string::npos) end = bytes.size();
        for (size_t i = from; i < end; ++i)
            if (bytes[i] != '\r') text += bytes[i];
        text += "\r\n";
        from = end + 1;
    }
    return text;
}

std::string DigestOf(const std::string& text) {
    // FNV-1a, 64 bits.
    uint64_t hash = 14695981039346656037ull;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return hex;
}

int NotWhole(const std::string& bytes) {
    if (bytes.find('\0') != std::string::npos) return kNulBytes;
    if (bytes.empty() || bytes.back() == '\n') return 0;
    std::string last = bytes.substr(bytes.rfind('\n') + 1);
    if (last.back() == '\r') last.pop_back();
    return AdvertLog_FN::IsWholeLogLine(last) ? 0 : kLastLineCut;
}

std::string CauseText(int error) {
    return error == kKeptEmpty     ? "it is empty"
           : error == kKeptDamaged ? "it is damaged: it holds no digest of a log"
           : error == kNulBytes    ? "it is not whole: it holds NUL bytes where text should be"
           : error == kLastLineCut ? "it is not whole: its last line is cut"
                                   : GeneralFunctions::CauseText(error);
}

std::string KeptPath(const std::string& working) {
    return Platform::JoinPath(FolderOf(working), GeneralFunctions::GetFileTitle(working) + ".SRC");
}

namespace {

// A store that failed is written again before its log is looked at.
void StoreAgain(const std::string& working) {
    if (working.empty()) return;
    const auto found = LastStores().find(Platform::FileImages::KeyOf(working));
    if (found == LastStores().end() || !found->second.failed) return;
    const Stored last = found->second;
    Store(last.working, last.text, last.done, last.lost);
}

} // namespace

bool Fetch(const Ask& ask, std::function<void(const Look&)> done) {
    if (!Running().insert(ask.source).second) return false;
    StoreAgain(ask.working);
    auto look = std::make_shared<Look>();
    look->source = ask.source;
    look->asked = Platform::Clock::TickCount();
    // Told when the last of its parts ends.
    auto parts = std::make_shared<int>(ask.working.empty() ? 1 : 2);
    auto ended = [source = ask.source, look, parts, done = std::move(done)] {
        if (--*parts > 0) return;
        Running().erase(source);
        if (done) done(*look);
    };
    const std::shared_ptr<Disk> disk = TheDisk();
    const Platform::FileWork::Turn turn{ask.first ? 1 : 0};
    if (!ask.working.empty())
        Platform::FileWork::Post(
            LaneOf(ask.working), "Looking at the working log " + ask.working,
            [disk, ask, look] { LookAtWorking(*disk, ask, *look); }, ended, turn);
    Platform::FileWork::Post(
        LaneOf(ask.source), "Looking at the log " + ask.source,
        [disk, ask, look] { LookAtSource(*disk, ask, *look); }, ended, turn);
    return true;
}

void Sizes(const std::vector<std::string>& paths,
           std::function<void(const std::vector<int64_t>& sizes, int folderError)> done) {
    static std::set<std::string> looking; // first lanes of the looks running, on the event loop
    if (paths.empty() || !looking.insert(LaneOf(paths.front())).second) return;
    // Each folder's files on that folder's lane: a folder that hangs holds, and is said as,
    // itself alone.
    std::map<std::string, std::vector<size_t>> byLane;
    for (size_t i = 0; i < paths.size(); ++i)
        byLane[LaneOf(paths[i])].push_back(i);
    auto sizes = std::make_shared<std::vector<int64_t>>(paths.size(), -1);
    auto folderError = std::make_shared<int>(0);
    auto lanes = std::make_shared<size_t>(byLane.size());
    const std::string first = LaneOf(paths.front());
    for (const auto& [lane, indexes] : byLane)
        Platform::FileWork::Post(
            lane, "Looking for the logs of the coming days in " + FolderOf(paths[indexes[0]]),
            [disk = TheDisk(), paths, indexes = indexes, sizes, folderError,
             asked = lane == first] {
                if (asked) *folderError = disk->FolderError(FolderOf(paths[indexes[0]]));
                for (const size_t i : indexes)
                    (*sizes)[i] = disk->Size(paths[i]);
            },
            [sizes, folderError, lanes, first, done] {
                if (--*lanes > 0) return;
                looking.erase(first);
                if (done) done(*sizes, *folderError);
            });
}

void Store(const std::string& working, const Platform::FileImages::Bytes& text,
           std::function<void(int error)> done, std::function<void()> lost) {
    Platform::FileImages::Put(working, *text);
    const std::string key = Platform::FileImages::KeyOf(working);
    Stored& last = LastStores()[key];
    last = Stored{last.number + 1, false, false, working, text, done, std::move(lost)};
    auto error = std::make_shared<int>(0);
    ++StoresLeft();
    Platform::FileWork::Post(
        "store:" + Platform::FileImages::KeyOf(FolderOf(working)), "Writing the log " + working,
        [disk = TheDisk(), working, text, error] {
            if (!disk->Replace(working, *text)) *error = errno ? errno : EIO;
            --StoresLeft();
        },
        [key, number = last.number, error, done = std::move(done)] {
            const auto found = LastStores().find(key);
            if (found != LastStores().end() && found->second.number == number) {
                Stored& stored = found->second;
                stored.failed = *error != 0;
                stored.answered = true;
                // Written: nothing to keep (a station's days each have a log of their own).
                if (!stored.failed) LastStores().erase(found);
            }
            if (done) done(*error);
        });
}

void Keep(const std::string& working, const std::string& digest,
          std::function<void(int error)> done) {
    ++StoresLeft();
    auto error = std::make_shared<int>(0);
    Platform::FileWork::Post(
        "store:" + Platform::FileImages::KeyOf(FolderOf(working)), "Writing " + KeptPath(working),
        [disk = TheDisk(), working, digest, error] {
            if (!disk->Replace(KeptPath(working), digest + "\r\n")) *error = errno ? errno : EIO;
            --StoresLeft();
        },
        [error, done = std::move(done)] {
            if (done) done(*error);
        });
}

namespace {

// A store whose write is not known to have worked.
bool Unwritten(const Stored& stored) {
    return !stored.answered || stored.failed;
}

// Each failed store is written again; false when none failed.
bool StoreFailedAgain() {
    std::vector<std::string> failed;
    for (const auto& [key, stored] : LastStores())
        if (stored.answered && stored.failed) failed.push_back(stored.working);
    for (const std::string& working : failed)
        StoreAgain(working);
    return !failed.empty();
}

void TellLost(const Stored& stored) {
    try {
        if (stored.lost)
            stored.lost();
        else
            GeneralFunctions::TellProblem("The Log file " + stored.working +
                                          " lost: the program ended before it was written");
    } catch (const std::exception&) {
        // Out of memory for the text: nothing more can be said.
    }
}

} // namespace

bool FinishStores(int milliseconds) {
    using Clock = std::chrono::steady_clock;
    constexpr auto kAgain = std::chrono::milliseconds(250);
    const auto until = Clock::now() + std::chrono::milliseconds(milliseconds);
    auto unwritten = [] {
        return std::any_of(LastStores().begin(), LastStores().end(),
                           [](const auto& entry) { return Unwritten(entry.second); });
    };
    StoreFailedAgain();
    auto tried = Clock::now();
    while ((unwritten() || StoresLeft() > 0) && Clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Platform::FileWork::DeliverAnswers();
        if (Clock::now() - tried >= kAgain && StoreFailedAgain()) tried = Clock::now();
    }
    bool written = true;
    for (auto at = LastStores().begin(); at != LastStores().end();) {
        if (!Unwritten(at->second)) {
            ++at;
            continue;
        }
        written = false;
        TellLost(at->second);
        at = LastStores().erase(at); // said once; a late answer finds nothing to keep
    }
    return written && StoresLeft() == 0;
}

} // namespace LogFetcher
