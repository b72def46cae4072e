// The intake on a simulated share, through seeded schedules of a station's days on one running
// split: senders that write in parts with pauses (a copier sizing the file first), hold or move the
// file time, rename over the log and send again, with either line end; operations that are slow,
// fail for a while or see the file change; a record of the log last taken (.SRC) and a destination
// that fail; breaks that run, the day's last one played to its end before midnight or across it;
// the next day's log delivered long before, in the evening, after midnight or never; a start
// without a .SRC, with one empty or damaged, or with an empty working log. Each schedule starts
// clean and is checked against what the intake promises.
#include "BreaksFixture.h"

#include "breaks/LogFetcher.h"
#include "platform/FileImages.h"

#include <QTemporaryDir>
#include <deque>
#include <limits>
#include <random>

using namespace BreaksTest;

namespace {

constexpr double kNever = std::numeric_limits<double>::infinity();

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

bool Overlaps(const Windows& windows, double from, double to) {
    return std::any_of(windows.begin(), windows.end(),
                       [&](const Window& w) { return w.from < to && w.to > from; });
}

struct SimFile {
    std::string bytes;
    int64_t modified = 0, changed = 0;
};

// A write of a sender: the file's bytes now, or the file from renamed over it.
struct Sending {
    double at = 0;
    std::string name, bytes, from;
    bool keepTime = false;
};

// What the world holds for a stretch of time: the senders' writes and the windows of trouble,
// by folder and by file, and the breaks that run.
struct Plan {
    std::vector<Sending> sendings;
    Windows folderDown, writeFails, breaks;
    std::map<std::string, Windows> fails, writeFailsOf;

    void Shift(double by) {
        auto shift = [by](Windows& windows) {
            for (Window& w : windows)
                w.from += by, w.to += by;
        };
        for (Sending& s : sendings)
            s.at += by;
        for (Windows* windows : {&folderDown, &writeFails, &breaks})
            shift(*windows);
        for (auto* of : {&fails, &writeFailsOf})
            for (auto& [path, windows] : *of)
                shift(windows);
    }
};

// The source share, whose operations each take their time on the program's clock and see the
// senders' writes of that time; the destination folder, at once; and the lanes of the log
// folders, each running one job at a time, the day's look first, each answer coming when the
// share would have ended its job. The program's clock is the world's, moved on by the jobs and
// rewound as each job's answer waits for its time.
class Simulation : public LogFetcher::Disk {
public:
    std::mt19937 rng;
    double now = 0, clock = 0; // the event loop's, and that of the job running
    double slowest = 0;
    double late = 0; // a loaded machine: each look comes up to this late
    std::string source;
    std::string damaged;   // a .SRC that holds no digest: read, it is no answer
    std::string keptFirst; // the .SRC of the first day, and the digest first written to it
    std::string firstKept;
    Plan world;
    std::deque<Sending> plan;
    std::map<std::string, SimFile> in;                           // the share
    std::map<std::string, std::string> out;                      // the destination
    std::vector<std::pair<std::string, std::string>> written;    // working logs
    std::function<bool()> onAir;                                 // a break plays
    std::function<void(double)> play;                            // the players move on
    std::function<void(const std::function<void()>&)> answering; // an answer runs through it
    // What each file's reads, and the folder's looks, met: 'f'ailed, 'h'eld (refused), 'c'hanging
    // under every read or 'o'k; and when each read ended and whether it found the file ('y'),
    // found none ('n') or could not tell ('?').
    std::map<std::string, std::string> met;
    std::map<std::string, std::vector<double>> metAt;
    std::map<std::string, std::vector<std::pair<double, char>>> found;
    int64_t changes = 0;

    double Uniform(double from, double to) {
        return std::uniform_real_distribution<>(from, to)(rng);
    }
    bool Chance(double p) { return Uniform(0, 1) < p; }
    bool OnShare(const std::string& path) const { return path.rfind(source, 0) == 0; }

