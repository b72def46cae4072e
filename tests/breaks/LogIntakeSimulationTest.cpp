// The intake on a simulated share, through seeded schedules: senders that write in parts with
// pauses, hold or move the file time, rename over the log and send again, with either line end;
// operations that are slow, fail for a while or see the file change; a record of the log last
// taken (.SRC) and a destination that fail; breaks that run; a start without a .SRC, with one
// empty or damaged, or with an empty working log. Each schedule is checked against what the
// intake promises.
#include "BreaksFixture.h"

#include "breaks/LogFetcher.h"
#include "platform/FileImages.h"

#include <QTemporaryDir>
#include <deque>
#include <random>

using namespace BreaksTest;

namespace {

struct Window {
    double from = 0, to = 0;
    int error = 0;
};
using Windows = std::vector<Window>;

int FaultAt(const Windows& windows, double t) {
    for (const Window& w : windows)
        if (t >= w.from && t < w.to) return w.error;
    return 0;
}

struct SimFile {
    std::string bytes;
    int64_t modified = 0, changed = 0;
};

// A write of the sender: the file's bytes now, or the file from renamed over it.
struct Sending {
    double at = 0;
    std::string name, bytes, from;
    bool keepTime = false;
};

// The source share, whose operations each take their time on the program's clock and see the
// sender's writes of that time; the destination folder, at once; and the lanes of the log
// folders, each running one job at a time, the day's look first, each answer coming when the
// share would have ended its job.
class Simulation : public LogFetcher::Disk {
public:
    std::mt19937 rng;
    double now = 0, clock = 0; // the event loop's, and that of the job running
    double slowest = 0;
    std::string source, today, tomorrow, kept;
    bool keptDamaged = false; // the .SRC holds no digest: read, it is no answer
    std::string firstKept;    // the digest the program first went to keep
    std::deque<Sending> plan;
    Windows folderDown, todayFails, tomorrowFails, keptFails, writeFails, keptWriteFails;
    std::map<std::string, SimFile> in;      // the share
    std::map<std::string, std::string> out; // the destination
    std::vector<std::string> written;       // working logs
    // What each file's reads, and the folder's looks, met: 'f'ailed, 'h'eld (refused), 'c'hanging
    // under every read or 'o'k.
    std::map<std::string, std::string> met;
    std::map<std::string, std::vector<double>> metAt;
    int64_t changes = 0;

    double Uniform(double from, double to) {
        return std::uniform_real_distribution<>(from, to)(rng);
    }
    bool Chance(double p) { return Uniform(0, 1) < p; }
    bool OnShare(const std::string& path) const { return path.rfind(source, 0) == 0; }

    void Op(const std::string& path) {
        const double took = OnShare(path) ? Uniform(0, slowest) : 0;
        Platform::Clock::Advance(took);
        for (clock += took; !plan.empty() && plan.front().at <= clock; plan.pop_front()) {
            const Sending& s = plan.front();
            SimFile& file = in[s.name];
            if (!s.from.empty()) file = in[s.from], in.erase(s.from);
            file.changed = ++changes;
            if (!s.from.empty()) continue;
            file.bytes = s.bytes;
            if (!s.keepTime || file.modified == 0) file.modified = static_cast<int64_t>(s.at * 1e9);
        }
    }
    int Fault(const std::string& path) const {
        if (OnShare(path) && FaultAt(folderDown, clock)) return FaultAt(folderDown, clock);
        return FaultAt(path == today      ? todayFails
                       : path == tomorrow ? tomorrowFails
                       : path == kept     ? keptFails
                                          : Windows{},
                       clock);
    }
    void Met(const std::string& path, char what) {
        met[path] += what;
        metAt[path].push_back(clock);
    }

