// The kept lines on a simulated disk that fails (ENOSPC, EIO, EROFS), crawls or stops the
// program at any of its operations (this machine's file's, each record file's, their syncs) by a
// kill or a power cut (each file then loses what was written since its last sync, but for a part
// of it perhaps), through seeded random schedules of breaks played, kills, cuts, ends, starts
// (with this machine's file read-only or full, beside a copy that holds it, with a folder the
// settings retired), a collector that locks and empties the .REC, and shares whose writes hang
// inside the call, their file locked, past the end of their copy. After each kill or cut, a line
// whose record this machine's file holds is in its file or kept there. While that file takes
// every record, each line goes into its file only once its place is synced there. A stop loses
// no line of a file that takes lines. Each schedule ends with every disk mended and is checked:
// no line is in its files twice but where a start said it could not tell; a line missing was said
// lost with its count, or was on no disk at a kill or cut; no more lines are said lost than are
// missing; no break is done twice unless its done line was lost so, or hung in a write of a copy
// that ended; this machine's file holds no line once all are written. A run plays the same 3000
// schedules of 250 steps, seeds 1 to 3000, and stops at the first that fails, printing its seed;
// VNTZEL_TEST_SEED=N plays schedule N alone (with VNTZEL_TEST_SCHEDULES=M, M schedules from N).
#include "support/TestSupport.h"

#include "core/GeneralFunctions.h"
#include "core/KeptDisk.h"
#include "core/KeptFile.h"
#include "core/KeptLines.h"
#include "core/StationHold.h"
#include "platform/AppendFile.h"

#include <deque>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <regex>
#include <set>
#include <sstream>

namespace {

constexpr unsigned kSchedules = 3000, kSteps = 250;

const std::string kKept = "/win/VNTZEL-5E11DE57A110D0E5.KEPT", kRec = "/dest/D.REC",
                  kErr = "/dest/D.ERR", kDone = "/dest/D.DONE", kOld = "/old/D.REC";
// The earlier places of the kept lines: the older name in the Windows folder, and beside the
// settings file, whose folder is on a share.
const std::string kOldKept = "/win/D.KEPT", kBesideKept = "/share/D.KEPT";
const std::vector<std::string> kEarlier{kOldKept, kBesideKept};

std::string FolderOf(const std::string& path) {
    return path.substr(0, path.rfind('/'));
}

using Key = std::pair<std::string, std::string>; // a file and a line of it

// The lines of text, counted into counts as lines of file: each ends with its end field (" ."),
// as a record line does, the last one whether or not its CR LF was cut.
void CountLines(const std::string& file, const std::string& text, std::map<Key, int>& counts) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > 2 && line.compare(line.size() - 2, 2, " .") == 0) ++counts[{file, line}];
    }
}

// The records of a kept-lines file: its lines ("+"), and the lines lost past the limit ("-"); a
// record cut short is none.
void CountRecords(const std::string& text, std::map<Key, int>& lines,
                  std::map<std::string, int>& lost) {
    std::istringstream records(text.substr(0, text.rfind('\n') + 1));
    for (std::string record; std::getline(records, record);) {
        std::istringstream fields(record);
        std::string kind, file, number, rest;
        if (!std::getline(fields, kind, '\t') || !std::getline(fields, file, '\t') ||
            !std::getline(fields, number, '\t') || !std::getline(fields, rest) ||
            number.find_first_not_of("0123456789") != std::string::npos || number.empty())
            continue;
        if (kind == "+" && rest.size() == std::stoul(number)) ++lines[{file, rest}];
        if (kind == "-" && number == "0" && !rest.empty() &&
            rest.find_first_not_of("0123456789") == std::string::npos)
            lost[file] += std::stoi(rest);
    }
}

// The kept file's text read as a start reads it (with the simulated disk's limit).
KeptLines::KeptRead ReadKeptFile(const std::string& text, size_t limit) {
    return KeptLines::ReadKeptFile(
        [&text](char* into, size_t size, uint64_t offset) -> long {
            const size_t got = offset < text.size() ? std::min(size, text.size() - offset) : 0;
            std::copy_n(text.data() + std::min<size_t>(offset, text.size()), got, into);
            return static_cast<long>(got);
        },
        limit);
}
KeptLines::KeptRead ReadKept(const std::string& text) {
    return ReadKeptFile(text, 1024);
}

// A disk held in memory, its lanes run one job at a time in an order the schedule picks.
class SimulatedDisk final : public KeptLines::Disk {
public:
    explicit SimulatedDisk(std::mt19937& random) : random_(random) {}

    // Files (what a kill leaves): path -> node -> bytes, and what was last synced of each (what a
    // power cut leaves); what the collector took.
    std::map<std::string, int> names;
    std::map<int, std::string> nodes, synced;
    std::map<std::string, std::string> collected; // by file
    std::string collecting = kOld;                // the .REC the collector takes
    // Faults.
    int keptError = 0;                      // this machine's disk refuses records
    std::set<std::string> keptHangs;        // kept files of earlier places that do not answer
    std::map<std::string, int> folderError; // a folder refuses lines
    bool collectorHolds = false;
    std::set<std::string> hanging; // record files whose writes hang inside, holding their lock
    long otherCopy = 0;            // the process id of a copy holding the kept file
    bool placesKept = false;       // this machine's disk took every record of the program's
    std::set<std::string> crawling;
    // The program: stopped at operation killAt (a sync too), by a power cut when cutting, said to
    // onKill with what it left.
    uint64_t ops = 0, killAt = 0;
    bool dead = false, cutting = false;
    std::function<void()> onKill;
    std::function<void(const std::string& path, const std::string& bytes)> onAppend;

