// The kept lines on a simulated disk that fails (ENOSPC, EIO, EROFS), crawls or stops the
// program at any of its operations (this machine's file's and each record file's), through
// seeded random schedules of breaks played, kills, ends, starts (with this machine's file
// read-only, beside a copy that holds it, with a folder the settings retired) and a collector
// that locks and empties the .REC. Each schedule ends with every disk mended and is checked:
// no line is in its files twice; a line missing was said lost with its count, or was on no disk
// at a kill; no break is done twice unless its done line was lost so; this machine's file holds
// no line once all are written. A run plays 3000 schedules of 250 steps from a random seed, printed
// on failure; VNTZEL_TEST_SEED replays one.
#include "support/TestSupport.h"

#include "core/GeneralFunctions.h"
#include "core/KeptDisk.h"
#include "core/KeptFile.h"
#include "core/KeptLines.h"
#include "platform/AppendFile.h"

#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <regex>
#include <set>
#include <sstream>

namespace {

const std::string kKept = "/win/VNTZEL.KEPT", kRec = "/dest/D.REC", kErr = "/dest/D.ERR",
                  kDone = "/dest/D.DONE", kOld = "/old/D.REC";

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

// A disk held in memory, its lanes run one job at a time in an order the schedule picks.
class SimulatedDisk final : public KeptLines::Disk {
public:
    explicit SimulatedDisk(std::mt19937& random) : random_(random) {}

    // Files (what a kill leaves): path -> node -> bytes; what the collector took.
    std::map<std::string, int> names;
    std::map<int, std::string> nodes;
    std::string collected;
    // Faults.
    int keptError = 0;                      // this machine's disk refuses records
    std::map<std::string, int> folderError; // a folder refuses lines
    bool collectorHolds = false;
    long otherCopy = 0; // the process id of a copy holding the kept file
    std::set<std::string> crawling;
    // The program: stopped at operation killAt, said to onKill.
    uint64_t ops = 0, killAt = 0;
    bool dead = false;
    std::function<void()> onKill;