    // The world's plan joins what is planned already, in the order of its times.
    void Add(const Plan& more) {
        plan.insert(plan.end(), more.sendings.begin(), more.sendings.end());
        std::stable_sort(plan.begin(), plan.end(),
                         [](const Sending& a, const Sending& b) { return a.at < b.at; });
        auto join = [](Windows& to, const Windows& from) {
            to.insert(to.end(), from.begin(), from.end());
        };
        join(world.folderDown, more.folderDown);
        join(world.writeFails, more.writeFails);
        join(world.breaks, more.breaks);
        for (const auto& [path, windows] : more.fails)
            join(world.fails[path], windows);
        for (const auto& [path, windows] : more.writeFailsOf)
            join(world.writeFailsOf[path], windows);
    }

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
    int Fault(const std::string& path) {
        if (OnShare(path) && FaultAt(world.folderDown, clock))
            return FaultAt(world.folderDown, clock);
        const auto at = world.fails.find(path);
        return at == world.fails.end() ? 0 : FaultAt(at->second, clock);
    }
    void Met(const std::string& path, char what) {
        met[path] += what;
        metAt[path].push_back(clock);
    }

    int FolderError(const std::string& folder) override {
        Op(folder);
        Met(folder, FaultAt(world.folderDown, clock) ? 'f' : 'o');
        return FaultAt(world.folderDown, clock);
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
        Met(path, (read.read && path != damaged) || read.error == ENOENT ? 'o'
                  : read.changing                                        ? 'c'
                  : read.error == EACCES                                 ? 'h'
                                                                         : 'f');
        found[path].push_back({clock, read.error == ENOENT         ? 'n'
                                      : read.read || read.changing ? 'y'
                                                                   : '?'});
        return read;
    }
    bool Replace(const std::string& path, const std::string& bytes) override {
        Op(path);
        if (path == keptFirst && firstKept.empty()) firstKept = bytes.substr(0, 16);
        const auto own = world.writeFailsOf.find(path);
        const int error = own != world.writeFailsOf.end() && FaultAt(own->second, clock)
                              ? FaultAt(own->second, clock)
                              : FaultAt(world.writeFails, clock);
        if (error) return errno = error, false;
        out[path] = bytes;
        if (path.size() < 4 || path.substr(path.size() - 4) != ".SRC")
            written.emplace_back(path, bytes);
        return true;
    }

    // The lanes of the log folders are the world's from now on.
    void Attach() {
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
    }
    static void Detach() { Platform::FileWork::SetPoster({}); }