    std::string& Bytes(const std::string& path) {
        if (!names.count(path)) names[path] = next_++;
        return nodes[names[path]];
    }
    // The file's bytes now, or as last synced.
    std::string Text(const std::string& path, bool onDisk = false) const {
        const auto at = names.find(path);
        if (at == names.end()) return "";
        const auto bytes = (onDisk ? synced : nodes).find(at->second);
        return bytes == (onDisk ? synced : nodes).end() ? "" : bytes->second;
    }
    void Sync(int node) { synced[node] = nodes[node]; }
    // A new program: the old one's jobs are gone with it, but where it ended its run (not killed)
    // the writes and syncs still queued on its lanes, which may run while it ends.
    void NewProgram(bool ended) {
        for (auto& [lane, jobs] : lanes_)
            if (ended && (lane.rfind("append ", 0) == 0 || lane.rfind("sync ", 0) == 0))
                for (Work& work : jobs)
                    orphans_[lane].push_back({std::move(work.job), {}, program_});
        lanes_.clear();
        answers_.clear();
        fds_.clear();
        dead = false;
        cutting = false;
        killAt = 0;
        crawling.clear();
        ++program_;
    }
    // The write hanging on path lands, its lock let go; it answers its program if that runs.
    void Answer(const std::string& path) {
        const auto at = stalls_.find(path);
        if (at == stalls_.end()) return;
        Bytes(path) += LineEndAfter(Bytes(path)) + at->second.bytes;
        if (at->second.program == program_ && !dead) {
            Post(
                Platform::SyncLane(path), "", [this, node = names[path]] { Sync(node); },
                [synced = at->second.synced] { synced(0); });
            answers_.push_back(std::move(at->second.done));
        }
        stalls_.erase(at);
    }
    // The bytes of this program's writes hanging now, by file.
    std::map<std::string, std::string> Hanging() const {
        std::map<std::string, std::string> bytes;
        for (const auto& [path, stall] : stalls_)
            if (stall.program == program_) bytes[path] = stall.bytes;
        return bytes;
    }
    bool LockedByStall(const std::string& path) const { return stalls_.count(path) > 0; }
    // Whether lines for path cannot go in now: its share or folder fails, or this machine's
    // disk hangs.
    bool Failing(const std::string& path) const {
        return crawling.count(Platform::AppendLane(path)) || crawling.count("kept " + kKept) ||
               hanging.count(path) || ErrorOf(path) != 0 || (collectorHolds && path == collecting);
    }
    // Runs the next job of a lane that does not crawl (a job of a program that ended, sometimes);
    // false when none can run.
    bool RunOne() {
        if (RunOrphan()) return true;
        std::vector<std::string> ready;
        // A sync takes longer than a write.
        for (const auto& [lane, jobs] : lanes_)
            if (!jobs.empty() && !crawling.count(lane) && !Stalled(lane) &&
                (lane.rfind("sync ", 0) != 0 || random_() % 3 == 0))
                ready.push_back(lane);
        if (ready.empty() || dead) return false;
        auto& jobs = lanes_[ready[random_() % ready.size()]];
        Work work = std::move(jobs.front());
        jobs.pop_front();
        stalling_ = nullptr;
        work.job();
        if (stalling_)
            stalling_->done = std::move(work.done); // answered once it lands
        else if (!dead)
            answers_.push_back(std::move(work.done));
        return true;
    }
    bool RunOrphan() {
        for (auto& [lane, jobs] : orphans_) {
            if (jobs.empty() || crawling.count(lane) || Stalled(lane, jobs.front().program) ||
                random_() % 8 != 0)
                continue;
            Work work = std::move(jobs.front());
            jobs.pop_front();
            stalling_ = nullptr;
            orphaning_ = true; // its operations are not the program's
            work.job();
            orphaning_ = false;
            if (stalling_) stalling_->program = work.program; // its answer goes nowhere
            return true;
        }
        return false;
    }
    bool AnswerOne() {
        if (answers_.empty() || dead) return false;
        auto done = std::move(answers_.front());
        answers_.pop_front();
        if (done) done();
        return true;
    }
    bool Busy() const {
        return !answers_.empty() || std::any_of(lanes_.begin(), lanes_.end(), [](const auto& lane) {
            return !lane.second.empty();
        });
    }

    Earlier TakeEarlier(const std::string& path, std::chrono::milliseconds) override {
        if (Stops()) return {-1, EIO, 0, false, {}};
        if (keptHangs.count(path)) return {-1, ETIMEDOUT, 0, false, {}};
        if (!names.count(path)) return {-1, ENOENT, 0, false, {}};
        Sync(names[path]);
        return {Open(path), 0, 0, false, Text(path)};
    }
    int RemoveEarlier(int fd, const std::string& path) override {
        const auto at = names.find(path);
        const bool same = at != names.end() && fds_.count(fd) && at->second == fds_[fd];
        fds_.erase(fd);
        if (dead) return EIO;
        if (Dies()) {
            if (same && random_() % 2) names.erase(at);
            return Kill(), EIO;
        }
        if (same) names.erase(at);
        return 0;
    }
    Opened OpenKept(const std::string& path) override {
        if (Stops()) return {-1, EIO, false, 0, false};
        if (otherCopy) return {-1, EWOULDBLOCK, false, otherCopy, false};
        if (keptError == EROFS && !names.count(path)) return {-1, EROFS, false, 0, false};
        Bytes(path);
        return {Open(path), keptError == EROFS ? EROFS : 0, keptError != EROFS, 0, false};
    }
    int ReplaceKept(int fd, const std::string& path, const std::string& bytes) override {
        if (dead) return Fail(EIO);
        if (Dies()) {
            if (random_() % 2) Rename(path, bytes); // the kill came after the rename
            return Kill(), Fail(EIO);
        }
        if (keptError) return placesKept = false, Fail(keptError);
        fds_.erase(fd);
        Rename(path, bytes);
        return Open(path);
    }
    int AddKept(int fd, const std::string& bytes, bool emptyFirst) override {
        if (dead) return EIO;
        const bool dies = Dies();
        std::string& file = nodes[fds_[fd]];
        // A full disk still lets a file be emptied.
        if (emptyFirst && !dies && keptError != 0 && keptError != ENOSPC) return keptError;
        if (emptyFirst) file.clear();
        placesKept = placesKept && (dies || keptError == 0 || bytes.empty());
        return Write(file, bytes, dies, keptError);
    }
    int SyncKept(int fd, const std::string&) override {
        if (Stops()) return EIO;
        if (keptError == EIO) return placesKept = false, EIO;
        Sync(fds_[fd]);
        return 0;
    }
    long ReadAt(int fd, char* into, size_t size, uint64_t offset) override {
        if (Stops()) return Fail(EIO);
        const std::string& file = nodes[fds_[fd]];
        const size_t got = offset < file.size() ? std::min(size, file.size() - offset) : 0;
        std::copy_n(file.data() + std::min<size_t>(offset, file.size()), got, into);
        return static_cast<long>(got);
    }
    void Close(int fd) override { fds_.erase(fd); }

