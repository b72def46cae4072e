// A station of three machines on one virtual clock: a master and two slaves (both its own, or
// the second the first's: a chain), each with its own program context, split, log folders and
// players, joined through the words of the machines' network (the real word handling on both
// sides) over a wire that delays, drops and makes links again. Seeded random schedules: each
// machine its own log (a break dropped, moved, added, shorter or longer on one machine; twin
// times on the next day), a log re-sent on one side during the day, the slaves' logs late
// (before and after midnight), restarts of either side, links lost and made again, a slave's
// clock a few seconds ahead or behind, cart groups fired near a break, the playout system's
// "AD_OPENDAY", "AD_CUE", "AD_PLAY" and "AD_DUMP" at random moments, some said twice. Each
// schedule is checked: every break of a slave's log airs at its master's break of the same
// time (or, not hearing one, on its own second by its clock), or has its line, true to what
// happened; none airs early, twice or on another day, late without its line, or after a line
// said it was dumped or passed over; the master airs its log's breaks or says why.
#include "breaks/BreaksFixture.h"

#include "breaks/LogFetcher.h"
#include "breaks/frmSplit.h"
#include "main_window/NetworkDoors.h"
#include "network_control/NetworkControlServer.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;

constexpr int32_t kDay = 46363; // 07/12/2026, the day the station starts on
constexpr int kMachines = 3;    // the master, 0, and two slaves
constexpr double kStep = 0.25;  // seconds of the station's clock a step
constexpr double kCallBack = MainWindow::SocketNetwork::kMasterRetryMs / 1000.0;
constexpr double kSame = 5.0;   // a slave's break and its master's are one within this
constexpr int kLookSeconds = 5; // each machine's look at its logs
constexpr int16_t kStatus = MainWindow::SocketNetwork::kMasterStatusPeer;

// CI's schedules, seeds from 1 in shards run side by side: enough to see a fault in a thousand.
constexpr int kShards = 4;
#if defined(__SANITIZE_ADDRESS__)
constexpr int kSchedules = 40; // each shard's: instrumented code runs several times slower
#else
constexpr int kSchedules = 750;
#endif

// Adverts of 2 to 10 seconds, each its cart's.
float Length(int32_t cart) {
    return 2.0f + static_cast<float>(cart % 9);
}

// "hh:mm:ss" of seconds past a midnight.
std::string ClockText(double seconds) {
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(std::fmod(seconds, 86400)) * 1000)
        .toString("hh:mm:ss")
        .toStdString();
}

// A break of a machine's log; its carts are its own.
struct StationBreak {
    double at = 0; // seconds from kDay's midnight
    std::vector<int32_t> carts;
    double was = -1; // its time before a re-sent log moved it
    // A line naming the moment is of this break.
    bool SaidAt(double named) const {
        return std::abs(named - at) < 0.5 || std::abs(named - was) < 0.5;
    }
    int32_t Day() const { return kDay + static_cast<int32_t>(std::floor(at / 86400.0)); }
    double Time() const { return at - (Day() - kDay) * 86400.0; }
    // How the error file's lines name it.
    std::string Named() const {
        return ClockText(Time()) + " advert break of " +
               QDate(2026, 12, 7).addDays(Day() - kDay).toString("dd/MM/yyyy").toStdString();
    }
};

// A line of an error file: its code, when it was said (station seconds), the break it names
// (its time with its day) and why.
struct Said {
    std::string code, why, text;
    double at = 0, breakAt = -1; // breakAt -1: no day named
    bool names = false;          // it names a break
};

// What a machine aired: the cart, when on the station's clock and on its own (date serial).
struct Aired {
    int32_t cart = 0;
    double at = 0, local = 0;
};

class SimPlayers : public BreaksTest::FakePlayers {
public:
    SimPlayers() { movesClock = false; }
    bool PlayPlayer(int16_t player, int32_t cartNumber, int16_t& volume) override {
        const bool played = FakePlayers::PlayPlayer(player, cartNumber, volume);
        if (played) aired.push_back({cartNumber, stationNow, Platform::Clock::NowSerial()});
        if (played && note) note("plays cart " + std::to_string(cartNumber));
        return played;
    }
    bool Airing() const {
        for (int16_t p = 1; p <= count; ++p)
            if (info[p].Status == 11) return true;
        return false;
    }
    double stationNow = 0;
    std::vector<Aired> aired;
    std::function<void(const std::string&)> note;
};

// A cart group fired on the machine keeps its queue busy until its end.
class SimQueue : public SplitCartQueue {
public:
    int16_t QueueCount() override { return *now < until ? 1 : 0; }
    bool FirstGroupMuted() override { return false; }
    void ClearQueue() override { until = 0; }
    void RunQueueTick() override {}
    const double* now = nullptr;
    double until = 0;
};

struct Machine {
    int index = 0; // 0: the master; n: slave n (its element on its master)
    int up = -1;   // its master
    ProgramContext context;
    TestSupport::ScratchDir dir{fs::exists("/dev/shm") ? "/dev/shm"
                                                       : fs::temp_directory_path().string()};
    SimPlayers players;
    SimQueue queue;
    std::unique_ptr<MainWindow::NetworkDoors> doors;
    std::unique_ptr<SplitEngine> engine;
    std::unique_ptr<frmSplit> window;
    std::vector<StationBreak> log; // its breaks, both days
    double offset = 0;             // its clock ahead of the station's, seconds
    bool up_ = false, autoPlay = false;
    // Its last start with nothing recorded of a break (a first start, to its records); each.
    double freshStart = -1;
    std::vector<double> freshStarts;
    // A start stopped before its day's log went in could not tell what passed before it (while
    // the machine was stopped, or before its first start); the next start, with records made
    // since, does not know it either: those breaks (from, to) are not said.
    std::vector<std::pair<double, double>> untold;
    double runFrom = -1, lastStop = -1e9;
    std::vector<double> starts;
    int32_t runDay = 0;
    double lastTick = 0, lastLook = 0; // its own clock's seconds of its last tick and look
    std::vector<std::pair<double, double>> down, running, carts; // spans (station seconds)
    std::vector<std::pair<double, double>> airing;               // steps an advert was on air
    std::map<int32_t, double> logAt, takenAt; // when each day's log comes, and goes in
    std::set<int32_t> delivered;
    std::vector<std::pair<double, StationBreak>> cued; // each break it cued, from when
    // Its master's words, when: each break named (its moment), "AD_PLAY" (-1).
    std::vector<std::pair<double, double>> words;
    std::set<std::pair<double, double>> onAir; // those words naming a break on its air (join)
    std::set<double> behindCue; // breaks a re-sent log put before its cue: never cued, unsaid
    std::set<double> added;     // breaks a re-sent log added
    std::vector<StationBreak> dropped; // and those it dropped
    std::set<double> everHad;          // each break time of every log delivered
    int16_t drop = 0;                  // its late limit, minutes
    std::vector<double> dumps;         // when a word to dump (or kill) its break reached it
    std::vector<double> resent;        // when its log of the day was sent again

    // Something is recorded of a break (a start's line is no break's): the next start is not a
    // first start.
    bool Recorded() const {
        TestSupport::FinishFileWork();
        for (const auto& file : fs::directory_iterator(Dest())) {
            if (file.path().extension() != ".DONE") continue;
            std::istringstream lines(TestSupport::ReadBytes(file.path().string()));
            for (std::string line; std::getline(lines, line);)
                if (!line.empty() && line.find("\tstarted\t") == std::string::npos) return true;
        }
        return false;
    }
    // The day's log went in: its working copy is there.
    bool Took(int32_t day) {
        ContextScope scope(context);
        return fs::exists(Dest() + "/" + ZEL_Common::BuildLogFileName(1, day, false));
    }
    // Its working copy of the day is of the log as delivered last.
    bool HoldsCopy(const std::string& delivered, int32_t day) {
        ContextScope scope(context);
        const std::string name = Dest() + "/" + ZEL_Common::BuildLogFileName(1, day, false);
        return fs::exists(name) && TestSupport::ReadBytes(name) == LogFetcher::CopyText(delivered);
    }
    std::string Source() const { return dir.File("source"); }
    std::string Dest() const { return dir.File("dest"); }
    std::string Errors() const {
        TestSupport::FinishFileWork();
        std::string text;
        for (const std::string& folder : {Source(), Dest()})
            for (const auto& file : fs::directory_iterator(folder))
                if (file.path().extension() == ".ERR")
                    text += TestSupport::ReadBytes(file.path().string());
        return text;
    }
    // Its break at that time. Aired: as it may have aired before it took a re-sent log, a break
    // the log moved by its old time too, and one it dropped.
    const StationBreak* Match(double at, bool Aired = false) const {
        const auto off = [at, Aired](const StationBreak& b) {
            return std::min(std::abs(b.at - at), Aired && b.was >= 0 ? std::abs(b.was - at) : 1e9);
        };
        const StationBreak* near = nullptr;
        for (const auto* breaks : {&log, &dropped})
            for (const StationBreak& b : *breaks)
                if ((breaks == &log || Aired) &&
                    std::floor(b.at / 86400) == std::floor(at / 86400) && off(b) <= kSame &&
                    (!near || off(b) < off(*near)))
                    near = &b;
        return near;
    }
    // When it first aired the break, -1 when never.
    double AiredAt(const StationBreak& b) const {
        for (const Aired& a : players.aired)
            if (std::count(b.carts.begin(), b.carts.end(), a.cart)) return a.at;
        return -1;
    }
    static bool Within(const std::vector<std::pair<double, double>>& spans, double from,
                       double to) {
        return std::any_of(spans.begin(), spans.end(),
                           [&](const auto& s) { return s.first <= to && s.second >= from; });
    }
};