    // Until horizon with the look every interval (each late by up to late, the next an interval
    // after it) and the scheduler every second, on until every lane is idle and no break plays.
    void Run(double horizon, double interval, const std::function<void()>& look,
             const std::function<void()>& second) {
        double tick = now + Uniform(0, interval), beat = now + Uniform(0, 1);
        for (;;) {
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
            const bool ticking = tick < horizon || onAir();
            if (ending == lanes_.end() && !ticking) break;
            const double next = std::min({ending == lanes_.end() ? kNever : ending->second.end,
                                          ticking ? tick : kNever, ticking ? beat : kNever});
            MoveTo(next);
            if (ending != lanes_.end() && ending->second.end <= next) {
                ending->second.busy = false;
                if (ending->second.done) answering(ending->second.done);
            } else if (tick <= next) {
                look();
                tick += interval + Uniform(0, late);
            } else {
                second();
                beat += 1;
            }
        }
    }
    // The hours when nothing happens: the clock moves on.
    void Skip(double seconds) {
        Platform::Clock::Advance(seconds);
        now = clock = now + seconds;
    }

private:
    // The clock and the players move on together, in steps a player's notices come at.
    void MoveTo(double next) {
        while (now < next) {
            const double step = onAir() ? std::min(0.25, next - now) : next - now;
            Platform::Clock::Advance(step);
            now = clock = now + step;
            if (onAir()) play(step);
        }
    }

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

// One day of the station: its log's names, its last break (its adverts, at a time of day such
// that it may run past midnight), and on the world's time (seconds from the schedule's start):
// its evening from start, all well from well, its last break due at plays, and its midnight.
struct Day {
    int index = 0;
    int32_t date = 0;
    std::string source, working, kept;
    int adverts = 1, breakTime = 0;
    int versions = 0; // the last version sent
    double start = 0, well = 0, plays = 0, midnight = 0, end = 0;
    double delivered = kNever; // its log first at its name in the source folder
    bool wholeEarly = false;   // delivered whole the day before its eve, never changed there
    bool unreadable = false;   // its log can never be read
    Window rewritten;          // its log cut and written again all along, then sent whole
};

// A version of a day's log, its lines ended as sent: lines of another chain, then the day's last
// break; the working log ends each with CR LF.
std::string Version(const Day& day, int n, const std::string& end = "\r\n") {
    const std::string tag = "V" + std::to_string(day.index) + "." + std::to_string(n) + "-";
    std::string text;
    for (int line = 1; line <= 2; ++line)
        text += Full("10:" + std::to_string(10 + 10 * line) + ":00", "XX", line, "Other", 30,
                     tag + "x" + std::to_string(line)) +
                end;
    char time[16];
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", day.breakTime / 3600,
                  day.breakTime / 60 % 60, day.breakTime % 60);
    for (int cart = 1; cart <= day.adverts; ++cart)
        text += Full(time, "NE", cart, "Advert", 30, tag + std::to_string(cart)) + end;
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

// The sender writes text to path from t, in parts with pauses, maybe under another name renamed
// over it, or as a copier that sizes the file first and may stall between parts; the time it is
// done.
double SendLog(Simulation& sim, Plan& plan, const std::string& path, const std::string& text,
               double t, double interval) {
    const bool rename = sim.Chance(0.3), keepTime = sim.Chance(0.5);
    const bool sized = !rename && sim.Chance(0.25);
    const std::string name = rename ? path + ".tmp" : path;
    const int parts = 1 + static_cast<int>(sim.rng() % 4);
    for (int part = 0; part <= parts; ++part) {
        std::string sent = text.substr(0, text.size() * part / parts);
        if (sized) sent.resize(text.size(), '\0');
        plan.sendings.push_back({t, name, sent, "", keepTime});
        t += sized && sim.Chance(0.3) ? sim.Uniform(interval, 2 * interval)
                                      : sim.Uniform(0, 0.8 * interval);
    }
    if (rename) plan.sendings.push_back({t, path, "", name, keepTime});
    return t;
}

// The sender opens path, cuts it and writes part of text again and again, a few moments apart,
// the file empty between its cut and its write, from t for span seconds; then text whole. The
// time it is done.
double Rewrite(Simulation& sim, Plan& plan, const std::string& path, const std::string& text,
               double t, double span, double interval) {
    for (const double end = t + span; t < end;) {
        const double next = t + sim.Uniform(0.02, 0.1) * interval;
        plan.sendings.push_back({t, path, "", "", false});
        plan.sendings.push_back({sim.Uniform(t, (t + next) / 2), path,
                                 text.substr(0, 1 + sim.rng() % text.size()), "", false});
        t = next;
    }
    plan.sendings.push_back({t, path, text, "", false});
    return t;
}

// The first time path is at its name in the plan.
double DeliveredAt(const Plan& plan, const std::string& path) {
    double at = kNever;
    for (const Sending& s : plan.sendings)
        if (s.name == path) at = std::min(at, s.at);
    return at;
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
        MainSettings::GeneralSettings& general = MainSettings::Settings().General;
        general.LogWarningDays = std::string(168, '1');
        general.AutoPlayAdBreaks = 1;
        general.DropLateAdBreaks = 5;
        engine.reset();
    }
    void TearDown() override {
        LogFetcher::UseDisk({});
        SplitTest::TearDown();
    }