    std::string Resolve(const std::string& fileName) override { return fileName; }
    uint64_t SizeOf(const std::string& path) override { return Stops() ? 0 : Text(path).size(); }
    int OpenToRead(const std::string& path) override {
        if (Stops()) return Fail(EIO);
        if (ErrorOf(path) == EIO) return Fail(EIO);
        return names.count(path) ? Open(path) : Fail(ENOENT);
    }
    bool Append(const std::string& path, const std::function<bool(std::string&)>& make,
                std::function<void(int)> synced, std::chrono::milliseconds) override {
        if (dead) return Refused(EIO);
        const bool locked = (collectorHolds && path == collecting) || LockedByStall(path);
        const int refused = locked ? EWOULDBLOCK : ErrorOf(path);
        if (refused) return Refused(refused);
        std::string bytes;
        if (!make(bytes)) return Refused(errno);
        if (dead) return Refused(EIO);
        const bool dies = Dies();
        if (onAppend) onAppend(path, bytes);
        if (hanging.count(path) && !dies) {
            stalling_ = &(stalls_[path] = {bytes, std::move(synced), {}, program_});
            return true;
        }
        std::string& file = Bytes(path);
        if (Write(file, LineEndAfter(file) + bytes, dies, 0) != 0) return Refused(EIO);
        Post(
            Platform::SyncLane(path), "",
            [this, node = names[path]] {
                if (!Stops()) Sync(node);
            },
            [synced] { synced(0); });
        return true;
    }

    void Post(const std::string& lane, const std::string&, std::function<void()> job,
              std::function<void()> done) override {
        if (!dead) lanes_[lane].push_back({std::move(job), std::move(done)});
    }
    size_t Pending(const std::string& lane) override {
        const auto at = lanes_.find(lane);
        return at == lanes_.end() ? 0 : at->second.size();
    }
    // A moment of the program's end: each lane that does not crawl runs a job, and the answers
    // come.
    void Pause() override {
        now_ += std::chrono::milliseconds(100);
        for (size_t lanes = lanes_.size(); lanes > 0 && RunOne(); --lanes) {
        }
        while (AnswerOne()) {
        }
    }
    std::chrono::steady_clock::time_point Now() override { return now_; }
    size_t Limit() const override { return 1024; }

private:
    struct Work {
        std::function<void()> job, done;
        int program = 0; // of a program that ended: its own
    };
    // A write hanging inside its call, its file locked, until the share answers.
    struct Stall {
        std::string bytes;
        std::function<void(int)> synced;
        std::function<void()> done;
        int program;
    };
    // Whether the lane is an append lane of the program held by its hanging write.
    bool Stalled(const std::string& lane, int program = -1) const {
        return std::any_of(stalls_.begin(), stalls_.end(), [&](const auto& stall) {
            return stall.second.program == (program < 0 ? program_ : program) &&
                   lane == Platform::AppendLane(stall.first);
        });
    }
    // What a line after the file's bytes needs first to start a line of its own.
    static std::string LineEndAfter(const std::string& file) {
        const char last = file.empty() ? '\n' : file.back();
        return last == '\n' ? "" : last == '\r' ? "\n" : "\r\n";
    }
    bool Dies() { return !orphaning_ && killAt != 0 && ++ops >= killAt; }
    void Kill() {
        dead = true;
        if (cutting) Cut();
        if (onKill) onKill();
    }
    // Each file as it was last synced, or (where it only grew since) with part of what came after;
    // the writes hanging never land.
    void Cut() {
        stalls_.clear();
        orphans_.clear();
        stalling_ = nullptr;
        for (auto& [node, bytes] : nodes) {
            std::string& onDisk = synced[node];
            const bool grew = bytes.compare(0, onDisk.size(), onDisk) == 0;
            const size_t from = grew ? onDisk.size() : 0;
            if (!grew && random_() % 2)
                bytes = onDisk;
            else
                bytes.resize(from + random_() % (bytes.size() - from + 1));
            onDisk = bytes;
        }
    }
    // The program is dead, or stops at this operation (which then has no effect).
    bool Stops() {
        if (orphaning_) return false;
        if (dead) return true;
        if (Dies()) Kill();
        return dead;
    }
    static int Fail(int error) {
        errno = error;
        return -1;
    }
    static bool Refused(int error) {
        errno = error;
        return false;
    }
    // Appends bytes, or part of them where the program stops at it.
    int Write(std::string& file, const std::string& bytes, bool dies, int error) {
        if (dies) {
            file += bytes.substr(0, random_() % (bytes.size() + 1));
            Kill();
            return EIO;
        }
        if (error && !bytes.empty()) return error;
        file += bytes;
        return 0;
    }
    int ErrorOf(const std::string& path) const {
        const auto at = folderError.find(FolderOf(path));
        return at == folderError.end() ? 0 : at->second;
    }
    int Open(const std::string& path) {
        fds_[nextFd_] = names.at(path);
        return nextFd_++;
    }
    // Put on disk whole before it is renamed.
    void Rename(const std::string& path, const std::string& bytes) {
        names[path] = next_++;
        nodes[names[path]] = synced[names[path]] = bytes;
    }