// A word on its way: to a machine, from its peer (0: its master; n: slave element n).
struct Word {
    int to = 0;
    int16_t peer = 0;
    std::string text;
    uint64_t link = 0; // the link's making it was sent on
};

class Station {
public:
    explicit Station(uint32_t seed) : rng_(seed), wider_(seed ^ 0x5A17u) {
        for (int m = 0; m < kMachines; ++m) {
            machines_[m].index = m;
            machines_[m].queue.now = &now_;
            machines_[m].players.note = [this, m](const std::string& text) {
                Note("machine " + std::to_string(m) + " " + text);
            };
            Prepare(machines_[m]);
        }
    }
    ~Station() {
        for (Machine& m : machines_)
            Stop(m);
    }

    // Runs the schedule; the faults found, empty when none.
    std::string Run();
    const std::string& Journal() const { return journal_; }

private:
    double Random(double from, double to) {
        return std::uniform_real_distribution<>(from, to)(rng_);
    }
    int Pick(int from, int to) { return std::uniform_int_distribution<>(from, to)(rng_); }
    bool Chance(double p) { return Random(0, 1) < p; }
    // The world widened since draws from a stream of its own: a seed's schedule keeps what it
    // had, with the new faults on top.
    double Wide(double from, double to) {
        return std::uniform_real_distribution<>(from, to)(wider_);
    }
    int WidePick(int from, int to) { return std::uniform_int_distribution<>(from, to)(wider_); }
    bool WideChance(double p) { return Wide(0, 1) < p; }
    void Note(const std::string& text) {
        journal_ += ClockText(now_) + "." +
                    std::to_string(static_cast<int>(std::fmod(now_, 1.0) * 100)) + " " + text +
                    "\n";
    }

    void MakeLogs();
    std::string LogText(const Machine& m, int32_t day) const;
    void Prepare(Machine& m);
    void Deliver(Machine& m, int32_t day, bool taken);
    void Start(Machine& m);
    void Stop(Machine& m);
    // Sets the computer's clock to the machine's.
    void ClockOf(const Machine& m, double extra = 0) const {
        Platform::Clock::SetNow(kDay, now_ + m.offset + extra);
    }
    void LinkUp(int slave);
    void LinkDown(int slave);
    void Send(int from, int16_t peer, const std::string& text);
    // The words of the master as the older build said them.
    std::string OlderWords(const std::string& text) const;
    void DeliverWords();
    void Step();
    void PlayoutSays(const std::string& text);
    void Schedule();
    // The new faults: the master's log lacking breaks and sent again with them, the master
    // failing for good, links silent while open, links lost and silent around midnight.
    void Widen(double last);
    void SendGapAgain();
    // A cart group fired on the machine, relayed to its slaves.
    void CartGroup(int on, double length);
    inline static const std::string kGroup = "CART_GROUP ";
    std::string Check();
    std::string CheckSlave(Machine& slave);
    std::string CheckTop();
    // The airings of the break of the slave's log by its master and its master's master (heard
    // along the chain's links as they aired: the moments it airs at).
    std::vector<double> Airings(const Machine& slave, const StationBreak& b, bool heard) const;
    // Nothing at the slave could know of the break.
    bool Unknowable(Machine& slave, const StationBreak& b);
    // The break waits at the machine's open cue at the end, as it may.
    bool Waits(const Machine& m, const StationBreak& b) const;
    // The path from the slave up to its master carried words at the moment (its link made, not
    // silent, the master running); at some moment from to to.
    bool Carried(int slave, double at) const;
    bool CarriedWithin(int slave, double from, double to) const;
    // Its master surely heard in the span: a link made, or a path carrying through a "STATUS?".
    bool HeardWithin(int slave, double from, double to) const;
    // The break of its logs (or one a re-sent log dropped) a line names at that moment.
    const StationBreak* Named(const Machine& m, double at) const;
    // A line's why is what happened to the break at the machine: every line naming a break.
    bool WhyIsTrue(Machine& m, const StationBreak& b, const Said& said);
    bool PassedIsTrue(Machine& slave, const StationBreak& b, const Said& said);
    bool LateIsTrue(Machine& slave, const StationBreak& b, const Said& said);
    std::string JudgeLines(Machine& m);
    // Every break that started aired on its day, every advert of it or a line says why.
    std::string CheckAirings(const Machine& m) const;
    std::vector<Said> Lines(const Machine& m) const;
    // The machine aired the break, or a line named it.
    bool Done(const Machine& m, const StationBreak& b) const {
        const std::vector<Said> said = Lines(m);
        return m.AiredAt(b) >= 0 || std::any_of(said.begin(), said.end(),
                                                [&](const Said& s) { return b.SaidAt(s.breakAt); });
    }

    std::mt19937 rng_, wider_;
    std::array<Machine, kMachines> machines_;
    double now_ = 0; // the station's clock: seconds from kDay's midnight
    double from_ = 0, until_ = 0;
    std::multimap<std::pair<double, uint64_t>, Word> wire_;
    uint64_t sent_ = 0;
    // Each slave's link to its master, by the slave.
    std::array<uint64_t, kMachines> linkMade_{};
    std::array<bool, kMachines> linked_{};
    std::array<std::map<double, bool>, kMachines> links_; // made or lost, from when
    // Each slave's link silent while open (a dead switch): the words sent on it come as the
    // silence ends; "STATUS?" gets no answer.
    std::array<std::vector<std::pair<double, double>>, kMachines> silent_;
    // The end of the silence of the slave's link at the moment, -1 when it carries words.
    double SilentUntil(int slave, double at) const {
        double until = -1;
        for (bool longer = true; longer;) {
            longer = false;
            for (const auto& [from, to] : silent_[static_cast<size_t>(slave)])
                if (std::max(at, until) >= from && std::max(at, until) < to)
                    until = to, longer = true;
        }
        return until;
    }
    // The slave heard its master at the moment: its link made and carrying words.
    bool Heard(int slave, double at) const {
        const auto& link = links_[static_cast<size_t>(slave)];
        const auto made = link.upper_bound(at);
        return made != link.begin() && std::prev(made)->second && SilentUntil(slave, at) < 0;
    }
    bool older_ = false;     // the master speaks as the older build did: it names no break
    double masterGone_ = -1; // the master failed for good then
    // The breaks of its slaves' logs the master's log lacks (until a log sent again adds them).
    std::vector<StationBreak> masterGap_;
    // Every link from the slave up to the machine above it was up at the moment, or made
    // soon after (when a joining slave still hears of a break on air: twice the call back).
    bool ChainHeard(int slave, int above, double at, double soon = 0) const {
        for (int link = slave; link != above; link = machines_[link].up) {
            const auto& made = links_[static_cast<size_t>(link)];
            const auto next = made.upper_bound(at);
            if (!Heard(link, at) &&
                (next == made.end() || !next->second || next->first > at + soon))
                return false;
        }
        return true;
    }
    // When a word sent down the chain from the machine above at the moment came to the slave:
    // each link on its way made as the word reached it and kept until it crossed (its silence
    // waited out); -1 when a link lost it.
    double WordCame(int slave, int above, double at) const {
        std::vector<int> path;
        for (int link = slave; link != above; link = machines_[link].up)
            path.push_back(link);
        double came = at;
        for (auto link = path.rbegin(); link != path.rend(); ++link) {
            const auto& changes = links_[static_cast<size_t>(*link)];
            const auto made = changes.upper_bound(came);
            if (made == changes.begin() || !std::prev(made)->second) return -1;
            came = std::max(came, SilentUntil(*link, came)) + latency_[static_cast<size_t>(*link)];
            if (made != changes.end() && made->first <= came) return -1;
        }
        return came;
    }
    std::array<double, kMachines> callAt_{}, cutUntil_{};
    std::array<double, kMachines> lastArrival_{};
    std::array<double, kMachines> latency_{};
    // The schedule's events, by station moment.
    std::multimap<double, std::function<void()>> events_;
    // The master's breaks a playout system's cue moved it past (by their time).
    std::set<double> cuedPast_;
    // When the playout system last cued, or a log went in (the daily reload, a re-sent log):
    // the master cues by the log's times, and the breaks before get no line.
    double movedAt_ = -1e9;
    int32_t resending_ = 0; // the day of the master's log sent again, until it goes in
    std::string journal_;
};