    int FolderError(const std::string& folder) override {
        Op(folder);
        Met(folder, FaultAt(folderDown, clock) ? 'f' : 'o');
        return FaultAt(folderDown, clock);
    }
    bool Look(const std::string& path, Platform::FileFingerprint& print) override {
        Op(path);
        const bool there = OnShare(path) ? in.count(path) > 0 : out.count(path) > 0;
        if (const int error = Fault(path) ? Fault(path) : there ? 0 : ENOENT)
            return errno = error, false;
        const SimFile file = OnShare(path) ? in[path] : SimFile{out[path]};
        print.size = static_cast<int64_t>(file.bytes.size());
        print.modified = file.modified, print.changed = file.changed;
        return true;
    }
    int64_t Size(const std::string& path) override {
        Platform::FileFingerprint print;
        return Look(path, print) ? print.size : -1;
    }
    // As the host's: looked at, read, looked at again; a file that changed meanwhile is read
    // again, three times at most.
    Platform::FileImages::WholeRead Read(const std::string& path) override {
        Platform::FileImages::WholeRead read;
        Platform::FileFingerprint before;
        for (int attempt = 0; attempt < 3 && !read.read && read.error == 0; ++attempt) {
            if (!Look(path, before) || (Op(path), Fault(path) != 0)) {
                read.error = Fault(path) ? Fault(path) : errno;
                break;
            }
            read.bytes = OnShare(path) ? in[path].bytes : out[path];
            read.read = Look(path, read.print) && read.print == before &&
                        read.bytes.size() == static_cast<size_t>(before.size);
        }
        // Changed under every read: still being written.
        read.changing = !read.read && read.error == 0;
        if (read.changing) read.error = EIO;
        Met(path, (read.read && !(path == kept && keptDamaged)) || read.error == ENOENT ? 'o'
                  : read.changing                                                       ? 'c'
                  : read.error == EACCES                                                ? 'h'
                                                                                        : 'f');
        return read;
    }
    bool Replace(const std::string& path, const std::string& bytes) override {
        Op(path);
        if (path == kept && firstKept.empty()) firstKept = bytes.substr(0, 16);
        const int error = path == kept && FaultAt(keptWriteFails, clock)
                              ? FaultAt(keptWriteFails, clock)
                              : FaultAt(writeFails, clock);
        if (error) return errno = error, false;
        out[path] = bytes;
        if (path != kept) written.push_back(bytes);
        return true;
    }

    // Until horizon with the timer every interval, then until every lane is idle.
    void Run(double horizon, double interval, const std::function<void()>& timer) {
        Platform::FileWork::SetPoster([this](const std::string& lane, std::function<void()>& job,
                                             std::function<void()>& done,
                                             Platform::FileWork::Turn turn) {
            if (lane.rfind("fetch:", 0) != 0 && lane.rfind("store:", 0) != 0) return false;
            std::deque<Job>& queue = lanes_[lane].queued;
            const Job work{std::move(job), std::move(done), turn.ahead > 0};
            queue.insert(std::find_if(queue.begin(), queue.end(),
                                      [&](const Job& j) { return work.first && !j.first; }),
                         work);
            return true;
        });
        for (double tick = Uniform(0, interval);;) {
            auto ending = lanes_.end();
            for (auto at = lanes_.begin(); at != lanes_.end(); ++at) {
                Lane& lane = at->second;
                if (!lane.busy && !lane.queued.empty()) {
                    lane.queued.front().job();
                    lane.busy = true, lane.end = clock, lane.done = lane.queued.front().done;
                    lane.queued.pop_front();
                    Platform::Clock::Advance(now - clock);
                    clock = now;
                }
                if (lane.busy && (ending == lanes_.end() || lane.end < ending->second.end))
                    ending = at;
            }
            if (ending == lanes_.end() && tick >= horizon) break;
            const bool ends =
                ending != lanes_.end() && (tick >= horizon || ending->second.end <= tick);
            const double next = ends ? ending->second.end : tick;
            Platform::Clock::Advance(next - now);
            now = clock = next;
            if (ends) {
                ending->second.busy = false;
                if (ending->second.done) ending->second.done();
            } else {
                timer();
                tick += interval;
            }
        }
        Platform::FileWork::SetPoster({});
    }

private:
    struct Job {
        std::function<void()> job, done;
        bool first = false;
    };
    struct Lane {
        std::deque<Job> queued;
        bool busy = false;
        double end = 0;
        std::function<void()> done;
    };
    std::map<std::string, Lane> lanes_;
};

// A version of the day's log, its lines ended as sent; the working log ends each with CR LF.
std::string Version(int n, const std::string& end = "\r\n") {
    std::string text;
    for (int cart = 1; cart <= 3; ++cart)
        text += Full("10:" + std::to_string(10 + 10 * cart) + ":00", "NE", cart, "Advert", 30,
                     "V" + std::to_string(n) + "-" + std::to_string(cart)) +
                end;
    return text;
}

// Up to two windows of trouble within span, each up to longest seconds; and when all is well.
Windows Trouble(Simulation& sim, double p, double span, double longest, int error, double& well) {
    Windows windows;
    for (int n = 0; n < 2; ++n)
        if (sim.Chance(p)) {
            const double from = sim.Uniform(0, span);
            windows.push_back({from, from + sim.Uniform(0.1, longest), error});
            well = std::max(well, windows.back().to);
        }
    return windows;
}

// How often what was met went from c to d (refusals count as neither).
size_t Turns(const std::string& met, char c, char d) {
    size_t turns = 0;
    char last = 'o';
    for (const char now : met)
        if (now != 'h' && now != 'c') turns += last == c && now == d ? 1 : 0, last = now;
    return turns;
}

// Rows of refused opens, between reads, lasting seconds or more.
size_t RefusedFor(const std::string& met, const std::vector<double>& at, double seconds) {
    size_t rows = 0;
    double from = -1; // the first refusal since the last read
    for (size_t i = 0; i < met.size(); ++i) {
        if (met[i] == 'o') from = -1;
        if (met[i] != 'h' || from == -2) continue;
        if (from < 0) from = at[i];
        if (at[i] - from >= seconds) from = -2, ++rows;
    }
    return rows;
}

class IntakeSimulation : public SplitTest {
protected:
    void SetUp() override {
        SplitTest::SetUp();
        for (int cart = 1; cart <= 3; ++cart)
            AddCart(cart, 30, 28);
        MainSettings::Settings().General.LogWarningDays = std::string(168, '1');
    }
    void TearDown() override {
        LogFetcher::UseDisk({});
        SplitTest::TearDown();
    }