    // A split with none of an earlier schedule's records, players or words.
    void StartClean() {
        const BreakCarts::CartReader reader = Breaks::State().cartReader;
        Breaks::State() = Breaks::BreaksState{};
        Breaks::State().cartReader = reader;
        FakePlayers fresh;
        fresh.timing = players.timing;
        fresh.listener = players.listener;
        fresh.movesClock = false;
        players = fresh;
        sender = RecordingSender{};
    }

    // A day's evening, from 0: the day's log sent again (day 0: as the start found it), trouble,
    // breaks, the day's last break; the next day's log delivered long before, in the evening,
    // after midnight or never; trouble around midnight.
    Plan Evening(Simulation& sim, Day& day, Day& next, bool last, int start, double interval,
                 double bound) {
        Plan plan;
        double t = day.index > 0 ? sim.Uniform(0, 3 * interval)
                   : start == 1  ? 3 * interval + 40 * sim.slowest + 1
                                 : sim.Uniform(-3 * interval, 3 * interval);
        const int count = static_cast<int>(sim.rng() % 3) + (day.index == 0 ? 1 : 0);
        for (int n = 0; n < count; ++n) {
            day.versions += sim.Chance(0.3) && day.versions > 0 ? 0 : 1;
            t = SendLog(sim, plan, day.source,
                        Version(day, day.versions, sim.Chance(0.5) ? "\n" : "\r\n"), t, interval);
            t += sim.Chance(0.5) ? sim.Uniform(0, 0.8 * interval) : sim.Uniform(1, 6) * interval;
        }
        const double span = t + 5 * interval;
        const bool refusing = sim.Chance(0.5);
        double well = t;
        plan.folderDown =
            Trouble(sim, 0.3, span, 6 * interval, sim.Chance(0.5) ? ENOTCONN : EIO, well);
        plan.fails[day.source] =
            Trouble(sim, 0.3, span, refusing ? 120 : 6 * interval, refusing ? EACCES : EIO, well);
        next.unreadable = last && sim.Chance(0.1);
        double nextTrouble = 0;
        plan.fails[next.source] = next.unreadable
                                      ? Windows{{-1e6, 1e9, ELOOP}}
                                      : Trouble(sim, 0.4, span, 10 * interval, EIO, nextTrouble);
        plan.fails[day.kept] = Trouble(sim, 0.3, span, 6 * interval, EIO, well);
        if (day.index == 0 && sim.Chance(0.3)) { // at the start
            plan.fails[day.kept].push_back({0, sim.Uniform(0, 4 * interval), EIO});
            well = std::max(well, plan.fails[day.kept].back().to);
        }
        plan.writeFails = Trouble(sim, 0.5, span, 4 * interval, EIO, well);
        if (day.index == 0 && sim.Chance(0.3)) { // a full disk at the start
            plan.writeFails.push_back({0, sim.Uniform(0, 10 * interval), ENOSPC});
            well = std::max(well, plan.writeFails.back().to);
        }
        plan.writeFailsOf[day.kept] = Trouble(sim, 0.3, span, 4 * interval, ENOSPC, well);
        // Breaks run now and then: nothing is taken while one runs.
        plan.breaks = Trouble(sim, 0.5, span, 2 * interval, 1, well);
        // Once that went in, now and then rewritten for long enough to be told changing, looks
        // late: the whole version is taken, said.
        if (sim.Chance(0.3)) {
            const double from = well + bound + sim.Uniform(0, interval);
            const double lasts =
                5 * interval + 2 * sim.late + 40 * sim.slowest + sim.Uniform(0, 4 * interval);
            day.versions += 1;
            well = Rewrite(sim, plan, day.source,
                           Version(day, day.versions, sim.Chance(0.5) ? "\n" : "\r\n"), from, lasts,
                           interval);
            day.rewritten = {from, well};
        }
        day.well = well;
        day.plays = well + bound + sim.Uniform(0, 2 * interval);
        day.midnight = day.plays + (86400 - day.breakTime);
        // The next day's log: long before, in the evening, after midnight, or (the last) never.
        const int kind = static_cast<int>(sim.rng() % (last ? 4 : 3));
        double nextWell = std::max(day.midnight, nextTrouble);
        if (kind == 0) {
            plan.sendings.push_back({-1e3, next.source, Version(next, 0), "", false});
            next.wholeEarly = true;
        } else if (kind < 3) {
            const double from = kind == 1 ? sim.Uniform(0, day.midnight)
                                          : day.midnight + sim.Uniform(0, 6 * interval);
            nextWell = std::max(nextWell, SendLog(sim, plan, next.source,
                                                  Version(next, 0, sim.Chance(0.5) ? "\n" : "\r\n"),
                                                  from, interval));
        }
        next.delivered = DeliveredAt(plan, next.source);
        // The share may fail around midnight, once the day's last break is due.
        if (sim.Chance(0.2)) {
            const double from = std::max(day.plays, day.midnight - sim.Uniform(0, 4 * interval));
            plan.folderDown.push_back({from, from + sim.Uniform(0.1, 6 * interval), ENOTCONN});
            nextWell = std::max(nextWell, plan.folderDown.back().to);
        }
        const double ends = day.plays + 30.0 * day.adverts + 5;
        day.end = std::max({day.midnight, ends, nextWell}) + bound + 2 * interval;
        return plan;
    }