void Station::MakeLogs() {
    // A mid-morning run, or one over midnight; breaks before the start too.
    from_ = Chance(0.5) ? 10 * 3600.0 + Pick(0, 59) * 60 : 86400.0 - Pick(3, 7) * 60;
    std::vector<double> times;
    for (double before : {600.0, 300.0, 120.0})
        times.push_back(from_ - before);
    double at = from_ + Random(20, 50);
    for (; at < from_ + 480; at += Random(35, 90))
        times.push_back(std::floor(at));
    until_ = at + 90;
    // Breaks well after the run, so the master always has one to come; the next day's log is
    // not empty. Some breaks of the run have a twin on the other day.
    times.push_back(std::floor(until_ + 1800));
    if (times.back() < 86400) times.push_back(86400.0 + 6 * 3600);
    for (size_t i = 3, n = times.size(); i < n; ++i)
        if (Chance(0.2)) times.push_back(times[i] + (times[i] < 86400 ? 86400 : -86400));
    // Now and then the master's traffic sold nothing in two breaks in a row that its slaves
    // have: the master names the break after them as the one before ends.
    std::set<double> gap;
    const int runBreaks = static_cast<int>(std::count_if(
        times.begin(), times.end(), [&](double t) { return t > from_ && t < until_; }));
    if (runBreaks >= 5 && WideChance(0.35)) {
        const size_t first = 3 + static_cast<size_t>(WidePick(1, runBreaks - 3));
        gap = {times[first], times[first + 1]};
    }
    int cart = 100;
    for (Machine& m : machines_) {
        auto add = [&](double time) {
            StationBreak b{time, {}};
            for (int n = Pick(1, 4); n > 0; --n)
                b.carts.push_back(cart++);
            m.log.push_back(b);
        };
        // Each its own: the master's without a break now and then, a slave's with one missing,
        // moved (out of step, or a few seconds), added, its adverts its own.
        for (double time : times) {
            // The master's breaks after the run stay: it always has one to come.
            const int kind = m.index > 0 ? Pick(0, 11) : Chance(0.06) && time < until_ ? 1 : 0;
            if (kind == 1) continue;
            if (m.index == 0 && gap.count(time)) {
                masterGap_.push_back({time, {cart, cart + 1}});
                cart += 2;
                continue;
            }
            add(kind == 2   ? time + (Chance(0.5) ? 1 : -1) * Pick(10, 14)
                : kind == 3 ? time + (Chance(0.5) ? 1 : -1) * Pick(1, 4)
                            : time);
            if (kind == 4) add(time + 17);
        }
        std::sort(m.log.begin(), m.log.end(),
                  [](const StationBreak& a, const StationBreak& b) { return a.at < b.at; });
    }
}

std::string Station::LogText(const Machine& m, int32_t day) const {
    std::vector<std::string> lines;
    for (const StationBreak& b : m.log) {
        if (b.Day() != day) continue;
        for (int32_t cart : b.carts)
            lines.push_back(BreaksTest::Full(ClockText(b.Time()), "NE", cart, "Cart", 5,
                                             "R" + std::to_string(cart)));
        lines.push_back("");
    }
    return BreaksTest::Join(lines, "\r\n");
}

void Station::Prepare(Machine& m) {
    ContextScope scope(m.context);
    fs::create_directories(m.Source());
    fs::create_directories(m.Dest());
    TestSupport::UseTestSplit(*Breaks::Split(1), m.Source(), m.Dest());
    m.players.listener = nullptr;
    MainSettings::Settings().General.LogWarningDays = std::string(168, '0');
}

void Station::Deliver(Machine& m, int32_t day, bool taken) {
    ContextScope scope(m.context);
    const std::string name = ZEL_Common::BuildLogFileName(1, day, false);
    TestSupport::WriteBytes(m.Source() + "/" + name, LogText(m, day));
    // Taken by an earlier run: its working copy is there, with the record of what it took.
    if (taken) {
        const std::string text = LogFetcher::CopyText(LogText(m, day));
        TestSupport::WriteBytes(m.Dest() + "/" + name, text);
        TestSupport::WriteBytes(LogFetcher::KeptPath(m.Dest() + "/" + name),
                                LogFetcher::DigestOf(text) + "\r\n");
    }
    m.delivered.insert(day);
    for (const StationBreak& b : m.log)
        m.everHad.insert(b.at);
    Note("machine " + std::to_string(m.index) + " log of day " + std::to_string(day - kDay) +
         (taken ? " there" : " delivered"));
}

void Station::Start(Machine& m) {
    ClockOf(m);
    ContextScope scope(m.context);
    m.window.reset();
    m.engine.reset();
    m.doors.reset();
    ZEL_Common::CloseLogFile(1);
    const BreakCarts::CartReader reader = Breaks::State().cartReader;
    Breaks::State() = Breaks::BreaksState{};
    Breaks::State().cartReader = reader;
    TestSupport::UseTestSplit(*Breaks::Split(1), m.Source(), m.Dest());
    Breaks::Split(1)->LogUpdateInterval = kLookSeconds;
    m.doors = std::make_unique<MainWindow::NetworkDoors>(m.context);
    m.doors->Network().UseWire(
        [this, from = m.index](int16_t peer, const std::string& text) { Send(from, peer, text); },
        [this, slave = m.index] {
            if (!linked_[slave]) return;
            LinkDown(slave);
            callAt_[slave] = now_ + kCallBack;
        });
    m.engine = std::make_unique<SplitEngine>(m.doors.get(), &m.players);
    m.engine->SetCartQueue(&m.queue);
    m.doors->SetSplit(m.engine.get());
    m.players.listener = [&m](int32_t code, int16_t player, int32_t data) {
        m.engine->PlayerStatusNotice(code, player, data);
    };
    SplitWindowDoors doors;
    doors.LogReloadTick = [&m] { m.engine->tmrLogReload_Timer(); };
    doors.ResetLogReloadTimes = [&m] { m.engine->ResetLogReloadTimes(); };
    const bool fresh = !m.Recorded();
    // VNTZEL_SIM_TRACE=N: machine N's trace goes to the folder VNTZEL_SYSTEMDRIVE names.
    if (const char* traced = std::getenv("VNTZEL_SIM_TRACE");
        traced && std::atoi(traced) == m.index)
        GeneralFunctions::State().DebugMode = -1;
    m.window = std::make_unique<frmSplit>(*m.engine, doors);
    m.window->Form_Load();
    m.up_ = true;
    m.lastTick = m.lastLook = std::floor(now_ + m.offset);
    if (fresh) m.freshStart = now_, m.freshStarts.push_back(now_);
    m.runFrom = now_;
    m.starts.push_back(now_);
    m.runDay = Platform::Clock::Today();
    if (!m.down.empty()) m.down.back().second = now_;
    Note("machine " + std::to_string(m.index) + " starts");
}

void Station::Stop(Machine& m) {
    if (!m.engine) return;
    ClockOf(m);
    ContextScope scope(m.context);
    // What plays stops with the program, unreconciled.
    m.players.listener = nullptr;
    for (int16_t p = 1; p <= m.players.count; ++p)
        m.players.EjectPlayer(p);
    if (!m.Took(m.runDay)) m.untold.emplace_back(m.lastStop, m.runFrom);
    m.lastStop = now_;
    m.down.emplace_back(now_, 1e9);
    if (!m.running.empty() && m.running.back().second > now_) m.running.back().second = now_;
    for (Machine& slave : machines_)
        if (slave.up == m.index && linked_[slave.index])
            LinkDown(slave.index), callAt_[slave.index] = now_ + kCallBack;
    if (linked_[m.index]) LinkDown(m.index);
    m.window.reset();
    m.engine.reset();
    m.doors.reset();
    ZEL_Common::CloseLogFile(1);
    m.up_ = false;
    Note("machine " + std::to_string(m.index) + " stops");
}

void Station::LinkUp(int slave) {
    linked_[slave] = true;
    links_[slave][now_] = true;
    ++linkMade_[slave];
    Note("slave " + std::to_string(slave) + " joins");
    ClockOf(machines_[slave]);
    machines_[slave].doors->Network().MasterLinked();
    Machine& master = machines_[machines_[slave].up];
    ClockOf(master);
    master.doors->Network().WireSlave(static_cast<int16_t>(slave), true);
}

void Station::LinkDown(int slave) {
    linked_[slave] = false;
    links_[slave][now_] = false;
    ++linkMade_[slave];
    Note("slave " + std::to_string(slave) + " link lost");
    Machine& m = machines_[slave];
    if (m.doors) {
        ClockOf(m);
        m.doors->Network().MasterUnlinked();
    }
    if (Machine& master = machines_[m.up]; master.doors)
        master.doors->Network().WireSlave(static_cast<int16_t>(slave), false);
}

void Station::Send(int from, int16_t peer, const std::string& text) {
    // "STATUS?" to the master's port of its own, answered while the master runs and the path
    // between them carries words.
    if (peer == kStatus) {
        const int up = machines_[from].up;
        if (up >= 0 && machines_[up].up_ && cutUntil_[from] <= now_ && SilentUntil(from, now_) < 0)
            wire_.emplace(std::make_pair(now_ + 2 * latency_[from], sent_++),
                          Word{from, kStatus, "-Service Name       : NE\r\n", 0});
        return;
    }
    // Up to the machine's master, or down to the slave of that element.
    const int slave = peer == 0 ? from : peer;
    if (slave < 1 || slave >= kMachines || !linked_[slave]) return;
    if (peer != 0 && machines_[slave].up != from) return;
    const int to = peer == 0 ? machines_[from].up : peer;
    // In order on each link, a little later: each link as fast as ever (a local network), or
    // as its silence ends.
    double at = std::max(
        {now_ + latency_[slave], lastArrival_[slave], SilentUntil(slave, now_) + latency_[slave]});
    lastArrival_[slave] = at;
    wire_.emplace(std::make_pair(at, sent_++),
                  Word{to, static_cast<int16_t>(peer == 0 ? from : 0),
                       from == 0 && older_ ? OlderWords(text) : text, linkMade_[slave]});
}

std::string Station::OlderWords(const std::string& text) const {
    // Its break with no mark; as a slave joins during its break on air, the break after it.
    std::string older;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        int32_t day = 0;
        double time = 0;
        if (std::sscanf(line.c_str(), "AD_CUE %d %lf", &day, &time) == 2) {
            if (line.find(" ONAIR") != std::string::npos) {
                const auto [next, at] = machines_[0].engine->NextBreakToPlay();
                if (at < 0) continue;
                day = next, time = at;
            }
            line = "AD_CUE " + std::to_string(day) + " " + std::to_string(std::lround(time));
        }
        older += line + "\r\n";
    }
    return older;
}