    std::mt19937& random_;
    int next_ = 1, nextFd_ = 3;
    std::map<int, int> fds_; // fd -> node
    std::map<std::string, std::deque<Work>> lanes_, orphans_;
    std::deque<std::function<void()>> answers_;
    std::map<std::string, Stall> stalls_; // by file: a hanging write holds its lock
    Stall* stalling_ = nullptr;
    bool orphaning_ = false;
    int program_ = 0;
    std::chrono::steady_clock::time_point now_{};
};

// The machine's station holds: each name held by one copy's helper; folders as they are on disk
// (a link to the destination folder, a share whose folder does not answer for a while).
struct SimulatedHolds {
    std::map<std::string, int> owner; // name -> copy
    std::map<int, std::string> about; // copy -> what it says of itself
    std::set<std::string> hanging;    // folders that do not answer
    std::vector<std::pair<std::string, std::function<void(const std::string&)>>> answers;
    std::map<int, std::function<void(const std::vector<std::string>&)>> watches; // by copy

    static std::string Real(const std::string& folder) {
        return folder.rfind("/link/", 0) == 0 ? folder.substr(5) : folder;
    }
    std::vector<std::string> NamesOf(int copy) const {
        std::vector<std::string> names;
        for (const auto& [name, holder] : owner)
            if (holder == copy) names.push_back(name);
        return names;
    }
    void LetGo(int copy) {
        std::erase_if(owner, [copy](const auto& held) { return held.second == copy; });
    }
    // A folder answers again: those that asked hear its real path.
    void Answer(const std::string& folder) {
        hanging.erase(folder);
        std::vector<std::function<void(const std::string&)>> heard;
        std::erase_if(answers, [&](auto& answer) {
            if (answer.first != folder) return false;
            heard.push_back(std::move(answer.second));
            return true;
        });
        for (auto& later : heard)
            later(Real(folder));
    }
};

// One copy's side of the machine.
class SimulatedMachine final : public StationHold::Machine {
public:
    SimulatedMachine(SimulatedHolds& holds, int copy) : holds_(holds), copy_(copy) {}
    ~SimulatedMachine() override { holds_.watches.erase(copy_); }
    std::optional<std::string>
    RealFolder(const std::string& folder,
               std::function<void(const std::string& real)> later) override {
        if (!holds_.hanging.count(folder)) return SimulatedHolds::Real(folder);
        holds_.answers.emplace_back(folder, std::move(later));
        return std::nullopt;
    }
    Platform::RunOnce::Hold Hold(const std::vector<std::string>& names,
                                 const std::string& about) override {
        for (const std::string& name : names)
            if (const auto at = holds_.owner.find(name);
                at != holds_.owner.end() && at->second != copy_)
                return {false, holds_.about[at->second], name, 0};
        for (const std::string& name : names)
            holds_.owner[name] = copy_;
        holds_.about[copy_] = about;
        return {true, "", "", 0};
    }
    void Watch(Platform::RunOnce::HelperEnded ended) override {
        holds_.watches[copy_] = std::move(ended);
    }
    void LetGo() override { holds_.LetGo(copy_); }

private:
    SimulatedHolds& holds_;
    int copy_;
};

// A split's records for the holds: its destination folder (the .REC there too) and its names.
MainSettings::SplitSettings SplitOf(const std::string& destination, const std::string& prefix) {
    MainSettings::SplitSettings split;
    split.Extension = "LOG";
    split.ReconcileExtension = "REC";
    split.DateFormat = "yymmdd";
    split.PreSuffix = prefix;
    split.LogSourceDirectory = "/src";
    split.LogDestinationDirectory = destination;
    return split;
}

// One schedule: a station that plays breaks, whose lines go to the .REC (in a folder the
// settings may retire), the .ERR and the .DONE, through what the seed picks.
class Schedule {
public:
    explicit Schedule(unsigned seed) : random_(seed), disk_(random_) {
        troubled_ = Below(2) == 0; // a station whose own disk fails more often than its shares
        disk_.onKill = [this] { Killed(); };
        disk_.onAppend = [this](const std::string& path, const std::string& bytes) {
            Placed(path, bytes);
        };
        teller_ = GeneralFunctions::AddProblemTeller([this](const std::string& text) {
            if (!disk_.dead) Heard(text);
        });
    }
    ~Schedule() {
        GeneralFunctions::RemoveProblemTeller(teller_);
        KeptLines::UseDisk(nullptr);
    }

    void Run(int steps) {
        Start();
        for (int i = 0; i < steps; ++i) {
            Step();
            if (disk_.dead) Start();
        }
        // The program runs again, and hears its helper ended meanwhile.
        frozen_ = 0;
        HearHelperEnded();
        // Every disk mended, a clean start, all lines written, then the end.
        disk_.keptError = 0;
        disk_.folderError.erase("/dest");
        if (!retired_) disk_.folderError.clear();
        for (const std::string& file : std::exchange(disk_.hanging, {}))
            disk_.Answer(file);
        disk_.keptHangs.clear();
        disk_.crawling.erase("kept " + kBesideKept);
        Collect();
        End(false);
        Drain();
        End(false);
    }