    // One schedule: what went wrong, empty when nothing did.
    std::string Schedule(uint32_t seed) {
        auto sim = std::make_shared<Simulation>();
        sim->rng.seed(seed);
        const double interval = std::vector<double>{2, 3, 5, 20}[sim->rng() % 4];
        sim->slowest = std::vector<double>{0, 0.02, 0.4, 2.0}[sim->rng() % 4];
        // Real folders for the error file, in memory where they can be: it is synced at each line.
        const std::string root = (memory.isValid() ? memory.path().toStdString() : dir.Path()) +
                                 "/" + std::to_string(seed);
        sim->source = root + "/source";
        const std::string dest = root + "/dest", working = dest + "/" + LogName(kDec7);
        for (const std::string& folder : {sim->source, dest})
            std::filesystem::create_directories(folder);
        Split() = {};
        TestSupport::UseTestSplit(Split(), sim->source, dest);
        Split().LogUpdateInterval = static_cast<int16_t>(interval);
        sim->today = sim->source + "/" + LogName(kDec7);
        sim->tomorrow = sim->source + "/" + LogName(kDec7 + 1);
        sim->kept = LogFetcher::KeptPath(working);

        // Today's first version taken before the start, tomorrow's there; then the sendings,
        // the first maybe while the program was stopped.
        sim->plan = {{-1e3, sim->today, Version(0), "", false},
                     {-1e3, sim->tomorrow, Version(9), "", false}};
        // At the start: the record of the log taken, or none, or one empty or damaged; the
        // working log, or an empty one. Without a record the first text read is taken as the one
        // the working log holds: nothing is sent until it has been read.
        const int start = static_cast<int>(sim->rng() % 8);
        sim->out[working] = start == 0 ? "" : Version(0);
        if (start != 1) sim->out[sim->kept] = LogFetcher::DigestOf(Version(0)) + "\r\n";
        if (start == 2 || start == 3) sim->out[sim->kept] = start == 2 ? "" : "0x1f?\r\n";
        sim->keptDamaged = start == 2 || start == 3;
        double t = start == 1 ? 3 * interval + 40 * sim->slowest + 1
                              : sim->Uniform(-3 * interval, 3 * interval);
        int version = 0;
        for (int count = 1 + static_cast<int>(sim->rng() % 3); count > 0; --count) {
            version += sim->Chance(0.3) && version > 0 ? 0 : 1;
            const std::string text = Version(version, sim->Chance(0.5) ? "\n" : "\r\n");
            const bool rename = sim->Chance(0.3), keepTime = sim->Chance(0.5);
            const std::string name = rename ? sim->source + "/~send.tmp" : sim->today;
            const int parts = 1 + static_cast<int>(sim->rng() % 4);
            for (int part = 0; part <= parts; ++part, t += sim->Uniform(0, 0.8 * interval))
                sim->plan.push_back(
                    {t, name, text.substr(0, text.size() * part / parts), "", keepTime});
            if (rename) sim->plan.push_back({t, sim->today, "", name, keepTime});
            t += sim->Chance(0.5) ? sim->Uniform(0, 0.8 * interval) : sim->Uniform(1, 6) * interval;
        }
        const double span = t + 5 * interval;
        const bool refusing = sim->Chance(0.5);
        double well = t, ignored = 0;
        sim->folderDown =
            Trouble(*sim, 0.3, span, 6 * interval, sim->Chance(0.5) ? ENOTCONN : EIO, well);
        sim->todayFails =
            Trouble(*sim, 0.3, span, refusing ? 120 : 6 * interval, refusing ? EACCES : EIO, well);
        sim->tomorrowFails = sim->Chance(0.3)
                                 ? Windows{{0, 1e9, ELOOP}}
                                 : Trouble(*sim, 0.4, span, 10 * interval, EIO, ignored);
        sim->keptFails = Trouble(*sim, 0.3, span, 6 * interval, EIO, well);
        if (sim->Chance(0.3)) { // at the start
            sim->keptFails.push_back({0, sim->Uniform(0, 4 * interval), EIO});
            well = std::max(well, sim->keptFails.back().to);
        }
        sim->writeFails = Trouble(*sim, 0.5, span, 4 * interval, EIO, well);
        sim->keptWriteFails = Trouble(*sim, 0.3, span, 4 * interval, ENOSPC, well);
        // Two looks an interval apart once all is well, each read at most three times on the
        // slowest share, and waiting for one job ahead.
        const double bound = 4 * interval + 40 * sim->slowest + 1;

        TestSupport::ToldProblems told;
        TestSupport::ScriptedBoxes boxes;
        std::vector<std::string> toldHeld; // said of today's log while its open was refused
        const int teller = GeneralFunctions::AddProblemTeller([&](const std::string& text) {
            const std::string& met = sim->met[sim->today];
            if (!met.empty() && met.back() == 'h' &&
                text.find(sim->today + " is still") != std::string::npos)
                toldHeld.push_back(text);
        });
        LogFetcher::UseDisk(sim);
        Platform::FileImages::Put(working, sim->out[working]);
        engine = std::make_unique<SplitEngine>(&sender, &players);
        if (!ZEL_Common::OpenLogForDate(1, kDec7) && start != 0)
            return "the working log did not open";
        // Breaks run now and then: nothing is taken while one runs.
        const Windows breaks = Trouble(*sim, 0.5, span, 2 * interval, 1, well);
        bool takenInABreak = false;
        Platform::FileImages::Bytes last = Platform::FileImages::Find(working).bytes;
        sim->Run(well + bound, interval, [&] {
            const Platform::FileImages::Bytes now = Platform::FileImages::Find(working).bytes;
            takenInABreak = takenInABreak || (Breaks::State().BreakRunning && now != last);
            last = now;
            Breaks::State().BreakRunning = FaultAt(breaks, sim->now) != 0;
            engine->tmrLogUpdateInterval_Timer();
        });
        Breaks::State().BreakRunning = false;
        engine.reset();
        LogFetcher::UseDisk({});
        GeneralFunctions::RemoveProblemTeller(teller);
        Platform::Clock::Advance(-sim->now);
        Platform::FileNumbers::CloseAll();
        for (int16_t player = 1; player <= players.count; ++player)
            players.cart[player] = 0, players.info[player] = {};

        std::ostringstream wrong;
        for (const std::string& text : sim->written)
            if (text.find("-3\r\n") == std::string::npos) wrong << "part of a log taken: " << text;
        // A damaged record takes nothing; without one, the first text read stands for the
        // working log: when that was the last version it is not taken again.
        const bool stands = start == 1 && sim->firstKept == LogFetcher::DigestOf(Version(version));
        const std::string expected = sim->keptDamaged || stands ? Version(0) : Version(version);
        if (takenInABreak) wrong << "a log taken while a break ran\n";
        if (sim->out[working] != expected)
            wrong << "version " << version << " not taken " << bound << " s after all was well at "
                  << well << " s (interval " << interval << " s, operations up to " << sim->slowest
                  << " s)\n";
        // A restart keeps the working log as it is: its record names the delivery it holds.
        if (!sim->keptDamaged &&
            sim->out[sim->kept] !=
                (stands ? sim->firstKept : LogFetcher::DigestOf(sim->out[working])) + "\r\n")
            wrong << "the record of the log last taken names another delivery\n";
        // Each failure said once for what has it, with its cause, and its return once.
        auto said = [&](const std::string& path, const std::string& text) {
            return told.Count(path + text);
        };
        auto saidTurns = [&](const std::string& path, const std::string& failed,
                             const std::string& back, const std::string& met) {
            if (said(path, failed) != Turns(met, 'o', 'f') ||
                said(path, back) != Turns(met, 'f', 'o'))
                wrong << path << "'s failures said wrong for " << met << "\n";
        };
        saidTurns("folder " + sim->source, " cannot be read", " answers again",
                  sim->met[sim->source]);
        for (const std::string& file : {sim->today, sim->tomorrow})
            saidTurns(file, " cannot be read (", " can be read again", sim->met[file]);
        // The record is said once it has failed for three intervals: for some failures only.
        if (sim->keptDamaged
                ? said(sim->kept, " cannot be read (") > 1 ||
                      said(sim->kept, " can be read again") > 0
                : said(sim->kept, " cannot be read (") > Turns(sim->met[sim->kept], 'o', 'f') ||
                      said(sim->kept, " cannot be read (") != said(sim->kept, " can be read again"))
            wrong << sim->kept << "'s failures said wrong for " << sim->met[sim->kept] << "\n";
        if (said(sim->kept, " cannot be written (") != said(sim->kept, " is written again"))
            wrong << sim->kept << "'s failed writes said wrong\n";
        const double rights = std::max(60.0, 10 * interval) + 2 * sim->slowest + 0.1;
        if (said(sim->today, " is still refused") <
            RefusedFor(sim->met[sim->today], sim->metAt[sim->today], rights))
            wrong << "a refusal of " << rights << " s not said as a matter of rights\n";
        for (const std::string& text : toldHeld)
            if (text.find("Permission denied") == std::string::npos)
                wrong << "a refused open said without its cause: " << text << "\n";
        if (said(sim->tomorrow, " is still") != 0)
            wrong << "a log that never changes said changing\n";
        if (!wrong.str().empty())
            for (const std::string& text : told.Told())
                wrong << "  told: " << text << "\n";
        return wrong.str();
    }

    QTemporaryDir memory{"/dev/shm/vntzel-intake-XXXXXX"};
};

} // namespace

TEST_F(IntakeSimulation, EveryScheduleTakesOnlyWholeLogsInTimeAndSaysEachFailureOnceForItsOwner) {
    // VNTZEL_SIM_SEED=N runs the schedules from seed N on.
    const char* chosen = std::getenv("VNTZEL_SIM_SEED");
    const uint32_t from = chosen ? static_cast<uint32_t>(std::strtoul(chosen, nullptr, 10)) : 1;
    for (uint32_t seed = from; seed < from + 2000; ++seed) {
        const std::string wrong = Schedule(seed);
        ASSERT_TRUE(wrong.empty()) << "seed " << seed << ":\n" << wrong;
    }
}