void Station::DeliverWords() {
    while (!wire_.empty() && wire_.begin()->first.first <= now_) {
        const Word word = wire_.begin()->second;
        wire_.erase(wire_.begin());
        const int slave = word.peer <= 0 ? word.to : word.peer;
        Machine& m = machines_[word.to];
        if (word.peer == kStatus) {
            if (!m.up_) continue;
            ClockOf(m);
            m.doors->Network().Received(kStatus, word.text);
            continue;
        }
        if (word.link != linkMade_[slave] || !linked_[slave] || !m.up_) continue;
        if (word.text.rfind(kGroup, 0) == 0) {
            CartGroup(word.to, std::stod(word.text.substr(kGroup.size())));
            continue;
        }
        std::istringstream lines(word.text);
        for (std::string shown; std::getline(lines, shown);) {
            if (!shown.empty() && shown.back() == '\r') shown.pop_back();
            Note("machine " + std::to_string(word.to) + " hears " +
                 (word.peer == 0 ? "its master" : "slave " + std::to_string(word.peer)) + ": " +
                 shown);
            // A cue naming the master's break, and its "AD_PLAY".
            int32_t day = 0;
            double time = 0;
            if (word.peer == 0 && std::sscanf(shown.c_str(), "AD_CUE %d %lf", &day, &time) == 2 &&
                (shown.find(" CUED") != std::string::npos ||
                 shown.find(" ONAIR") != std::string::npos || older_)) {
                m.words.emplace_back(now_, (day - kDay) * 86400.0 + time);
                if (shown.find(" ONAIR") != std::string::npos) m.onAir.insert(m.words.back());
            }
            if (word.peer == 0 && shown.rfind("AD_PLAY", 0) == 0) m.words.emplace_back(now_, -1);
            if (word.peer == 0 && (shown == "AD_DUMP" || shown == "KILL")) m.dumps.push_back(now_);
        }
        ClockOf(m);
        m.players.stationNow = now_;
        m.doors->Network().Received(word.peer, word.text);
    }
}

void Station::PlayoutSays(const std::string& text) {
    Machine& master = machines_[0];
    if (!master.up_) return;
    Note("playout system: " + text);
    ClockOf(master);
    master.players.stationNow = now_;
    // A cue of the playout system moves the master past breaks (once its break on air ends),
    // and no line says so.
    if (text.rfind("AD_CUE", 0) == 0 || text.rfind("AD_OPENDAY", 0) == 0) movedAt_ = now_;
    if (text == "AD_DUMP") master.dumps.push_back(now_);
    emit master.doors->Playout().Server().MessageFromController(text);
}

void Station::Step() {
    now_ += kStep;
    Platform::Clock::Advance(kStep); // the steady clock
    DeliverWords();
    while (!events_.empty() && events_.begin()->first <= now_) {
        auto event = events_.begin()->second;
        events_.erase(events_.begin());
        event();
    }
    for (Machine& s : machines_) {
        if (s.up < 0 || linked_[s.index] || !s.up_ || callAt_[s.index] > now_) continue;
        // A slave calls its master every few seconds until it answers (not through a path that
        // carries nothing).
        if (machines_[s.up].up_ && cutUntil_[s.index] <= now_ && SilentUntil(s.index, now_) < 0)
            LinkUp(s.index);
        else
            callAt_[s.index] = now_ + kCallBack;
    }
    for (Machine& m : machines_) {
        for (const auto& [day, at] : m.logAt)
            if (at <= now_ && !m.delivered.count(day)) Deliver(m, day, false);
        if (!m.up_) continue;
        for (int32_t day : m.delivered)
            if (!m.takenAt.count(day) && m.Took(day)) m.takenAt[day] = now_;
        m.players.stationNow = now_;
        const double local = now_ + m.offset;
        // The scheduler just after each second of its own clock; a look at the logs every few.
        if (std::floor(local) > m.lastTick) {
            m.lastTick = std::floor(local);
            Platform::Clock::SetNow(kDay, m.lastTick + 0.002);
            ContextScope scope(m.context);
            m.doors->Network().WatchMaster();
            m.window->tmrLogReload_Timer();
            if (m.lastTick - m.lastLook >= kLookSeconds) {
                m.lastLook = m.lastTick;
                m.engine->tmrLogUpdateInterval_Timer();
            }
        }
        ClockOf(m);
        ContextScope scope(m.context);
        m.players.Advance(static_cast<float>(kStep));
        const bool running = Breaks::State().BreakRunning;
        if (running && (m.running.empty() || m.running.back().second < now_))
            m.running.emplace_back(now_, 1e9);
        if (!running && !m.running.empty() && m.running.back().second > now_)
            m.running.back().second = now_;
        if (m.players.Airing()) m.airing.emplace_back(now_ - kStep, now_);
        // The master's log sent again goes in: it cues by the log's times from then.
        if (m.index == 0 && resending_ > 0 && m.HoldsCopy(LogText(m, resending_), resending_)) {
            Note("machine 0 took its log sent again");
            resending_ = 0, movedAt_ = now_;
        }
        const ZEL_Common::SplitRecord& split = *Breaks::Split(1);
        const double cuedAt = (split.CuedBreakDate - kDay) * 86400.0 + split.CuedBreakTime;
        if (split.CuedBreakTime < 0 || (!m.cued.empty() && m.cued.back().second.at == cuedAt))
            continue;
        for (const StationBreak& b : m.log)
            if (m.index == 0 && !m.cued.empty() && now_ < movedAt_ + 60 &&
                b.at > m.cued.back().second.at - 0.5 && b.at < cuedAt - 0.5)
                cuedPast_.insert(b.at);
        m.cued.push_back({now_, StationBreak{cuedAt, {}}});
    }
}

void Station::CartGroup(int on, double length) {
    Machine& m = machines_[on];
    if (!m.up_) return;
    Note("machine " + std::to_string(on) + " plays a cart group");
    m.queue.until = now_ + length;
    m.carts.emplace_back(now_, now_ + length);
    for (const Machine& slave : machines_)
        if (slave.up == on)
            Send(on, static_cast<int16_t>(slave.index), kGroup + std::to_string(length));
}

void Station::Widen(double last) {
    // The master's log sent again with the breaks it lacked, before their time.
    if (!masterGap_.empty() && WideChance(0.5)) {
        const double at = masterGap_.front().at - Wide(20, 80);
        if (at > from_ + 35 && at < last) events_.emplace(at, [this] { SendGapAgain(); });
    }
    // The master fails for good, often after naming the break after its gap.
    if (WideChance(0.2)) {
        double at = Wide(from_ + 40, last);
        for (const StationBreak& b : machines_[0].log)
            if (!masterGap_.empty() && b.at < masterGap_.front().at) at = b.at + Wide(12, 45);
        events_.emplace(std::clamp(at, from_ + 40, last), [this] {
            if (!machines_[0].up_) return;
            Note("the master fails for good");
            Stop(machines_[0]);
            masterGone_ = now_;
        });
    }
    // A slave's link silent while open, anywhere; around midnight, links lost and silent in
    // every place of the chain.
    const auto silence = [&](int slave, double at, double length) {
        silent_[static_cast<size_t>(slave)].emplace_back(at, at + length);
        events_.emplace(at, [this, slave] {
            Note("slave " + std::to_string(slave) + " link silent, still open");
        });
        events_.emplace(at + length, [this, slave] {
            Note("slave " + std::to_string(slave) + " link carries words again");
        });
    };
    const auto cut = [&](int slave, double at, double gone) {
        events_.emplace(at, [this, slave, gone] {
            if (!linked_[slave]) return;
            LinkDown(slave);
            cutUntil_[slave] = now_ + gone;
            callAt_[slave] = now_ + kCallBack;
        });
    };
    for (int n = WidePick(0, 2); n > 0; --n)
        silence(WidePick(1, kMachines - 1), Wide(from_ + 35, last), Wide(5, 90));
    if (from_ >= 86400 || until_ <= 86400) return;
    for (int slave = 1; slave < kMachines; ++slave) {
        if (WideChance(0.4)) cut(slave, 86400 + Wide(-45, 45), Wide(2, 60));
        if (WideChance(0.25)) silence(slave, 86400 + Wide(-40, 20), Wide(5, 60));
    }
}

void Station::SendGapAgain() {
    Machine& m = machines_[0];
    std::set<int32_t> days;
    for (const StationBreak& b : masterGap_)
        days.insert(b.Day());
    if (!m.up_ ||
        std::any_of(days.begin(), days.end(), [&](int32_t day) { return !m.delivered.count(day); }))
        return;
    for (const StationBreak& b : masterGap_) {
        m.log.push_back(b);
        m.added.insert(b.at);
        for (const int32_t cart : b.carts)
            m.players.timing[cart] = {Length(cart), Length(cart) - 0.5f};
    }
    masterGap_.clear();
    std::sort(m.log.begin(), m.log.end(),
              [](const StationBreak& a, const StationBreak& b) { return a.at < b.at; });
    m.resent.push_back(now_);
    for (const int32_t day : days)
        Deliver(m, day, false);
    movedAt_ = now_;
    resending_ = *days.begin();
    for (const StationBreak& b : m.log)
        if (!m.cued.empty() && b.at < m.cued.back().second.at) cuedPast_.insert(b.at);
}