    void Check() {
        std::map<Key, int> found = Found();
        std::map<std::string, int> missing, extra;
        for (const auto& [key, made] : made_) {
            extra[key.first] += std::max(0, found[key] - made);
            missing[key.first] += std::max(0, made - found[key]);
        }
        // A line comes twice only where a start said it could not tell its file took it.
        for (const auto& [file, count] : extra)
            EXPECT_LE(count, twice_[file]) << count << " lines of " << file << " are there twice, "
                                           << twice_[file] << " said maybe twice:\n"
                                           << disk_.Text(file);
        for (const auto& [file, count] : missing) {
            EXPECT_LE(count, said_[file] + risk_[file])
                << count << " lines of " << file << " are missing, " << said_[file]
                << " said lost, " << risk_[file] << " on no disk at a kill or cut:\n"
                << disk_.Text(file);
            // A folder gone takes what it held out of reach: its kept lines are lost to the
            // program even where the file held them.
            if (file != kOld || !retired_) {
                EXPECT_LE(said_[file], count) << file << ": more lines said lost than are";
            }
        }
        for (const auto& [number, plays] : plays_) {
            for (int play = 1; play < plays; ++play) {
                const Key done{kDone, DoneLine(number, play)};
                EXPECT_TRUE(found[done] == 0 || unsure_.count(done))
                    << "break " << number << " done twice, its line written";
            }
        }
        const std::string kept = disk_.Text(kKept);
        EXPECT_TRUE(ReadKept(kept).lines.empty()) << "lines left in the kept file:\n" << kept;
        EXPECT_LT(kept.size(), 512u) << kept;
        for (const std::string& earlier : kEarlier)
            EXPECT_TRUE(ReadKept(disk_.Text(earlier)).lines.empty())
                << "lines left at " << earlier << ":\n"
                << disk_.Text(earlier);
    }

    // What happened, the last of it.
    std::string Journal() const {
        std::string text;
        for (const std::string& line : journal_)
            text += line + "\n";
        return text;
    }

private:
    void Note(const std::string& text) {
        journal_.push_back(text);
        if (journal_.size() > 4000) journal_.pop_front();
    }
    int Below(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }

    // The lines of ours in the files and taken by the collector.
    std::map<Key, int> Found() const {
        std::map<Key, int> found;
        for (const std::string& file : {kRec, kErr, kDone, kOld})
            CountLines(file, disk_.Text(file), found);
        for (const auto& [file, text] : disk_.collected)
            CountLines(file, text, found);
        return found;
    }
    static std::string DoneLine(int number, int play) {
        return std::to_string(number) + " played #" + std::to_string(play) + " .";
    }

    void Step() {
        if (frozen_ > 0 && --frozen_ == 0) Thaw();
        if (frozen_ == 0) HearHelperEnded();
        const int pick = Below(112);
        // A frozen program (SIGSTOP, a machine paused) does nothing; the machine goes on.
        if (frozen_ > 0 && pick < 100) return;
        if (pick >= 100) return World(pick - 100);
        if (pick < 30) {
            disk_.RunOne();
        } else if (pick < 50) {
            disk_.AnswerOne();
        } else if (pick < 70) {
            MakeLine();
        } else if (pick < 75) {
            KeptLines::RetryNow();
        } else if (pick < 80) {
            if (disk_.collectorHolds) Collect();
            disk_.collectorHolds = !disk_.collectorHolds;
        } else if (pick < 86) {
            const int errors[] = {0, ENOSPC, EIO, EROFS};
            if (Below(troubled_ ? 4 : 2)) {
                disk_.keptError = errors[Below(4)];
            } else {
                disk_.folderError["/dest"] = errors[Below(3)];
            }
        } else if (pick < 88) {
            const std::string lanes[] = {Platform::AppendLane(kRec),  Platform::AppendLane(kOld),
                                         Platform::AppendLane(kDone), "kept " + kKept,
                                         Platform::SyncLane(kRec),    Platform::SyncLane(kDone)};
            const std::string& lane = lanes[Below(6)];
            if (!disk_.crawling.erase(lane)) disk_.crawling.insert(lane);
        } else if (pick < 90) {
            // A share that stops answering inside a write, and answers again.
            const std::string& file = Below(2) ? kRec : Below(2) ? kDone : kOld;
            if (disk_.hanging.erase(file))
                disk_.Answer(file);
            else
                disk_.hanging.insert(file);
        } else if (pick < 94) {
            disk_.killAt = disk_.ops + 1 + static_cast<uint64_t>(Below(40));
            disk_.cutting = Below(2) == 0;
        } else if (pick < 98) {
            End();
        } else if (!retired_) {
            retired_ = true; // from the next start; the folder is gone
            disk_.folderError["/old"] = ENOENT;
        }
    }

    // What the machine does beside the program.
    void World(int pick) {
        if (pick < 5) {
            Attempt(Below(5));
        } else if (pick < 6) {
            // Its helper killed alone (ps, kill): its names are free until the copy hears of it.
            if (!holdLost_.empty()) return;
            holdLost_ = holds_.NamesOf(pid_);
            holds_.LetGo(pid_);
            Note("its helper killed");
        } else if (pick < 8) {
            if (frozen_ == 0) frozen_ = 1 + Below(30);
            Note("frozen");
        } else if (pick < 10) {
            // The settings folder's share stops answering, and answers again.
            if (!disk_.keptHangs.erase(kBesideKept)) disk_.keptHangs.insert(kBesideKept);
            const std::string lane = "kept " + kBesideKept;
            if (!disk_.crawling.erase(lane)) disk_.crawling.insert(lane);
        } else if (holds_.hanging.count("/share/dest")) {
            holds_.Answer("/share/dest");
        } else {
            holds_.hanging.insert("/share/dest");
        }
    }