    // One schedule: what went wrong, empty when nothing did.
    std::string Schedule(uint32_t seed) {
        auto sim = std::make_shared<Simulation>();
        sim->rng.seed(seed);
        const double interval = std::vector<double>{2, 3, 5, 20}[sim->rng() % 4];
        sim->slowest = std::vector<double>{0, 0.02, 0.4, 2.0}[sim->rng() % 4];
        sim->late = std::vector<double>{0, 0, 0.3, 1.5}[sim->rng() % 4] * interval;
        // Real folders for the error file, in memory where they can be: it is synced at each line.
        const std::string root = (memory.isValid() ? memory.path().toStdString() : dir.Path()) +
                                 "/" + std::to_string(seed);
        sim->source = root + "/source";
        const std::string dest = root + "/dest";
        for (const std::string& folder : {sim->source, dest})
            std::filesystem::create_directories(folder);
        StartClean();
        Split() = {};
        TestSupport::UseTestSplit(Split(), sim->source, dest);
        Split().LogUpdateInterval = static_cast<int16_t>(interval);
        // The days, and the day after the last, which its midnight opens.
        std::vector<Day> days(2 + sim->rng() % 3);
        for (Day& day : days) {
            day.index = static_cast<int>(&day - days.data());
            day.date = kDec7 + day.index;
            day.source = sim->source + "/" + LogName(day.date);
            day.working = dest + "/" + LogName(day.date);
            day.kept = LogFetcher::KeptPath(day.working);
            day.adverts = 1 + static_cast<int>(sim->rng() % 3);
            day.breakTime = 86400 - 1 - static_cast<int>(sim->rng() % (30 * day.adverts + 30));
        }
        Day& first = days.front();
        // The first day's first version taken before the start. At the start: the record of the
        // log taken, or none, or one empty or damaged; the working log, or an empty one. Without
        // a record the first text read is taken as the one the working log holds: nothing is
        // sent until it has been read.
        Plan before;
        before.sendings.push_back({-1e3, first.source, Version(first, 0), "", false});
        first.delivered = -1e3;
        sim->Add(before);
        const int start = static_cast<int>(sim->rng() % 8);
        sim->out[first.working] = start == 0 ? "" : Version(first, 0);
        if (start != 1) sim->out[first.kept] = LogFetcher::DigestOf(Version(first, 0)) + "\r\n";
        if (start == 2 || start == 3) sim->out[first.kept] = start == 2 ? "" : "0x1f?\r\n";
        sim->damaged = start == 2 || start == 3 ? first.kept : "";
        sim->keptFirst = first.kept;
        // Two looks an interval apart once all is well, each as late as the machine makes it,
        // each read at most three times on the slowest share, and waiting for one job ahead.
        const double bound = 4 * interval + 2 * sim->late + 40 * sim->slowest + 1;

        TestSupport::ToldProblems told;
        TestSupport::ScriptedBoxes boxes;
        std::vector<std::pair<double, std::string>> toldAt;
        std::vector<std::string> toldHeld; // said of a day's log while its open was refused
        const int teller = GeneralFunctions::AddProblemTeller([&](const std::string& text) {
            toldAt.emplace_back(sim->now, text);
            for (const Day& day : days) {
                const std::string& met = sim->met[day.source];
                if (!met.empty() && met.back() == 'h' &&
                    text.find(day.source + " is still") != std::string::npos)
                    toldHeld.push_back(text);
            }
        });
        // Nothing is taken while a break runs: no answer changes a working log then.
        bool takenInABreak = false;
        sim->onAir = [this] { return Breaks::State().BreakRunning || players.PlayingCount() > 0; };
        sim->play = [this](double seconds) { players.Advance(static_cast<float>(seconds)); };
        sim->answering = [&](const std::function<void()>& done) {
            auto images = [&] {
                std::vector<Platform::FileImages::Bytes> bytes;
                for (const Day& day : days)
                    bytes.push_back(Platform::FileImages::Find(day.working).bytes);
                return bytes;
            };
            if (!Breaks::State().BreakRunning) return done();
            const auto was = images();
            done();
            takenInABreak = takenInABreak || images() != was;
        };
        std::ostringstream wrong;
        // Each day's evening, the clock at its time of day; then its midnight, and the next day
        // opened. The hours between pass with nothing to do.
        const Day* evening = nullptr;
        auto look = [&] {
            // The breaks of the evening are the world's; the last one is the split's own.
            if (sim->now < evening->plays)
                Breaks::State().BreakRunning = FaultAt(sim->world.breaks, sim->now) != 0;
            engine->tmrLogUpdateInterval_Timer();
        };
        auto second = [&] { engine->tmrLogReload_Timer(); };
        for (size_t d = 0; d + 1 < days.size(); ++d) {
            Day& day = days[d];
            Plan plan =
                Evening(*sim, day, days[d + 1], d + 2 == days.size(), start, interval, bound);
            // From the day before's midnight part to this evening, its midnight in 24 hours.
            const double skip =
                d == 0 ? 0 : 86400 - day.midnight - (sim->now - days[d - 1].midnight);
            day.start = sim->now + skip;
            plan.Shift(day.start);
            for (double* at : {&day.well, &day.plays, &day.midnight, &day.end, &day.rewritten.from,
                               &day.rewritten.to})
                *at += day.start;
            days[d + 1].delivered += day.start;
            sim->Add(plan);
            evening = &day;
            if (d == 0) {
                Platform::Clock::SetNow(day.date, 86400 - day.midnight);
                // The program starts: its lanes are the world's.
                sim->Attach();
                LogFetcher::UseDisk(sim);
                Platform::FileImages::Put(day.working, sim->out[day.working]);
                engine = std::make_unique<SplitEngine>(&sender, &players);
                Split().CuedBreakDate = Split().LoadedLogDate = day.date;
                if (!ZEL_Common::OpenLogForDate(1, day.date) && start != 0)
                    wrong << "the working log did not open\n";
                Split().CuedBreakTime = -1;
                engine->CheckForNewLogFile(false);
                engine->CueFirstBreakToPlay(false);
            } else {
                sim->Skip(skip);
            }
            sim->Run(day.end, interval, look, second);
            const Day& next = days[d + 1];
            if (!next.unreadable && next.delivered < kNever && Split().LoadedLogDate != next.date)
                wrong << "the log of " << VB::ShortDate(next.date) << " not open " << bound
                      << " s after all was well at its midnight\n";
        }
        Breaks::State().BreakRunning = false;
        engine.reset();
        LogFetcher::UseDisk({});
        Simulation::Detach();
        GeneralFunctions::RemoveProblemTeller(teller);
        Platform::Clock::Advance(-sim->now);
        Platform::Clock::SetNow(kDec7, 9 * 3600.0);
        Platform::FileNumbers::CloseAll();
        for (const Day& day : days)
            Platform::FileImages::Forget(day.working);
        std::filesystem::remove_all(root);

        // Every working log written is a whole version of its day's log.
        for (const auto& [path, text] : sim->written) {
            const auto day = std::find_if(days.begin(), days.end(),
                                          [&](const Day& d) { return d.working == path; });
            bool whole = false;
            for (int n = 0; day != days.end() && n <= day->versions && !whole; ++n)
                whole = text == Version(*day, n);
            if (!whole) wrong << "part of a log taken into " << path << ":\n" << text;
        }
        if (takenInABreak) wrong << "a log taken while a break ran\n";
        for (const Day& day : days) {
            // A damaged record takes nothing; without one, the first text read stands for the
            // working log: when that was the last version it is not taken again.
            const bool damaged = day.index == 0 && (start == 2 || start == 3);
            const bool stands = day.index == 0 && start == 1 &&
                                sim->firstKept == LogFetcher::DigestOf(Version(day, day.versions));
            const bool none = day.unreadable || day.delivered == kNever;
            const std::string expected = none                ? ""
                                         : damaged || stands ? Version(day, 0)
                                                             : Version(day, day.versions);
            if (sim->out[day.working] != expected)
                wrong << "version " << day.versions << " of " << VB::ShortDate(day.date)
                      << " not taken " << bound << " s after all was well at " << day.well
                      << " s (interval " << interval << " s, operations up to " << sim->slowest
                      << " s)\n";
            // A restart keeps the working log as it is: its record names the delivery it holds.
            const std::string record =
                none ? "" : (stands ? sim->firstKept : LogFetcher::DigestOf(expected)) + "\r\n";
            if (!damaged && sim->out[day.kept] != record)
                wrong << "the record of the log last taken names another delivery than "
                      << day.working << "\n";
        }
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
        const double rights = std::max(60.0, 10 * interval) + 2 * sim->slowest + 0.1;
        for (const Day& day : days) {
            saidTurns(day.source, " cannot be read (", " can be read again", sim->met[day.source]);
            // The record is said once it has failed for three intervals: for some failures only.
            const std::string& kept = day.kept;
            if (kept == sim->damaged
                    ? said(kept, " cannot be read (") > 1 || said(kept, " can be read again") > 0
                    : said(kept, " cannot be read (") > Turns(sim->met[kept], 'o', 'f') ||
                          said(kept, " cannot be read (") != said(kept, " can be read again"))
                wrong << kept << "'s failures said wrong for " << sim->met[kept] << "\n";
            if (said(kept, " cannot be written (") != said(kept, " is written again"))
                wrong << kept << "'s failed writes said wrong\n";
            if (said(day.source, " is still refused") <
                RefusedFor(sim->met[day.source], sim->metAt[day.source], rights))
                wrong << "a refusal of " << rights << " s not said as a matter of rights\n";
            // A log delivered whole the day before is never said changing before its day.
            if (day.wholeEarly)
                for (const auto& [at, text] : toldAt)
                    if (at < days[day.index - 1].midnight &&
                        text.find(day.source + " is still") != std::string::npos)
                        wrong << "a log that never changed said changing\n";
            // A log rewritten all along is said changing once while it is, and said when it is
            // taken (unless a damaged record takes nothing).
            const Window& rewritten = day.rewritten;
            if (rewritten.to > rewritten.from && !(day.index == 0 && (start == 2 || start == 3))) {
                auto count = [&](const std::string& what, double from, double to) {
                    return std::count_if(toldAt.begin(), toldAt.end(), [&](const auto& told) {
                        return told.first >= from && told.first <= to &&
                               told.second.find(day.source + what) != std::string::npos;
                    });
                };
                if (count(" is still changing after", rewritten.from, rewritten.to) != 1 ||
                    count(" has stopped changing and was taken", rewritten.to,
                          rewritten.to + bound) != 1)
                    wrong << "a log rewritten from " << rewritten.from << " s to " << rewritten.to
                          << " s not said changing once and taken (looks up to " << sim->late
                          << " s late)\n";
            }
        }
        for (const std::string& text : toldHeld)
            if (text.find("Permission denied") == std::string::npos)
                wrong << "a refused open said without its cause: " << text << "\n";
        // A day is said without a log only after a look on the day found none, once; and is
        // said so when its log comes long after its midnight, the share answering.
        for (const Day& day : days) {
            const std::string missing = "No log for " + VB::ShortDate(day.date);
            size_t count = 0;
            for (const auto& [at, text] : toldAt) {
                if (text.find(missing) == std::string::npos) continue;
                ++count;
                const auto& reads = sim->found[day.source];
                auto last = std::find_if(reads.rbegin(), reads.rend(),
                                         [at = at](const auto& read) { return read.first <= at; });
                const double midnight = day.index == 0 ? -kNever : days[day.index - 1].midnight;
                if (last == reads.rend() || last->second != 'n' || last->first < midnight)
                    wrong << "said without a log at " << at << " s though no look on its day "
                          << "found none: " << text << "\n";
            }
            if (count > 1) wrong << missing << " said " << count << " times\n";
            if (day.index == 0) continue;
            const Day& before = days[day.index - 1];
            const double from = std::max(before.midnight, before.plays + 30.0 * before.adverts + 5);
            const double to = std::min(day.delivered, before.end);
            if (count == 0 && to > from + bound && !day.unreadable &&
                !Overlaps(sim->world.folderDown, from - bound, to) &&
                !Overlaps(sim->world.fails[day.source], from - bound, to))
                wrong << missing << " not said, its log not there from " << from << " s to " << to
                      << " s\n";
        }
        if (!wrong.str().empty())
            for (const auto& [at, text] : toldAt)
                wrong << "  told at " << at << " s: " << text << "\n";
        return wrong.str();
    }