void Station::Schedule() {
    // Restarts, lost links, a log re-sent, cart groups and the playout system's words at random
    // moments; a restart is often just before a break.
    const double last = until_ - 120;
    auto nearBreak = [&] {
        const std::vector<StationBreak>& log = machines_[0].log;
        // Away from the ends, unless the master's log has few breaks.
        const int n = static_cast<int>(log.size());
        return log[static_cast<size_t>(n >= 6 ? Pick(3, n - 3) : Pick(0, n - 1))].at;
    };
    for (int n = Pick(0, 2); n > 0; --n) {
        const int who = Pick(0, kMachines - 1);
        double at = Chance(0.5) ? nearBreak() - Random(0.5, 4) : Random(from_ + 40, last);
        at = std::clamp(at, from_ + 35, last);
        const double down = who == 0 ? Random(0.5, 3) : Random(1, 60);
        events_.emplace(at, [this, who] { Stop(machines_[who]); });
        events_.emplace(at + down, [this, who] {
            if (machines_[who].up_ || (who == 0 && masterGone_ >= 0)) return;
            Start(machines_[who]);
            callAt_[who] = now_;
        });
    }
    for (int n = Pick(0, 2); n > 0; --n) {
        const int s = Pick(1, kMachines - 1);
        const double at = Random(from_ + 35, last), gone = Random(2, 40);
        events_.emplace(at, [this, s, gone] {
            if (!linked_[s]) return;
            LinkDown(s);
            cutUntil_[s] = now_ + gone;
            callAt_[s] = now_ + kCallBack;
        });
    }
    // A log re-sent during the day (not the night a machine moves on from it): a break to come
    // (not cued or aired early) moved, dropped or added on one machine.
    if (Chance(0.3) && until_ < 86400) {
        const int who = Pick(0, kMachines - 1);
        const double at = Random(from_ + 35, last);
        events_.emplace(at, [this, who] {
            Machine& m = machines_[who];
            const int32_t day = kDay + static_cast<int32_t>(std::floor((now_ + 60) / 86400));
            std::vector<StationBreak>& log = m.log;
            const auto later = std::find_if(log.begin(), log.end(), [&](const StationBreak& b) {
                return b.at > now_ + 90 && b.Day() == day && m.AiredAt(b) < 0 &&
                       (m.cued.empty() || m.cued.back().second.at != b.at);
            });
            if (later == log.end() || !m.delivered.count(day)) return;
            // Moved or added where no other break is.
            const int kind = Pick(0, 2);
            const double at = kind == 0 ? later->at + 30 : std::floor(now_) + 75;
            if (kind != 1 && (m.Match(at - kSame) || m.Match(at) || m.Match(at + kSame) ||
                              std::floor(at / 86400) != day - kDay))
                return;
            if (kind == 0) later->was = later->at, later->at = at;
            if (kind == 1) m.dropped.push_back(*later), log.erase(later);
            if (kind == 2) {
                const int32_t cart = 9000 + m.index * 100 + Pick(0, 99);
                m.players.timing[cart] = {Length(cart), Length(cart) - 0.5f};
                log.push_back({at, {cart}});
                m.added.insert(at);
            }
            std::sort(log.begin(), log.end(),
                      [](const StationBreak& a, const StationBreak& b) { return a.at < b.at; });
            if (kind != 1 && !m.cued.empty() && at < m.cued.back().second.at)
                m.behindCue.insert(at);
            m.resent.push_back(now_);
            Deliver(m, day, false);
            // The master's breaks the log puts before its cue are never cued: no line says so.
            if (who > 0) return;
            movedAt_ = now_;
            resending_ = day;
            for (const StationBreak& b : log)
                if (!m.cued.empty() && b.at < m.cued.back().second.at) cuedPast_.insert(b.at);
        });
    }
    Widen(last);
    // A cart group a few seconds long fired a moment before a break, relayed along the chain.
    for (int n = Pick(0, 1); n > 0; --n) {
        const double at = nearBreak() - Random(0.5, 3), length = Random(2, 8);
        events_.emplace(at, [this, length] { CartGroup(0, length); });
    }
    for (int n = Pick(0, 5); n > 0; --n) {
        const int kind = Pick(0, 3);
        // Its "AD_PLAY" near a break's time, early or late, now and then twice; the other words
        // at any moment.
        const double at = std::clamp(
            kind == 0 ? nearBreak() + Random(-40, 40) : Random(from_ + 35, last), from_ + 35, last);
        events_.emplace(at, [this, kind] {
            const double local = now_ + machines_[0].offset;
            const int32_t today = kDay + static_cast<int32_t>(std::floor(local / 86400.0));
            if (kind == 0) {
                if (Chance(0.4))
                    events_.emplace(now_ + Random(1, 20), [this] { PlayoutSays("AD_PLAY"); });
                return PlayoutSays("AD_PLAY");
            }
            if (kind == 1) return PlayoutSays("AD_OPENDAY " + std::to_string(today));
            if (kind == 2) return PlayoutSays("AD_DUMP");
            // A cue of a break to come that the master has not aired or dumped (a cue of one it
            // did plays it again), with its day or without, now and then twice. An older
            // master's slaves take a cue relayed during its break for its next break: its
            // playout system does not cue then.
            const auto& running = machines_[0].running;
            if (older_ && !running.empty() && running.back().second > now_) return;
            std::vector<const StationBreak*> coming;
            for (const StationBreak& b : machines_[0].log)
                if (b.at > local + 10 && b.Day() == today && !Done(machines_[0], b))
                    coming.push_back(&b);
            if (coming.empty()) return;
            const StationBreak& b = *coming[static_cast<size_t>(
                Pick(0, static_cast<int>(std::min<size_t>(coming.size(), 3)) - 1))];
            const std::string cue = "AD_CUE " +
                                    (Chance(0.5) ? std::to_string(b.Day()) + " " : std::string()) +
                                    std::to_string(static_cast<int>(b.Time()));
            if (Chance(0.3))
                events_.emplace(now_ + Random(1, 10), [this, cue, b] {
                    if (!Done(machines_[0], b)) PlayoutSays(cue);
                });
            PlayoutSays(cue);
        });
    }
}

std::string Station::Run() {
    MakeLogs();
    const bool autoPlay = Chance(0.7);
    const int16_t drop = std::array<int16_t, 3>{0, 1, 5}[static_cast<size_t>(Pick(0, 2))];
    const bool reload = Chance(0.5);
    // Both slaves the master's, or a chain: the second the first's.
    const bool chain = Chance(0.3);
    older_ = WideChance(0.15);
    for (Machine& m : machines_) {
        ContextScope scope(m.context);
        MainSettings::GeneralSettings& general = MainSettings::Settings().General;
        const bool slave = m.index > 0;
        m.up = !slave ? -1 : chain ? m.index - 1 : 0;
        // A slave plays at its master's word, or by its clock as its master does.
        general.AutoPlayAdBreaks = autoPlay && (!slave || Chance(0.5)) ? 1 : 0;
        m.autoPlay = general.AutoPlayAdBreaks != 0;
        general.DropLateAdBreaks =
            slave && Chance(0.3) ? std::array<int16_t, 3>{0, 1, 5}[static_cast<size_t>(Pick(0, 2))]
                                 : drop;
        general.LogLoadingMode = reload ? 1 : 0;
        general.LogLoadDailyInterval = 120;
        m.drop = general.DropLateAdBreaks;
        if (slave) MainSettings::Settings().Network.MasterName = "127.0.0.1";
        m.offset = slave ? Random(-3, 3) : 0;
        latency_[m.index] = Random(0.01, 0.3);
        BreakCarts::SetCartReader([](int32_t cart, BreakCarts::CartTiming& timing) {
            timing = BreakCarts::CartTiming{Length(cart), Length(cart) - 0.5f};
            return int16_t{0};
        });
        for (const StationBreak& b : m.log)
            for (int32_t cart : b.carts)
                m.players.timing[cart] = {Length(cart), Length(cart) - 0.5f};
        Note("machine " + std::to_string(m.index) + ": master " + std::to_string(m.up) +
             (m.index == 0 && older_ ? " (older build)" : "") + ", auto play " +
             std::to_string(general.AutoPlayAdBreaks) + ", late limit " +
             std::to_string(general.DropLateAdBreaks) + ", clock " + std::to_string(m.offset) +
             ", reload " + std::to_string(general.LogLoadingMode));
        for (const StationBreak& b : m.log)
            Note("machine " + std::to_string(m.index) + " log: " + b.Named() + ", " +
                 std::to_string(b.carts.size()) + " adverts from cart " +
                 std::to_string(b.carts.front()));
    }
    for (const StationBreak& b : masterGap_)
        Note("machine 0 log lacks the " + b.Named() + " (carts from " +
             std::to_string(b.carts.front()) + ")");
    now_ = from_;
    Platform::Clock::SetNow(kDay, now_);
    // The master's logs are in; each slave's come before its start or late: after one or
    // several of the master's breaks, before or after midnight.
    for (int32_t day : {kDay, kDay + 1}) {
        Deliver(machines_[0], day, true);
        for (int s = 1; s < kMachines; ++s) {
            Machine& slave = machines_[s];
            if (Chance(0.4))
                slave.logAt[day] = from_ - 1;
            else if (day == kDay)
                slave.logAt[day] = from_ + Random(0, 300);
            else
                slave.logAt[day] = std::max(from_, 86400.0 + Random(-60, 240));
        }
    }
    for (int s = 1; s < kMachines; ++s)
        for (auto& [day, at] : machines_[s].logAt)
            if (at < from_) Deliver(machines_[s], day, Chance(0.5));
    Start(machines_[0]);
    for (int s = 1; s < kMachines; ++s) {
        events_.emplace(from_ + Random(0, 30), [this, s] {
            Start(machines_[s]);
            callAt_[s] = now_;
        });
    }
    Schedule();
    if (reload) events_.emplace(86400 + 120, [this] { movedAt_ = now_; });
    while (now_ < until_)
        Step();
    // Every machine up and linked, every log in, a while on: what each says is said.
    for (int s = 1; s < kMachines; ++s)
        for (int32_t day : {kDay, kDay + 1})
            if (!machines_[s].delivered.count(day)) Deliver(machines_[s], day, false);
    events_.clear();
    for (Machine& m : machines_)
        if (!m.up_ && !(m.index == 0 && masterGone_ >= 0)) Start(m);
    for (int s = 1; s < kMachines; ++s)
        cutUntil_[s] = 0, callAt_[s] = std::min(callAt_[s], now_ + kCallBack);
    const double settle = now_ + 60;
    while (now_ < settle)
        Step();
    return Check();
}