    // Another start on this machine, while the program runs: a copy of its settings file, one
    // that names its destination folder through a link, a settings file saved by rename (its node
    // free for the next) made for another station, a station beside it in the same folder with
    // names of its own, one whose folder is on a share that may hang. The station's copies are
    // refused, naming the copy that runs and what they share; the others run.
    void Attempt(int kind) {
        static const std::pair<const char*, const char*> settings[] = {{"/dest", "D"},
                                                                       {"/link/dest", "D"},
                                                                       {"/dest2", "D"},
                                                                       {"/dest", "E"},
                                                                       {"/share/dest", "D"}};
        const bool same = kind < 2;
        const int copy = 5000 + ++attempts_;
        auto machine = std::make_unique<SimulatedMachine>(holds_, copy);
        auto other = std::make_unique<StationHold::Station>(
            *machine, "process " + std::to_string(copy), [](const std::string&) {},
            [](const std::string&) {});
        const std::string why = other->Hold(
            StationHold::RecordsOf(SplitOf(settings[kind].first, settings[kind].second), true));
        Note("a start of " + std::string(settings[kind].first) + " " + settings[kind].second +
             (why.empty() ? " runs" : ": " + why));
        // Only while the program has not yet heard its helper end (it is frozen) may the names
        // be free: the kept file, where it holds one, still refuses that copy; else that copy
        // runs until the program hears it, and stops.
        if (same && why.empty() && !keptHeld_ && !holdLost_.empty() && !intruder_) {
            intruder_ = std::move(other);
            intruderMachine_ = std::move(machine);
            intruderId_ = copy;
            return;
        }
        other->LetGo();
        if (!same) {
            EXPECT_EQ(why, "") << "a station of its own is refused";
            return;
        }
        if (why.empty()) {
            EXPECT_FALSE(holdLost_.empty()) << "a second copy of the station holds it";
            EXPECT_TRUE(keptHeld_) << "a second copy of the station runs beside it";
            return;
        }
        EXPECT_NE(why.find("process " + std::to_string(intruder_ ? intruderId_ : pid_)),
                  std::string::npos)
            << why;
        EXPECT_NE(why.find("/dest/"), std::string::npos) << why;
    }

    // The program hears that its helper ended, as soon as it runs: it holds its station again.
    void HearHelperEnded() {
        if (holdLost_.empty() || !holds_.watches.count(pid_)) return;
        holds_.watches[pid_](std::exchange(holdLost_, {}));
        if (intruder_) {
            EXPECT_NE(stopAsked_.find("runs in another copy of the program now: process 5"),
                      std::string::npos)
                << "the program runs on beside a second copy: " << stopAsked_;
            intruder_->LetGo();
            intruder_.reset();
            intruderMachine_.reset();
            stopAsked_.clear();
            return End();
        }
        EXPECT_FALSE(holds_.NamesOf(pid_).empty()) << "the station is not held again";
    }

    // A frozen program runs again: its break, late, has its line.
    void Thaw() {
        const Key late{kErr, std::to_string(started_) + " late after a freeze #" +
                                 std::to_string(++thaws_) + " ."};
        ++made_[late];
        fresh_.insert(late);
        KeptLines::Append(late.first, late.second);
    }

    // A line of the break played, the next break begun when it has none left.
    void MakeLine() {
        if (next_ >= lines_.size()) {
            plays_[++started_] = 1;
            Begin(started_, 1);
        }
        const auto& [file, text] = lines_[next_++];
        ++made_[{file, text}];
        Note("made " + file + ": " + text);
        fresh_.insert({file, text});
        KeptLines::Append(file, text);
    }
    void Begin(int number, int play) {
        const std::string played = " #" + std::to_string(play);
        lines_ = {{kDone, DoneLine(number, play)}};
        for (int advert = 1; advert <= 1 + number % 3; ++advert) {
            const std::string name = std::to_string(number) + "." + std::to_string(advert);
            lines_.push_back({retiredNow_ ? kRec : kOld,
                              name + played + " advert " + std::string(40, 'a' + advert) + " ."});
            lines_.push_back({kDone, name + played + " advert played ."});
        }
        // Two identical lines stay two (adverts passed over in one second).
        if (number % 3 != 1)
            for (int twice = 0; twice < 2; ++twice)
                lines_.push_back({kErr, std::to_string(number) + played + " passed over ."});
        next_ = 0;
    }