    std::string& Bytes(const std::string& path) {
        if (!names.count(path)) names[path] = next_++;
        return nodes[names[path]];
    }
    std::string Text(const std::string& path) const {
        return names.count(path) ? nodes.at(names.at(path)) : "";
    }
    void NewProgram() {
        lanes_.clear();
        answers_.clear();
        fds_.clear();
        dead = false;
        killAt = 0;
        crawling.clear();
    }
    // Runs the next job of a lane that does not crawl; false when none can run.
    bool RunOne() {
        std::vector<std::string> ready;
        for (const auto& [lane, jobs] : lanes_)
            if (!jobs.empty() && !crawling.count(lane)) ready.push_back(lane);
        if (ready.empty() || dead) return false;
        auto& jobs = lanes_[ready[random_() % ready.size()]];
        Work work = std::move(jobs.front());
        jobs.pop_front();
        work.job();
        if (!dead) answers_.push_back(std::move(work.done));
        return true;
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

    Opened OpenKept(const std::string& path) override {
        if (Stops()) return {-1, EIO, false, 0};
        if (otherCopy) return {-1, EWOULDBLOCK, false, otherCopy};
        if (keptError == EROFS && !names.count(path)) return {-1, EROFS, false, 0};
        Bytes(path);
        return {Open(path), keptError == EROFS ? EROFS : 0, keptError != EROFS, 0};
    }
    int ReplaceKept(int fd, const std::string& path, const std::string& bytes) override {
        if (dead) return Fail(EIO);
        if (Dies()) {
            if (random_() % 2) Rename(path, bytes); // the kill came after the rename
            return Kill(), Fail(EIO);
        }
        if (keptError) return Fail(keptError);
        fds_.erase(fd);
        Rename(path, bytes);
        return Open(path);
    }
    int AddKept(int fd, const std::string& bytes, bool emptyFirst) override {
        if (dead) return EIO;
        const bool dies = Dies();
        std::string& file = nodes[fds_[fd]];
        // A full disk still lets a file be emptied.
        if (emptyFirst && (dies || keptError == 0 || keptError == ENOSPC)) file.clear();
        return Write(file, bytes, dies, keptError);
    }
    int SyncKept(int, const std::string&) override {
        return Stops() ? EIO : keptError == EIO ? EIO : 0;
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
    bool Append(const std::string& path, const std::string& bytes, std::function<void(int)> synced,
                std::chrono::milliseconds) override {
        if (dead) return Refused(EIO);
        const bool dies = Dies();
        const int refused = collectorHolds && path == kRec ? EWOULDBLOCK : ErrorOf(path);
        if (refused && !dies) return Refused(refused);
        std::string& file = Bytes(path);
        const char last = file.empty() ? '\n' : file.back();
        const std::string lineEnd = last == '\n' ? "" : last == '\r' ? "\n" : "\r\n";
        if (Write(file, lineEnd + bytes, dies, 0) != 0) return Refused(EIO);
        Post(
            Platform::SyncLane(path), "", [] {}, [synced] { synced(0); });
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
    };
    bool Dies() { return killAt != 0 && ++ops >= killAt; }
    void Kill() {
        dead = true;
        if (onKill) onKill();
    }
    // The program is dead, or stops at this operation (which then has no effect).
    bool Stops() {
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
        if (error) return error;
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
    void Rename(const std::string& path, const std::string& bytes) {
        names[path] = next_++;
        nodes[names[path]] = bytes;
    }

    std::mt19937& random_;
    int next_ = 1, nextFd_ = 3;
    std::map<int, int> fds_; // fd -> node
    std::map<std::string, std::deque<Work>> lanes_;
    std::deque<std::function<void()>> answers_;
    std::chrono::steady_clock::time_point now_{};
};

// One schedule: a station that plays breaks, whose lines go to the .REC (in a folder the
// settings may retire), the .ERR and the .DONE, through what the seed picks.
class Schedule {
public:
    explicit Schedule(unsigned seed) : random_(seed), disk_(random_) {
        disk_.onKill = [this] { Killed(); };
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
        // Every disk mended, a clean start, all lines written, then the end.
        disk_.keptError = 0;
        disk_.folderError.erase("/dest");
        if (!retired_) disk_.folderError.clear();
        Collect();
        End(false);
        Drain();
        End(false);
    }

    void Check() {
        std::map<Key, int> found;
        for (const std::string& file : {kRec, kErr, kDone, kOld})
            CountLines(file, disk_.Text(file), found);
        CountLines(kRec, disk_.collected, found);
        std::map<std::string, int> missing;
        for (const auto& [key, made] : made_) {
            EXPECT_LE(found[key], made + taken_[key])
                << key.first << " holds this line twice: " << key.second;
            missing[key.first] += std::max(0, made - found[key]);
        }
        for (const auto& [file, count] : missing) {
            EXPECT_LE(count, said_[file] + risk_[file])
                << count << " lines of " << file << " are missing, " << said_[file]
                << " said lost, " << risk_[file] << " on no disk at a kill";
            if (!killed_ && !keptFailed_) {
                EXPECT_LE(said_[file], count) << file << ": more lines said lost than are";
            }
        }
        for (const auto& [number, plays] : plays_) {
            for (int play = 1; play < plays; ++play) {
                const Key done{kDone, DoneLine(number, play)};
                EXPECT_EQ(found[done], 0) << "break " << number << " done twice, its line written";
            }
        }
        const std::string kept = disk_.Text(kKept);
        EXPECT_TRUE(ReadKept(kept).lines.empty()) << "lines left in the kept file:\n" << kept;
        EXPECT_LT(kept.size(), 512u) << kept;
    }

private:
    int Below(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }

    static KeptLines::KeptRead ReadKept(const std::string& text) {
        return KeptLines::ReadKeptFile(
            [&text](char* into, size_t size, uint64_t offset) -> long {
                const size_t got = offset < text.size() ? std::min(size, text.size() - offset) : 0;
                std::copy_n(text.data() + std::min<size_t>(offset, text.size()), got, into);
                return static_cast<long>(got);
            },
            1024);
    }
    static std::string DoneLine(int number, int play) {
        return std::to_string(number) + " played #" + std::to_string(play) + " .";
    }

    void Step() {
        const int pick = Below(100);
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
            if (Below(2)) {
                disk_.keptError = errors[Below(4)];
                keptFailed_ = keptFailed_ || disk_.keptError != 0;
            } else {
                disk_.folderError["/dest"] = errors[Below(3)];
            }
        } else if (pick < 90) {
            const std::string lanes[] = {Platform::AppendLane(kRec), Platform::AppendLane(kOld),
                                         Platform::AppendLane(kDone), "kept " + kKept};
            const std::string& lane = lanes[Below(4)];
            if (!disk_.crawling.erase(lane)) disk_.crawling.insert(lane);
        } else if (pick < 94) {
            disk_.killAt = disk_.ops + 1 + static_cast<uint64_t>(Below(40));
        } else if (pick < 98) {
            End();
        } else if (!retired_) {
            retired_ = true; // from the next start; the folder is gone
            disk_.folderError["/old"] = ENOENT;
        }
    }

    // A line of the break played, the next break begun when it has none left.
    void MakeLine() {
        if (next_ >= lines_.size()) {
            plays_[++started_] = 1;
            Begin(started_, 1);
        }
        const auto& [file, text] = lines_[next_++];
        ++made_[{file, text}];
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
        // Two identical lines stay two.
        if (number % 3 == 0)
            for (int twice = 0; twice < 2; ++twice)
                lines_.push_back({kErr, std::to_string(number) + played + " passed over ."});
        next_ = 0;
    }

    // A start as the program makes it: maybe beside a copy holding the kept file, maybe with
    // that file read-only; then the break under way plays again (late) unless the record of
    // breaks done holds it.
    void Start(bool faults = true) {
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
        if (faults && Below(6) == 0) disk_.keptError = EROFS;
        // A file that cannot be written keeps telling what it holds lost at each start.
        keptFailed_ = keptFailed_ || disk_.keptError != 0;
        EXPECT_EQ(KeptLines::KeepOnThisMachine(kKept), "");
        retiredNow_ = retired_;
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
        disk_.NewProgram();
        KeptLines::UseDisk(&disk_);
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
        if (!disk_.dead) KeptLines::WriteBeforeEnd();
        Start(faults);
    }
    // Every line written, the retries going on as they do each second.
    void Drain() {
        for (int i = 0; i < 5000 && (KeptLines::Count() > 0 || disk_.Busy()); ++i)
            if (!disk_.RunOne() && !disk_.AnswerOne()) KeptLines::RetryNow();
    }
    // The collector takes the .REC. A line it takes that the program does not yet hold as
    // written, in memory or in this machine's file, may come again after a kill: its start
    // cannot tell it was written.
    void Collect() {
        std::map<Key, int> unwritten, taken;
        for (const KeptLines::KeptLine& line : ReadKept(disk_.Text(kKept)).lines)
            ++unwritten[{line.fileName, line.line}];
        if (!disk_.dead) CountLines(kRec, KeptLines::Waiting(kRec), unwritten);
        CountLines(kRec, disk_.Text(kRec), taken);
        for (const auto& [key, count] : taken)
            taken_[key] += std::min(count, unwritten[key]);
        disk_.collected += disk_.Text(kRec) + "\n"; // each take read apart
        disk_.Bytes(kRec).clear();
        disk_.collectorHolds = false;
    }

    void Heard(const std::string& text) {
        if (text.find(" lost: ") == std::string::npos) return;
        static const std::regex lost("(\\d+) (kept )?lines for (\\S+) lost: .*");
        std::smatch match;
        if (std::regex_match(text, match, lost)) said_[match[3]] += std::stoi(match[1].str());
    }
    // What a kill may lose: the lines neither in their files nor in the kept file then.
    void Killed() {
        killed_ = true;
        std::map<Key, int> found, recorded;
        std::map<std::string, int> lost, unrecorded;
        for (const std::string& file : {kRec, kErr, kDone, kOld})
            CountLines(file, disk_.Text(file), found);
        CountLines(kRec, disk_.collected, found);
        CountRecords(disk_.Text(kKept), recorded, lost);
        for (const auto& [key, made] : made_) {
            const int missing = std::max(0, made - found[key]);
            // Of identical lines, which are kept cannot be told.
            unrecorded[key.first] += made > 1 ? missing : std::max(0, missing - recorded[key]);
        }
        for (const auto& [file, count] : unrecorded)
            risk_[file] = std::max(risk_[file], count - lost[file]);
    }

    std::mt19937 random_;
    SimulatedDisk disk_;
    int teller_ = 0;
    std::map<Key, int> made_, taken_;
    std::map<std::string, int> said_, risk_;
    std::map<int, int> plays_;
    std::vector<Key> lines_;
    size_t next_ = 0;
    int started_ = 0;
    bool retired_ = false, retiredNow_ = false, killed_ = false, keptFailed_ = false;
};

} // namespace

TEST(KeptLinesSimulation, EveryLineOnceOrSaidLostThroughKillsFailuresAndCollectors) {
    TestSupport::ScratchDir traces;
    qputenv("VNTZEL_SYSTEMDRIVE", QByteArray::fromStdString(traces.Path()));
    const char* given = std::getenv("VNTZEL_TEST_SEED");
    const unsigned first =
        given ? static_cast<unsigned>(std::strtoul(given, nullptr, 10)) : std::random_device{}();
    const int schedules = given ? 1 : 3000;
    for (int i = 0; i < schedules; ++i) {
        const unsigned seed = first + static_cast<unsigned>(i);
        {
            Schedule schedule(seed);
            schedule.Run(250);
            schedule.Check();
        }
        if (::testing::Test::HasFailure()) {
            std::cout << "seed " << seed << " (VNTZEL_TEST_SEED replays it)" << std::endl;
            break;
        }
    }
    qunsetenv("VNTZEL_SYSTEMDRIVE");
}