std::vector<Said> Station::Lines(const Machine& m) const {
    std::vector<Said> said;
    std::istringstream lines(m.Errors());
    for (std::string line; std::getline(lines, line);) {
        const size_t code = line.find("[Code:");
        if (code == std::string::npos) continue;
        Said s;
        s.text = line;
        s.code = line.substr(code + 6, line.find(']', code) - code - 6);
        const QDateTime stamp = QDateTime::fromString(QString::fromStdString(line.substr(0, 19)),
                                                      "dd/MM/yyyy hh:mm:ss");
        const int64_t stampDay = QDate(2026, 12, 7).daysTo(stamp.date());
        s.at = stampDay * 86400.0 + stamp.time().msecsSinceStartOfDay() / 1000.0 - m.offset;
        const size_t because = line.find(" because ");
        if (because != std::string::npos) s.why = line.substr(because + 9);
        if (s.code == "ADN3" || s.code == "ADN7")
            s.why = line.substr(line.find(": ", code + 8) + 2);
        if (s.code == "ADT8") s.why = line.substr(line.find(" late: ", code) + 7);
        // "hh:mm:ss advert break of dd/mm/yyyy": breakAt stays -1 without its day.
        const size_t named = line.find(" advert break", code);
        s.names = named != std::string::npos && named >= 8;
        const std::string of = s.names ? line.substr(named + 13, 14) : "";
        if (s.names && of.rfind(" of ", 0) == 0)
            s.breakAt =
                QDate(2026, 12, 7)
                        .daysTo(QDate::fromString(QString::fromStdString(of.substr(4, 10)),
                                                  "dd/MM/yyyy")) *
                    86400.0 +
                QTime::fromString(QString::fromStdString(line.substr(named - 8, 8)), "hh:mm:ss")
                        .msecsSinceStartOfDay() /
                    1000.0;
        while (!s.why.empty() && (s.why.back() == '\r' || s.why.back() == '\n'))
            s.why.pop_back();
        said.push_back(s);
    }
    return said;
}

std::vector<double> Station::Airings(const Machine& slave, const StationBreak& b,
                                     bool heard) const {
    std::vector<double> airings;
    // The station's break is the top master's: each machine between has its own of it.
    const StationBreak* top = machines_[0].Match(b.at, true);
    for (int up = slave.up; up >= 0; up = machines_[up].up)
        if (const StationBreak* theirs = top && machines_[up].Match(top->at, true)
                                             ? machines_[up].Match(top->at, true)
                                             : machines_[up].Match(b.at, true))
            if (const double at = machines_[up].AiredAt(*theirs); at >= 0) {
                // Heard as its word came, or as the slave joined soon after.
                const double came = WordCame(slave.index, up, at);
                if (!heard || came >= 0 || ChainHeard(slave.index, up, at, 2 * kCallBack))
                    airings.push_back(heard && came >= 0 ? came : at);
            }
    std::sort(airings.begin(), airings.end());
    return airings;
}

bool Station::Unknowable(Machine& slave, const StationBreak& b) {
    // Breaks past at a start with nothing recorded are said only within twice the late limit
    // (a first start's rule); a start stopped before its log went in told nothing.
    // A break a re-sent log added is unknown to a machine that moved on to the next day's log
    // before it took that log (never during a break).
    const bool untaken =
        slave.added.count(b.at) && !slave.HoldsCopy(LogText(slave, b.Day()), b.Day());
    return untaken || b.at < slave.freshStart + slave.offset - 2 * 60 * slave.drop + 1 ||
           std::any_of(slave.untold.begin(), slave.untold.end(),
                       [&](const auto& span) { return b.at > span.first && b.at < span.second; }) ||
           !slave.Took(b.Day());
}

bool Station::Waits(const Machine& m, const StationBreak& b) const {
    // At or after its cue at the end, a cue its machine plays at a word alone (no automatic
    // play, or too late for its clock), and none came; or its master, still there, is at a
    // break before it at the end: it has not gone past it.
    if (!m.up_ || m.cued.empty()) return false;
    const double cue = m.cued.back().second.at;
    const Machine* master = m.up >= 0 ? &machines_[static_cast<size_t>(m.up)] : nullptr;
    return (b.at > cue - 0.5 && (!m.autoPlay || cue - m.offset < now_ - 1.5)) ||
           (master && master->up_ && !master->cued.empty() &&
            master->cued.back().second.at < b.at - kSame);
}

bool Station::Carried(int slave, double at) const {
    const Machine& master = machines_[static_cast<size_t>(machines_[slave].up)];
    return Heard(slave, at) &&
           std::none_of(master.down.begin(), master.down.end(),
                        [&](const auto& span) { return span.first <= at && span.second > at; });
}

bool Station::CarriedWithin(int slave, double from, double to) const {
    // Each link made in the span counts from its moment.
    const auto& links = links_[static_cast<size_t>(slave)];
    for (auto made = links.lower_bound(from); made != links.end() && made->first <= to; ++made)
        if (Carried(slave, made->first)) return true;
    for (double at = from; at <= to; at += kStep / 5)
        if (Carried(slave, at)) return true;
    return false;
}

bool Station::HeardWithin(int slave, double from, double to) const {
    const double ask = 2.25; // its period, and a step
    const auto& links = links_[static_cast<size_t>(slave)];
    for (auto made = links.lower_bound(from); made != links.end() && made->first <= to; ++made)
        if (Carried(slave, made->first)) return true;
    for (double at = from - ask; at <= to - ask; at += kStep / 5) {
        bool through = true;
        for (double on = at; on <= at + ask && through; on += kStep / 5)
            through = Carried(slave, on);
        if (through) return true;
    }
    return false;
}

const StationBreak* Station::Named(const Machine& m, double at) const {
    for (const auto* breaks : {&m.log, &m.dropped})
        for (const StationBreak& b : *breaks)
            if (b.SaidAt(at)) return &b;
    return nullptr;
}

bool Station::WhyIsTrue(Machine& m, const StationBreak& b, const Said& said) {
    const double local = said.at + m.offset; // the line's stamp, whole seconds of its clock
    const double due = b.at - m.offset;      // its second, on the station's clock
    const auto anyIn = [](const std::vector<double>& moments, double from, double to) {
        return std::any_of(moments.begin(), moments.end(),
                           [&](double at) { return at >= from && at <= to; });
    };
    if (said.code == "ADN2") return PassedIsTrue(m, b, said);
    if (said.code == "ADN3") return LateIsTrue(m, b, said);
    // Its master lost since its second: it waited for a word that did not come.
    if (said.code == "ADN7") {
        for (double at = due; at <= said.at + 1; at += kStep)
            if (!Carried(m.index, at)) return true;
        return false;
    }
    // Dumped as late, or by a first start as the running clock would have.
    if (said.code == "ADT1")
        return (m.drop > 0 && local - b.at >= m.drop * 60 - 1.01) ||
               std::any_of(m.freshStarts.begin(), m.freshStarts.end(), [&](double start) {
                   return m.drop > 0 && b.at <= start + m.offset - m.drop * 60 + 1 &&
                          b.at >= start + m.offset - 2 * m.drop * 60 - 1;
               });
    if (said.code == "ADT2") return anyIn(m.dumps, said.at - 0.5, said.at + 1.5);
    // Passed while it was stopped, or at a start on a day after its own.
    if (said.code == "ADT3")
        return said.why == "its day had ended when the program started"
                   ? std::floor(local / 86400) > std::floor(b.at / 86400) &&
                         anyIn(m.starts, std::floor(b.at / 86400) * 86400 + 86400 - m.offset,
                               said.at + 1)
                   : Machine::Within(m.down, due - 5, said.at + 1);
    if (said.code == "ADT4") return anyIn(m.starts, due - 1, said.at + 1);
    if (said.code == "ADT6") return local - b.at > 4;
    // Moved as the log sent again went in; added by one sent before, gone in after its time.
    if (said.code == "ADT7")
        return said.why == "the log sent again added it after its time"
                   ? m.added.count(b.at) && local > b.at && anyIn(m.resent, 0, said.at + 1)
                   : anyIn(m.resent, said.at - kLookSeconds - 2, said.at + 1);
    // Started by its own clock more than 5 s after its second, and what held it.
    if (said.code == "ADT8") {
        const double started = m.AiredAt(b);
        if (started < said.at - 1.5 || started > said.at + 1 || started - due < 4) return false;
        if (said.why == "the break before ran until then")
            return Machine::Within(m.running, due, started - 0.5) ||
                   Machine::Within(m.airing, due, started - 0.5);
        if (said.why == "a cart group played until then")
            return Machine::Within(m.carts, due, started);
        if (said.why.starts_with("it was cued "))
            return std::any_of(m.cued.begin(), m.cued.end(), [&](const auto& c) {
                return std::abs(c.second.at - b.at) < 0.5 && c.first >= due - 1 &&
                       c.first <= started + 0.5;
            });
        const auto taken = m.takenAt.find(b.Day());
        if (said.why.starts_with("its log came in "))
            return taken != m.takenAt.end() && taken->second > due;
        return false;
    }
    // A word to play a break of a later day hours before its time.
    if (said.code == "ADT9") return b.at - local > 3599 && b.at >= std::ceil(local / 86400) * 86400;
    // An advert of it cut short: the machine stopped after the break started.
    if (said.code == "ADC2") {
        const double started = m.AiredAt(b);
        return started >= 0 && std::any_of(m.down.begin(), m.down.end(), [&](const auto& span) {
                   return span.first >= started && span.first <= said.at + 1;
               });
    }
    return false;
}