    // A start as the program makes it: maybe beside a copy holding the kept file, maybe with
    // that file read-only; then the break under way plays again (late) unless the record of
    // breaks done holds it.
    void Start(bool faults = true) {
        // An earlier build kept the lines at one of the earlier places (it never took another's).
        const std::string& earlier = kEarlier[static_cast<size_t>(Below(2))];
        if (faults && Below(8) == 0 && disk_.names.count(kKept) &&
            ReadKept(disk_.Text(kKept)).taken.empty() &&
            ReadKept(disk_.Text(earlier)).lines.empty()) {
            disk_.names[earlier] = disk_.names[kKept];
            disk_.names.erase(kKept);
        }
        if (faults && Below(8) == 0) {
            Restart();
            disk_.otherCopy = 4242;
            const std::string before = disk_.Text(kKept);
            EXPECT_NE(KeptLines::KeepOnThisMachine(kKept).find("(process 4242)"),
                      std::string::npos);
            EXPECT_EQ(disk_.Text(kKept), before) << "the other copy's file is left as it is";
            disk_.otherCopy = 0;
        }
        Restart();
        if (faults && Below(6) == 0) disk_.keptError = Below(2) ? EROFS : ENOSPC;
        disk_.placesKept = disk_.keptError != EROFS;
        EXPECT_EQ(station_->Hold(StationHold::RecordsOf(SplitOf("/dest", "D"), true)), "")
            << "the station's start is refused by a copy that ended";
        keptHeld_ = disk_.keptError != EROFS || disk_.names.count(kKept);
        EXPECT_EQ(KeptLines::KeepOnThisMachine(kKept, kEarlier), "");
        retiredNow_ = retired_;
        if (retiredNow_ && disk_.collecting != kRec) {
            disk_.collecting = kRec;
            disk_.collectorHolds = false;
        }
        if (retired_)
            KeptLines::LetGoUnless(
                [](const std::string& file) { return FolderOf(file) != "/old"; });
        const std::optional<std::set<int>> done = DoneBreaks();
        if (next_ < lines_.size() && done && !done->count(started_))
            Begin(started_, ++plays_[started_]);
        else
            next_ = lines_.size();
    }
    void Restart() {
        Note("start");
        for (const std::string& path : {kKept, kOldKept, kBesideKept})
            Note(path + " holds:\n" + disk_.Text(path));
        Note(kDone + " holds:\n" + disk_.Text(kDone));
        disk_.NewProgram(ended_);
        ended_ = false;
        fresh_.clear();
        KeptLines::UseDisk(&disk_);
        station_.reset();
        machine_.reset();
        holdLost_.clear();
        pid_ = 100 + ++starts_;
        machine_ = std::make_unique<SimulatedMachine>(holds_, pid_);
        station_ = std::make_unique<StationHold::Station>(
            *machine_, "process " + std::to_string(pid_), [](const std::string&) {},
            [this](const std::string& why) { stopAsked_ = why; });
    }
    // The breaks the record of breaks done holds, as read at a start; none when it cannot be
    // read in time (every break under way then counts as done).
    std::optional<std::set<int>> DoneBreaks() {
        auto read = std::make_shared<std::optional<KeptLines::FileText>>();
        KeptLines::Read(kDone, [read](const KeptLines::FileText& text) { *read = text; });
        for (int i = 0; i < 40 && !*read && !disk_.dead; ++i)
            if (!disk_.AnswerOne()) disk_.RunOne();
        if (!*read || (*read)->error != 0) return std::nullopt;
        std::set<int> done;
        std::map<Key, int> lines;
        CountLines(kDone, (*read)->text, lines);
        static const std::regex played("(\\d+) played #\\d+ \\.");
        std::smatch match;
        for (const auto& [key, count] : lines)
            if (std::regex_match(key.second, match, played)) done.insert(std::stoi(match[1]));
        return done;
    }
    void End(bool faults = true) {
        Note("end");
        if (!disk_.dead) {
            ending_ = true;
            KeptLines::WriteBeforeEnd();
            ending_ = false;
            NoteHanging();
            KeptLines::EndOfRun();
            station_->LetGo();
            ended_ = true;
        }
        Start(faults);
    }
    // Every line written, the retries going on as they do each second.
    void Drain() {
        for (int i = 0; i < 5000 && (KeptLines::Count() > 0 || disk_.Busy()); ++i)
            if (!disk_.RunOne() && !disk_.AnswerOne()) KeptLines::RetryNow();
    }
    // The collector takes the station's .REC, and empties it on disk; a write hanging there holds
    // it off.
    void Collect() {
        const std::string& file = disk_.collecting;
        Note("collected " + file);
        if (disk_.LockedByStall(file)) return;
        disk_.collected[file] += disk_.Text(file) + "\n"; // each take read apart
        disk_.Bytes(file).clear();
        disk_.Sync(disk_.names[file]);
        disk_.collectorHolds = false;
    }

    // A line inside a write that hangs as the program ends or is killed, and not kept, may go
    // in any time later: the next start cannot know it.
    void NoteHanging() {
        placedAtStop_.clear();
        for (const std::string& path : KeptFiles())
            for (const KeptLines::KeptLine& line : ReadKeptFile(disk_.Text(path), SIZE_MAX).lines)
                placedAtStop_[line.fileName] += line.placed ? 1 : 0;
        std::map<Key, int> hanging, kept;
        for (const auto& [file, bytes] : disk_.Hanging())
            CountLines(file, bytes, hanging);
        for (const std::string& path : KeptFiles())
            for (const KeptLines::KeptLine& line : ReadKept(disk_.Text(path)).lines)
                ++kept[{line.fileName, line.line}];
        for (const auto& [key, count] : hanging)
            if (kept[key] == 0) unsure_.insert(key);
    }

    // Lines said lost, or said to be written again maybe twice. A stop loses only lines of a
    // file that cannot take them: none waits for another file.
    void Heard(const std::string& text) {
        Note("heard: " + text);
        static const std::regex lost("(\\d+) (kept )?lines for (\\S+) lost: .*"),
            twice("(\\d+) lines for (\\S+) that were being written when the program stopped are "
                  "written again, .*");
        static const std::regex unread("Lines an earlier run kept in (\\S+) are not read: .*");
        std::smatch match;
        // Its done lines are not known: their breaks may play again.
        if (std::regex_match(text, match, unread))
            for (const KeptLines::KeptLine& line : ReadKept(disk_.Text(match[1])).lines)
                if (line.fileName == kDone) unsure_.insert({kDone, line.line});
        if (std::regex_match(text, match, twice)) {
            twice_[match[2]] += std::stoi(match[1].str());
            // Only lines that went into their file at least once, or that a kept file named as
            // going in when the program stopped, may be there twice.
            int appended = 0;
            for (const auto& [key, times] : appended_)
                if (key.first == match[2]) appended += std::min(times, made_[key]);
            EXPECT_LE(std::stoi(match[1].str()), appended + placedAtStop_[match[2]])
                << "said doubtful, never written: " << text;
        }
        if (!std::regex_match(text, match, lost)) return;
        said_[match[3]] += std::stoi(match[1].str());
        // Identical lines (the .ERR's) wait for each other while this machine's disk refuses.
        EXPECT_TRUE(!ending_ || match[2].length() == 0 || match[3] == kErr ||
                    disk_.Failing(match[3]))
            << "a stop loses lines of a file that takes them: " << text;
    }
    // While this machine's disk takes every record, each line this run made has its own place
    // there, synced, before it goes into its file. A line no place names takes the file's last
    // place: here one past its end.
    void Placed(const std::string& path, const std::string& bytes) {
        std::map<Key, int> lines;
        Note("appended to " + path + ": " + bytes);
        CountLines(path, bytes, lines);
        for (const auto& [key, count] : lines)
            appended_[key] += count;
        if (!disk_.placesKept) return;
        const KeptLines::Place past{999999999999, 1};
        const std::string kept = disk_.Text(kKept, true) + KeptLines::WrittenRecord(path, 0, past);
        std::map<std::string, std::vector<uint64_t>> places; // of its lines kept, in order
        for (const KeptLines::KeptLine& line : ReadKept(kept).lines)
            if (line.fileName == path) places[line.line].push_back(line.place.offset);
        std::map<Key, int> going;
        CountLines(path, bytes, going);
        for (const auto& [key, count] : going) {
            const std::vector<uint64_t>& named = places[key.second];
            for (size_t i = 0; fresh_.count(key) && i < named.size() && i < size_t(count); ++i)
                EXPECT_NE(named[i], past.offset)
                    << key.second << " goes into " << path << " before its place is kept";
        }
    }