    QTemporaryDir memory{"/dev/shm/vntzel-intake-XXXXXX"};
};

} // namespace

TEST_F(IntakeSimulation, EveryScheduleTakesOnlyWholeLogsInTimeAndSaysEachFailureOnceForItsOwner) {
    // VNTZEL_SIM_SEED=N runs schedule N alone (with VNTZEL_SIM_SCHEDULES=M, M from N).
    const char* one = std::getenv("VNTZEL_SIM_SEED");
    const char* many = std::getenv("VNTZEL_SIM_SCHEDULES");
    const uint32_t from = one ? static_cast<uint32_t>(std::strtoul(one, nullptr, 10)) : 1;
#if defined(__SANITIZE_ADDRESS__)
    constexpr int kSchedules = 250; // unoptimised and checked, each costs twenty times as much
#else
    constexpr int kSchedules = 2000;
#endif
    const int count = many ? std::atoi(many) : one ? 1 : kSchedules;
    for (int n = 0; n < count; ++n) {
        const uint32_t seed = from + static_cast<uint32_t>(n);
        const std::string wrong = Schedule(seed);
        ASSERT_TRUE(wrong.empty())
            << "seed " << seed << " (VNTZEL_SIM_SEED=" << seed << " runs it alone):\n"
            << wrong;
    }
}