bool Station::LateIsTrue(Machine& slave, const StationBreak& b, const Said& said) {
    // The master above aired it before the line: as it joined, its log came in, or another
    // break of its own ran.
    std::vector<double> above = Airings(slave, b, false);
    std::erase_if(above, [&](double at) { return at > said.at + 1.5; });
    const auto linkMade = [&](int slave) {
        const auto& links = links_[static_cast<size_t>(slave)];
        return std::any_of(links.begin(), links.end(), [&](const auto& l) {
            return l.second && l.first > said.at - 15 && l.first < said.at + 1.5;
        });
    };
    const auto taken = slave.takenAt.find(b.Day());
    const std::string& why = said.why;
    if (above.empty()) return false;
    if (why == "this machine joined its master while it played there") return linkMade(slave.index);
    if (why == "its master joined the machine above it while it played there")
        return slave.up > 0 && linkMade(slave.up);
    if (why == "its log came in while it played there")
        return taken != slave.takenAt.end() && taken->second > said.at - kLookSeconds - 2 &&
               taken->second < said.at + 1.5;
    if (why == "the master started it while this machine played another break")
        return std::any_of(above.begin(), above.end(), [&](double at) {
            return Machine::Within(slave.running, at - 1, at + 1);
        });
    return false;
}

bool Station::PassedIsTrue(Machine& slave, const StationBreak& moved, const Said& said) {
    // The break as the line names it (a re-sent log may have moved it since).
    StationBreak b = moved;
    b.at = said.breakAt;
    const std::vector<double> airings = Airings(slave, b, false);
    const double when = airings.empty() ? b.at : airings.front();
    const std::string& why = said.why;
    // The machines above it: what they cued and aired of the break.
    bool airedBefore = false, dumpedAbove = false, airingHeard = false;
    // A break of its master's at its time was named to it before the line, in that run (lines
    // stamp whole seconds: with no slack, surely before it).
    double run = 0;
    for (const double start : slave.starts)
        if (start <= said.at + 1) run = start;
    const auto named = [&](double slack) {
        return std::any_of(slave.words.begin(), slave.words.end(), [&](const auto& n) {
            return n.first < said.at + slack && n.first >= run &&
                   std::abs(n.second - b.at) <= kSame &&
                   std::floor(n.second / 86400) == std::floor(b.at / 86400);
        });
    };
    for (int up = slave.up; up >= 0; up = machines_[up].up) {
        const Machine& m = machines_[up];
        // Dumped there: a log re-sent since may have moved or dropped that break.
        for (const Said& line : Lines(m))
            dumpedAbove = dumpedAbove ||
                          (std::abs(line.breakAt - b.at) <= kSame &&
                           std::floor(line.breakAt / 86400) == std::floor(b.at / 86400) &&
                           (line.code == "ADT1" || line.code == "ADT2" || line.code == "ADT6"));
        const StationBreak* theirs = m.Match(b.at);
        if (!theirs) continue;
        // Its airing came down the chain as a word surely before the line, in that run (one in
        // the start's own step went before the link was made).
        const double aired = m.AiredAt(*theirs);
        const double came = aired > run ? WordCame(slave.index, up, aired) : -1;
        airingHeard = airingHeard || (came >= 0 && came + kStep < said.at);
        airedBefore = airedBefore || (aired >= 0 && aired < said.at + 1);
    }
    const auto taken = slave.takenAt.find(b.Day());
    const double in = taken == slave.takenAt.end() ? 1e9 : taken->second + slave.offset;
    if (why == "its log came in after its time") return in > b.at - 1;
    // It joined its master as it said so; one due did not hear its master at its time.
    const auto& links = links_[slave.index];
    if (why == "its master had gone on past it when this machine joined")
        return std::any_of(links.begin(), links.end(), [&](const auto& l) {
            return l.second && l.first > said.at - 15 && l.first < said.at + 1;
        });
    if (why == "it was due before this machine joined its master")
        return !Heard(slave.index, std::min(when, b.at) - 5) ||
               std::any_of(
                   links_[slave.index].begin(), links_[slave.index].end(), [&](const auto& l) {
                       return !l.second && l.first > std::min(when, b.at) - 60 && l.first < said.at;
                   });
    // Its master's "AD_PLAY" came while the break was the one named, as its log was not in, it
    // ran another break, or a cart group.
    const auto playWord = [&](const std::function<bool(double)>& as) {
        double latest = -1e9;
        for (const auto& [at, word] : slave.words)
            if (at >= run && at < said.at + 1) {
                if (word >= 0) latest = word;
                if (word < 0 && std::abs(latest - b.at) <= kSame &&
                    std::floor(latest / 86400) == std::floor(b.at / 86400) && as(at))
                    return true;
            }
        return false;
    };
    // ... and still ran when the master named another or its link went (then the break is
    // not played as it ends).
    const auto within = [&](const std::vector<std::pair<double, double>>& spans, double slack) {
        return playWord([&](double at) {
            return std::any_of(spans.begin(), spans.end(), [&](const auto& span) {
                const double end = span.second + slack;
                const auto moved = [&](const auto& w) {
                    return w.second >= 0 && std::abs(w.second - b.at) > kSame && w.first >= at &&
                           w.first < end;
                };
                const auto lost = links_[slave.index].upper_bound(at);
                return span.first <= at + 1 && span.second >= at - 1 &&
                       (std::any_of(slave.words.begin(), slave.words.end(), moved) ||
                        (lost != links_[slave.index].end() && lost->first < end));
            });
        });
    };
    if (why == "its log was not in at its master's word to play it")
        return playWord([&](double at) { return in > at + slave.offset - 1; });
    if (why == "the master's word to play it came while this machine played another break")
        return within(slave.running, 0.5);
    if (why == "a cart group held it at the master's word to play it")
        return within(slave.carts, 1.5);
    if (why == "its master passed it") return named(1) && !airingHeard;
    if (why == "its master played it before this machine could hear it")
        return airedBefore && !airingHeard;
    if (why == "its master dumped it") return dumpedAbove;
    if (why == "its master cued no break at its time") return !named(0);
    if (why.find("passed while the program was stopped") != std::string::npos)
        return Machine::Within(slave.down, b.at - 5, said.at);
    return false;
}

std::string Station::JudgeLines(Machine& m) {
    std::string faults;
    const std::string who = "machine " + std::to_string(m.index) + ": ";
    for (const Said& said : Lines(m)) {
        const auto fault = [&](const std::string& what) {
            faults += who + what + ": " + said.text + "\n";
        };
        // Its master not heard for 10 s, whatever its link (a path that carries again is heard
        // at the next "STATUS?", 2 s on); heard again.
        if (said.code == "ADN5" && HeardWithin(m.index, said.at - 7, said.at - 3))
            fault("this line is not true");
        if (said.code == "ADN6" && !CarriedWithin(m.index, said.at - 4, said.at + 1))
            fault("this line is not true");
        if (!said.names || said.code == "ADN4") continue;
        if (said.breakAt < 0) {
            fault("this line names a break without its day");
            continue;
        }
        const StationBreak* b = Named(m, said.breakAt);
        const bool passes = said.text.find("Passed over") != std::string::npos;
        // Passed over, or dumped as late: never before its second, never one that aired.
        if (passes && said.at + m.offset < said.breakAt - 0.01)
            fault("this line passes a break before its second");
        if ((passes || said.code == "ADT1") && b && m.AiredAt(*b) >= 0)
            fault("this line passes a break that aired at " + ClockText(m.AiredAt(*b)));
        if (!b || !WhyIsTrue(m, *b, said)) fault("this line is not true");
    }
    return faults;
}

std::string Station::CheckAirings(const Machine& m) const {
    std::string faults;
    const std::string who = "machine " + std::to_string(m.index) + ": ";
    const std::vector<Said> lines = Lines(m);
    for (const StationBreak& b : m.log) {
        const double started = m.AiredAt(b);
        if (started < 0) continue;
        // On its own day (within the hour a break of the next may start early): a break of the
        // day before never airs in one of the new day's place.
        const double local = started + m.offset;
        if (std::floor(local / 86400) != std::floor(b.at / 86400) && std::abs(local - b.at) > 3600)
            faults +=
                who + "the " + b.Named() + " aired at " + ClockText(started) + " on another day\n";
        // Every advert of it aired, or a line says why (its dump, its cut; a stop with no start
        // after it says nothing).
        const bool said =
            std::any_of(lines.begin(), lines.end(),
                        [&](const Said& s) {
                            return b.SaidAt(s.breakAt) && s.code != "ADN4" && s.code != "ADN3";
                        }) ||
            (!m.up_ && !m.down.empty() && m.down.back().first >= started);
        for (const int32_t cart : b.carts)
            if (!said && std::none_of(m.players.aired.begin(), m.players.aired.end(),
                                      [&](const Aired& a) { return a.cart == cart; }))
                faults += who + "cart " + std::to_string(cart) + " of the " + b.Named() +
                          " that started never aired, and no line says why\n";
    }
    return faults;
}