    // The kept files a start reads lines from: this machine's, and those of the earlier places
    // that no kept file records as taken as they are now.
    std::vector<std::string> KeptFiles() const {
        std::vector<std::string> files{kKept};
        std::vector<KeptLines::TakenFile> taken;
        for (const std::string& path : {kKept, kOldKept, kBesideKept})
            for (const KeptLines::TakenFile& file : ReadKept(disk_.Text(path)).taken)
                taken.push_back(file);
        for (const std::string& path : kEarlier) {
            const KeptLines::TakenFile now = KeptLines::TakenOf(path, disk_.Text(path));
            if (std::none_of(taken.begin(), taken.end(), [&](const KeptLines::TakenFile& file) {
                    return file.path == path && file.size == now.size && file.check == now.check;
                }))
                files.push_back(path);
        }
        return files;
    }

    // What a kill or a power cut left: a line with its record in the kept file is in its file or
    // kept as not yet written there (read past any limit: a start says those lost). What it may
    // lose: the lines neither in their files nor in the kept file.
    void Killed() {
        Note(disk_.cutting ? "power cut" : "killed");
        holds_.LetGo(pid_);
        NoteHanging();
        std::map<Key, int> found = Found(), recorded, unwritten;
        std::map<std::string, int> lost, unrecorded;
        for (const std::string& path : KeptFiles()) {
            const std::string kept = disk_.Text(path);
            CountRecords(kept, recorded, lost);
            for (const KeptLines::KeptLine& line : ReadKeptFile(kept, SIZE_MAX).lines)
                ++unwritten[{line.fileName, line.line}];
        }
        for (const auto& [key, records] : recorded)
            EXPECT_GE(found[key] + unwritten[key], std::min(records, made_[key]))
                << key.second << " is counted written in " << key.first << " but lost by a "
                << (disk_.cutting ? "power cut" : "kill");
        for (const auto& [key, made] : made_) {
            const int missing = std::max(0, made - found[key]);
            // Of identical lines, which are kept cannot be told.
            unrecorded[key.first] += made > 1 ? missing : std::max(0, missing - recorded[key]);
        }
        // Lines said lost are counted once.
        for (const auto& [file, count] : unrecorded)
            risk_[file] = std::max(risk_[file], count - lost[file] - said_[file]);
    }

    std::mt19937 random_;
    SimulatedDisk disk_;
    std::deque<std::string> journal_;
    SimulatedHolds holds_;
    std::unique_ptr<SimulatedMachine> machine_;
    std::unique_ptr<StationHold::Station> station_;
    int pid_ = 0, starts_ = 0, attempts_ = 0, frozen_ = 0, thaws_ = 0;
    std::vector<std::string> holdLost_; // the program's names, its helper ended unheard
    std::unique_ptr<SimulatedMachine> intruderMachine_;
    std::unique_ptr<StationHold::Station> intruder_; // a copy that took them meanwhile
    std::string stopAsked_;
    int intruderId_ = 0;
    bool keptHeld_ = false, ended_ = false;
    std::map<Key, int> appended_;             // lines appended to their files, whole or in part
    std::map<std::string, int> placedAtStop_; // lines the kept files named as going in, by file
    int teller_ = 0;
    std::map<Key, int> made_;
    std::set<Key> fresh_;  // made by the program running
    std::set<Key> unsure_; // inside a write hanging at an end, on no disk of ours
    std::map<std::string, int> said_, risk_, twice_;
    std::map<int, int> plays_;
    std::vector<Key> lines_;
    size_t next_ = 0;
    int started_ = 0;
    bool retired_ = false, retiredNow_ = false, ending_ = false, troubled_ = false;
};

} // namespace

TEST(KeptLinesSimulation, EveryLineOnceOrSaidLostThroughKillsFailuresAndCollectors) {
    TestSupport::ScratchDir traces;
    qputenv("VNTZEL_SYSTEMDRIVE", QByteArray::fromStdString(traces.Path()));
    const char* given = std::getenv("VNTZEL_TEST_SEED");
    const char* many = std::getenv("VNTZEL_TEST_SCHEDULES");
    const bool one = given && *given;
    const unsigned first = one ? static_cast<unsigned>(std::strtoul(given, nullptr, 10)) : 1;
    const unsigned count = many && *many ? static_cast<unsigned>(std::strtoul(many, nullptr, 10))
                           : one         ? 1
                                         : kSchedules;
    for (unsigned seed = first; seed < first + count; ++seed) {
        std::string journal;
        {
            Schedule schedule(seed);
            schedule.Run(kSteps);
            schedule.Check();
            journal = schedule.Journal();
        }
        if (::testing::Test::HasFailure()) {
            if (one) std::cout << journal;
            std::cout << "seed " << seed << " (VNTZEL_TEST_SEED replays it)" << std::endl;
            break;
        }
    }
    qunsetenv("VNTZEL_SYSTEMDRIVE");
}