std::string Station::CheckSlave(Machine& slave) {
    std::string faults;
    const std::string who = "slave " + std::to_string(slave.index) + ": ";
    const std::vector<Said> lines = Lines(slave);
    const double slack = std::abs(slave.offset) + 2.5;
    for (const StationBreak& b : slave.log) {
        const double due = b.at - slave.offset;
        // Every break due by the end is checked.
        if (due > now_ - 3) continue;
        const double aired = slave.AiredAt(b);
        const std::vector<double> heard = Airings(slave, b, true),
                                  airings = Airings(slave, b, false);
        const double ref = airings.empty() ? -1 : airings.front();
        const bool inStep = std::any_of(heard.begin(), heard.end(),
                                        [&](double at) { return std::abs(aired - at) <= slack; });
        const auto said = [&](std::initializer_list<const char*> codes) {
            return std::any_of(lines.begin(), lines.end(), [&](const Said& s) {
                return b.SaidAt(s.breakAt) &&
                       std::any_of(codes.begin(), codes.end(),
                                   [&](const char* c) { return s.code == c; });
            });
        };
        const bool line = std::any_of(lines.begin(), lines.end(), [&](const Said& s) {
            return b.SaidAt(s.breakAt) && s.code != "ADN4";
        });
        // By its clock: on its second, late by its start's rule or as its master was not heard
        // (said), or, not hearing the top master (its join's words not come yet), late only as
        // its own break or a cart group ran at its time, or its log went in after it.
        const auto taken = slave.takenAt.find(b.Day());
        const bool ownSecond =
            slave.autoPlay &&
            (std::abs(aired - due) < 1.5 || said({"ADT4", "ADN7"}) ||
             (!ChainHeard(slave.index, 0, aired - latency_[slave.index] - kStep) &&
              (Machine::Within(slave.running, due, aired - 0.5) ||
               Machine::Within(slave.carts, due, aired - 0.5) ||
               (taken != slave.takenAt.end() && taken->second > due - 1 &&
                aired < taken->second + kLookSeconds))));
        const std::string named = "the " + b.Named() + " ";
        // An older master names its next break to a slave joining during its break on air: a
        // play word said again then is not known from one of that next break.
        const auto joinedOnAir = [&] {
            for (int link = slave.index; older_ && link > 0; link = machines_[link].up)
                for (const auto& [at, made] : links_[static_cast<size_t>(link)])
                    if (made && at > aired - 30 && at <= aired &&
                        Machine::Within(machines_[0].running, at, at))
                        return true;
            return false;
        };
        if (aired >= 0 && !ownSecond && !inStep && !joinedOnAir()) {
            if (ref < 0)
                faults += who + named + "aired at " + ClockText(aired) + ", no master aired it\n";
            else if (aired < ref - slack)
                faults += who + named + "aired at " + ClockText(aired) + ", early\n";
            // Late: said, or as its cart group that held it ended, as its master does.
            else if (!said({"ADN3"}) && !Machine::Within(slave.carts, aired - 1, aired))
                faults += who + named + "aired late at " + ClockText(aired) + " with no line\n";
        }
        if (aired >= 0 || line || Unknowable(slave, b) || Waits(slave, b) ||
            slave.behindCue.count(b.at))
            continue;
        faults += who + named + (ref >= 0 ? "aired above at " + ClockText(ref) : "aired nowhere") +
                  "; it never aired here, and no line says why\n";
    }
    // A break of its master's said missing here is not in its log, and its "AD_PLAY" came; each
    // such "AD_PLAY" heard in a run that took the day's log is said (a past day's log is read
    // as delivered, and one on its master's air as it joined, so may be said). An older master
    // names its break with each cue of a day.
    std::set<double> played, sayable;
    double latest = -1e9;
    bool joined = false;
    for (const auto& [at, word] : slave.words) {
        if (word >= 0) latest = word, joined = slave.onAir.count({at, word}) > 0;
        const int32_t day = kDay + static_cast<int32_t>(std::floor(latest / 86400));
        const auto stop = std::find_if(slave.down.begin(), slave.down.end(),
                                       [&](const auto& span) { return span.first >= at; });
        const auto inRun = [&](const std::map<int32_t, double>& moments) {
            const auto in = moments.find(day);
            return in != moments.end() && (stop == slave.down.end() || in->second < stop->first);
        };
        // A word to play a break of a later day hours ahead plays nothing anywhere.
        const double local = at + slave.offset;
        if (word >= 0 || slave.Match(latest) ||
            (std::floor(latest / 86400) > std::floor(local / 86400) && latest - local > 3600))
            continue;
        // Not in any log delivered to it (a re-sent log may drop one as the master plays it).
        const auto had = slave.everHad.lower_bound(latest - kSame);
        const bool once = had != slave.everHad.end() && *had <= latest + kSame;
        // An empty log is no log.
        const bool empty = std::none_of(slave.log.begin(), slave.log.end(),
                                        [&](const StationBreak& b) { return b.Day() == day; });
        if (inRun(slave.takenAt) && !joined && !once && !empty) played.insert(latest);
        if (inRun(slave.takenAt) || inRun(slave.logAt)) sayable.insert(latest);
    }
    std::set<double> said;
    for (const Said& s : lines)
        if (s.code == "ADN4" && said.insert(s.breakAt).second && !sayable.count(s.breakAt))
            faults += who + "this line is not true: " + s.text + "\n";
    for (const double at : played)
        if (!said.count(at))
            faults += who + "the master's " + StationBreak{at, {}}.Named() +
                      " is not in its log, and no line says so\n";
    return faults;
}

std::string Station::CheckTop() {
    std::string faults;
    Machine& master = machines_[0];
    const std::vector<Said> lines = Lines(master);
    for (const StationBreak& b : master.log) {
        if (b.at < from_ || b.at > now_ - 3 || master.AiredAt(b) >= 0 || cuedPast_.count(b.at) ||
            Unknowable(master, b) || Waits(master, b))
            continue;
        if (std::none_of(lines.begin(), lines.end(),
                         [&](const Said& s) { return b.SaidAt(s.breakAt); }))
            faults += "master: the " + b.Named() + " never aired, and no line says why\n";
    }
    return faults;
}

std::string Station::Check() {
    std::string faults;
    for (const Machine& m : machines_)
        journal_ += "machine " + std::to_string(m.index) + " cued at the end: " +
                    (m.cued.empty() ? std::string("none") : m.cued.back().second.Named()) +
                    "\nmachine " + std::to_string(m.index) + " error file:\n" + m.Errors();
    for (Machine& m : machines_) {
        const std::string who = "machine " + std::to_string(m.index) + ": ";
        std::map<int32_t, int> times;
        for (const Aired& a : m.players.aired)
            if (++times[a.cart] == 2)
                faults += who + "cart " + std::to_string(a.cart) + " aired twice\n";
        // A break said dumped or passed over never airs after it was said.
        for (const Said& s : Lines(m)) {
            if (s.text.find("Dumped") == std::string::npos &&
                s.text.find("dumped") == std::string::npos &&
                s.text.find("Passed over") == std::string::npos)
                continue;
            for (const StationBreak& b : m.log)
                if (b.SaidAt(s.breakAt) && m.AiredAt(b) > s.at + 1)
                    faults += who + "the " + b.Named() + " aired after: " + s.text + "\n";
        }
        faults += JudgeLines(m) + CheckAirings(m);
        // A master gone for good checks nothing more of its own.
        if (m.index == 0 && masterGone_ >= 0) continue;
        faults += m.index == 0 ? CheckTop() : CheckSlave(m);
    }
    return faults;
}

} // namespace

class MachinesInStep : public testing::TestWithParam<int> {};

TEST_P(MachinesInStep, EverySlavePlaysItsMastersBreakOrSaysWhyOverRandomSchedules) {
    // VNTZEL_SIM_SEED=N runs schedule N alone (with VNTZEL_SIM_SCHEDULES=M, M from N).
    const char* one = std::getenv("VNTZEL_SIM_SEED");
    const char* many = std::getenv("VNTZEL_SIM_SCHEDULES");
    if (one && GetParam() > 0) GTEST_SKIP() << "the first shard runs the schedules asked for";
    const uint32_t first = one ? static_cast<uint32_t>(std::strtoul(one, nullptr, 10))
                               : static_cast<uint32_t>(1 + GetParam() * kSchedules);
    const int count = many ? std::atoi(many) : one ? 1 : kSchedules;
    TestSupport::ScriptedBoxes boxes;
    for (int n = 0; n < count; ++n) {
        const uint32_t seed = first + static_cast<uint32_t>(n);
        std::string faults, journal;
        {
            Station station(seed);
            faults = station.Run();
            journal = station.Journal();
        }
        Platform::Clock::UseSystemClock();
        ASSERT_EQ(faults, "") << "seed " << seed << " (VNTZEL_SIM_SEED=" << seed
                              << " runs it alone)\n"
                              << journal;
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, MachinesInStep, testing::Range(0, kShards));
