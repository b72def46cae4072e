// A station of three machines on one virtual clock: a master and two slaves, each with its own
// program context, split, log folders and players, joined through the words of the machines'
// network (the real word handling on both sides) over a wire that delays, drops and makes links
// again. Seeded random schedules: the slaves' logs late (before and after midnight, after one or
// several of the master's breaks), restarts of either side, links lost and made again, a slave's
// clock a few seconds ahead or behind, the playout system's "AD_OPENDAY", "AD_CUE" and "AD_PLAY"
// at random moments. Each schedule is checked: every slave airs each break the master airs at
// the master's time or says why it did not, no advert airs twice on a machine, and no break airs
// after a line said it was dumped or passed over.
#include "breaks/BreaksFixture.h"

#include "breaks/frmSplit.h"
#include "main_window/NetworkDoors.h"
#include "network_control/NetworkControlServer.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <algorithm>
#include <array>
#include <cmath>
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
constexpr int kSlaves = 2;
constexpr double kStep = 0.25; // seconds of the station's clock a step
constexpr double kCallBack = MainWindow::SocketNetwork::kMasterRetryMs / 1000.0;

#if defined(__SANITIZE_ADDRESS__)
constexpr int kSchedules = 60; // instrumented code runs several times slower
#else
constexpr int kSchedules = 250;
#endif

// Adverts of 3 to 6 seconds, each its cart's.
float Length(int32_t cart) {
    return 3.0f + static_cast<float>(cart % 4);
}

// "hh:mm:ss" of seconds past a midnight.
std::string ClockText(double seconds) {
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(seconds) * 1000)
        .toString("hh:mm:ss")
        .toStdString();
}

// A break of the station's logs; its carts are its own.
struct StationBreak {
    double at = 0; // seconds from kDay's midnight
    std::vector<int32_t> carts;
    int32_t Day() const { return kDay + static_cast<int32_t>(std::floor(at / 86400.0)); }
    double Time() const { return at - (Day() - kDay) * 86400.0; }
    // How the error file's lines name it.
    std::string Named() const { return ClockText(Time()) + " advert break"; }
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
    double stationNow = 0;
    std::vector<Aired> aired;
    std::function<void(const std::string&)> note;
};

struct Machine {
    int index = 0; // 0: the master; n: slave n (its element on the master)
    ProgramContext context;
    TestSupport::ScratchDir dir{fs::exists("/dev/shm") ? "/dev/shm"
                                                       : fs::temp_directory_path().string()};
    SimPlayers players;
    std::unique_ptr<MainWindow::NetworkDoors> doors;
    std::unique_ptr<SplitEngine> engine;
    std::unique_ptr<frmSplit> window;
    double offset = 0; // its clock ahead of the station's, seconds
    bool up = false;
    // Its last start with nothing recorded of a break (a first start, to its records).
    double freshStart = -1;
    // A start stopped before its day's log went in could not tell what passed before it (while
    // the machine was stopped, or before its first start); the next start, with records made
    // since, does not know it either: those breaks (from, to) are not said.
    std::vector<std::pair<double, double>> untold;
    double runFrom = -1, lastStop = -1e9;
    int32_t runDay = 0;
    double lastTick = 0, lastLook = 0; // its own clock's seconds of its last tick and look
    bool breakRunning = false;
    double breakEnded = -1e9;        // when its last break ended (station seconds)
    std::map<int32_t, double> logAt; // when each day's log is delivered (station seconds)
    std::set<int32_t> delivered;
    int16_t drop = 0; // its late limit, minutes

    // Something is recorded of a break: the next start is not a first start.
    bool Recorded() const {
        TestSupport::FinishFileWork();
        for (const auto& file : fs::directory_iterator(Dest()))
            if (file.path().extension() == ".DONE" && fs::file_size(file.path()) > 0) return true;
        return false;
    }
    // The day's log went in: its working copy is there.
    bool Took(int32_t day) {
        ContextScope scope(context);
        return fs::exists(Dest() + "/" + ZEL_Common::BuildLogFileName(1, day, false));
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
};

// A word on its way: to a machine, from its peer (0: the master; n: slave element n).
struct Word {
    int to = 0;
    int16_t peer = 0;
    std::string text;
    uint64_t link = 0; // the link's making it was sent on
};

class Station {
public:
    explicit Station(uint32_t seed) : rng_(seed) {
        for (int m = 0; m <= kSlaves; ++m) {
            machines_[m].index = m;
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
    void Note(const std::string& text) {
        journal_ += ClockText(std::fmod(now_, 86400.0)) + "." +
                    std::to_string(static_cast<int>(std::fmod(now_, 1.0) * 100)) + " " + text +
                    "\n";
    }

    void MakeLogs();
    std::string LogText(int32_t day) const;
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
    void DeliverWords();
    void Step();
    void PlayoutSays(const std::string& text);
    bool MastersBreakEndsWithin(double seconds);
    std::string Check();
    // Nothing at the slave could know the break the master aired at the moment.
    bool Unknowable(Machine& slave, const StationBreak& b, double at,
                    const std::map<const StationBreak*, double>& masterAired);

    std::mt19937 rng_;
    std::array<Machine, kSlaves + 1> machines_;
    std::vector<StationBreak> breaks_;
    double now_ = 0; // the station's clock: seconds from kDay's midnight
    double from_ = 0, until_ = 0;
    std::multimap<std::pair<double, uint64_t>, Word> wire_;
    uint64_t sent_ = 0;
    std::array<uint64_t, kSlaves + 1> linkMade_{};
    std::array<bool, kSlaves + 1> linked_{};
    std::array<std::map<double, bool>, kSlaves + 1> links_; // each slave's link, made or lost
    // The slave heard its master at the moment.
    bool Heard(int slave, double at) const {
        const auto& link = links_[static_cast<size_t>(slave)];
        const auto made = link.upper_bound(at);
        return made != link.begin() && std::prev(made)->second;
    }
    std::array<double, kSlaves + 1> callAt_{}, cutUntil_{};
    std::array<double, kSlaves + 1> lastArrival_{};
    std::array<double, kSlaves + 1> latency_{};
    // The schedule's events, by station moment.
    std::multimap<double, std::function<void()>> events_;
    std::string journal_;
};

void Station::MakeLogs() {
    // A mid-morning run, or one over midnight; breaks before the start too.
    from_ = Chance(0.5) ? 10 * 3600.0 + Pick(0, 59) * 60 : 86400.0 - Pick(4, 9) * 60;
    int cart = 100;
    auto add = [&](double at) {
        StationBreak b{at, {}};
        for (int n = Pick(1, 3); n > 0; --n)
            b.carts.push_back(cart++);
        breaks_.push_back(b);
    };
    for (double before : {600.0, 300.0, 120.0})
        add(from_ - before);
    double at = from_ + Random(20, 60);
    for (; at < from_ + 780; at += Random(30, 70))
        add(std::floor(at));
    until_ = at + 90;
    // A break well after the run, so the master always has one to come; the next day's log is
    // not empty.
    add(std::floor(until_ + 1800));
    if (breaks_.back().Day() == kDay) add(86400.0 + 6 * 3600);
}

std::string Station::LogText(int32_t day) const {
    std::vector<std::string> lines;
    for (const StationBreak& b : breaks_) {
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
    TestSupport::WriteBytes(m.Source() + "/" + name, LogText(day));
    // Taken by an earlier run: its working copy is there.
    if (taken) TestSupport::WriteBytes(m.Dest() + "/" + name, LogText(day));
    m.delivered.insert(day);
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
    Breaks::Split(1)->LogUpdateInterval = 2;
    m.doors = std::make_unique<MainWindow::NetworkDoors>(m.context);
    m.doors->Network().UseWire(
        [this, from = m.index](int16_t peer, const std::string& text) { Send(from, peer, text); });
    m.engine = std::make_unique<SplitEngine>(m.doors.get(), &m.players);
    m.doors->SetSplit(m.engine.get());
    m.players.listener = [&m](int32_t code, int16_t player, int32_t data) {
        m.engine->PlayerStatusNotice(code, player, data);
    };
    SplitWindowDoors doors;
    doors.LogReloadTick = [&m] { m.engine->tmrLogReload_Timer(); };
    doors.ResetLogReloadTimes = [&m] { m.engine->ResetLogReloadTimes(); };
    const bool fresh = !m.Recorded();
    m.window = std::make_unique<frmSplit>(*m.engine, doors);
    m.window->Form_Load();
    m.up = true;
    m.lastTick = m.lastLook = std::floor(now_ + m.offset);
    if (fresh) m.freshStart = now_;
    m.runFrom = now_;
    m.runDay = Platform::Clock::Today();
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
    m.window.reset();
    m.engine.reset();
    m.doors.reset();
    ZEL_Common::CloseLogFile(1);
    m.up = false;
    if (m.index == 0) {
        for (int s = 1; s <= kSlaves; ++s)
            if (linked_[s]) LinkDown(s), callAt_[s] = now_ + kCallBack;
    } else if (linked_[m.index]) {
        LinkDown(m.index);
    }
    Note("machine " + std::to_string(m.index) + " stops");
}

void Station::LinkUp(int slave) {
    linked_[slave] = true;
    links_[slave][now_] = true;
    ++linkMade_[slave];
    Note("slave " + std::to_string(slave) + " joins");
    machines_[slave].doors->Network().MasterLinked();
    ClockOf(machines_[0]);
    machines_[0].doors->Network().WireSlave(static_cast<int16_t>(slave), true);
}

void Station::LinkDown(int slave) {
    linked_[slave] = false;
    links_[slave][now_] = false;
    ++linkMade_[slave];
    Note("slave " + std::to_string(slave) + " link lost");
    if (machines_[0].doors)
        machines_[0].doors->Network().WireSlave(static_cast<int16_t>(slave), false);
}

void Station::Send(int from, int16_t peer, const std::string& text) {
    const int slave = from == 0 ? peer : from;
    if (slave < 1 || slave > kSlaves || !linked_[slave]) return;
    const int to = from == 0 ? peer : 0;
    // In order on each link, a little later: each link as fast as ever (a local network).
    double at = std::max(now_ + latency_[slave], lastArrival_[slave]);
    lastArrival_[slave] = at;
    wire_.emplace(std::make_pair(at, sent_++),
                  Word{to, static_cast<int16_t>(from == 0 ? 0 : from), text, linkMade_[slave]});
}

void Station::DeliverWords() {
    while (!wire_.empty() && wire_.begin()->first.first <= now_) {
        const Word word = wire_.begin()->second;
        wire_.erase(wire_.begin());
        const int slave = word.to == 0 ? word.peer : word.to;
        Machine& m = machines_[word.to];
        if (word.link != linkMade_[slave] || !linked_[slave] || !m.up) continue;
        std::string shown = word.text;
        while (!shown.empty() && (shown.back() == '\r' || shown.back() == '\n'))
            shown.pop_back();
        Note((word.to == 0 ? "master hears slave " + std::to_string(word.peer)
                           : "slave " + std::to_string(word.to) + " hears") +
             ": " + shown);
        ClockOf(m);
        m.players.stationNow = now_;
        m.doors->Network().Received(word.peer, word.text);
    }
}

void Station::PlayoutSays(const std::string& text) {
    Machine& master = machines_[0];
    if (!master.up) return;
    // Not as the master's break ends: whether the master takes "AD_PLAY" then is a matter of its
    // tick, which its slaves, judging by the break's length, cannot know to the tick.
    if (text == "AD_PLAY" && (now_ - master.breakEnded < 1 || MastersBreakEndsWithin(1))) {
        events_.emplace(now_ + 1.5, [this, text] { PlayoutSays(text); });
        return;
    }
    Note("playout system: " + text);
    ClockOf(master);
    master.players.stationNow = now_;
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
    for (int s = 1; s <= kSlaves; ++s) {
        if (linked_[s] || !machines_[s].up || callAt_[s] > now_) continue;
        // A slave calls its master every few seconds until it answers.
        if (machines_[0].up && cutUntil_[s] <= now_)
            LinkUp(s);
        else
            callAt_[s] = now_ + kCallBack;
    }
    for (Machine& m : machines_) {
        for (const auto& [day, at] : m.logAt)
            if (at <= now_ && !m.delivered.count(day)) Deliver(m, day, false);
        if (!m.up) continue;
        m.players.stationNow = now_;
        const double local = now_ + m.offset;
        // The scheduler just after each second of its own clock; a look at the logs every two.
        if (std::floor(local) > m.lastTick) {
            m.lastTick = std::floor(local);
            Platform::Clock::SetNow(kDay, m.lastTick + 0.002);
            ContextScope scope(m.context);
            m.window->tmrLogReload_Timer();
            if (m.lastTick - m.lastLook >= 2) {
                m.lastLook = m.lastTick;
                m.engine->tmrLogUpdateInterval_Timer();
            }
        }
        ClockOf(m);
        ContextScope scope(m.context);
        m.players.Advance(static_cast<float>(kStep));
        const bool running = Breaks::State().BreakRunning;
        if (m.breakRunning && !running) m.breakEnded = now_;
        m.breakRunning = running;
    }
}

bool Station::MastersBreakEndsWithin(double seconds) {
    Machine& master = machines_[0];
    ContextScope scope(master.context);
    return Breaks::State().BreakRunning && master.engine->Break().Remaining < seconds;
}

std::string Station::Run() {
    MakeLogs();
    const bool autoPlay = Chance(0.7);
    const int16_t drop = std::array<int16_t, 3>{0, 1, 5}[static_cast<size_t>(Pick(0, 2))];
    const bool reload = Chance(0.5);
    for (Machine& m : machines_) {
        ContextScope scope(m.context);
        MainSettings::GeneralSettings& general = MainSettings::Settings().General;
        const bool slave = m.index > 0;
        // A slave plays at its master's word, or by its clock as its master does.
        general.AutoPlayAdBreaks = autoPlay && (!slave || Chance(0.5)) ? 1 : 0;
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
        for (const StationBreak& b : breaks_)
            for (int32_t cart : b.carts)
                m.players.timing[cart] = {Length(cart), Length(cart) - 0.5f};
        Note("machine " + std::to_string(m.index) + ": auto play " +
             std::to_string(general.AutoPlayAdBreaks) + ", late limit " +
             std::to_string(general.DropLateAdBreaks) + ", clock " + std::to_string(m.offset) +
             ", reload " + std::to_string(general.LogLoadingMode));
    }
    now_ = from_;
    Platform::Clock::SetNow(kDay, now_);
    // The master's logs are in; each slave's come before its start or late: after one or
    // several of the master's breaks, before or after midnight.
    for (int32_t day : {kDay, kDay + 1}) {
        Deliver(machines_[0], day, true);
        for (int s = 1; s <= kSlaves; ++s) {
            Machine& slave = machines_[s];
            if (Chance(0.4))
                slave.logAt[day] = from_ - 1;
            else if (day == kDay)
                slave.logAt[day] = from_ + Random(0, 300);
            else
                slave.logAt[day] = std::max(from_, 86400.0 + Random(-60, 240));
        }
    }
    for (int s = 1; s <= kSlaves; ++s)
        for (auto& [day, at] : machines_[s].logAt)
            if (at < from_) Deliver(machines_[s], day, Chance(0.5));
    Start(machines_[0]);
    for (int s = 1; s <= kSlaves; ++s) {
        events_.emplace(from_ + Random(0, 30), [this, s] {
            Start(machines_[s]);
            callAt_[s] = now_;
        });
    }
    // Restarts, lost links and the playout system's words at random moments; a restart is
    // often just before a break.
    const double last = until_ - 120;
    for (int n = Pick(0, 2); n > 0; --n) {
        const int who = Pick(0, kSlaves);
        const StationBreak& near =
            breaks_[static_cast<size_t>(Pick(3, static_cast<int>(breaks_.size()) - 2))];
        double at = Chance(0.5) ? near.at - Random(0.5, 4) : Random(from_ + 40, last);
        at = std::clamp(at, from_ + 35, last);
        const double down = who == 0 ? Random(0.5, 3) : Random(1, 60);
        events_.emplace(at, [this, who] { Stop(machines_[who]); });
        events_.emplace(at + down, [this, who] {
            if (machines_[who].up) return;
            Start(machines_[who]);
            if (who > 0) callAt_[who] = now_;
        });
    }
    for (int n = Pick(0, 2); n > 0; --n) {
        const int s = Pick(1, kSlaves);
        const double at = Random(from_ + 35, last), gone = Random(2, 40);
        events_.emplace(at, [this, s, gone] {
            if (!linked_[s]) return;
            LinkDown(s);
            cutUntil_[s] = now_ + gone;
            callAt_[s] = now_ + kCallBack;
        });
    }
    for (int n = Pick(0, 4); n > 0; --n) {
        const int kind = Pick(0, 2);
        // Its "AD_PLAY" near a break's time, early or late; the other words at any moment.
        const StationBreak& near =
            breaks_[static_cast<size_t>(Pick(3, static_cast<int>(breaks_.size()) - 2))];
        const double at = std::clamp(
            kind == 0 ? near.at + Random(-40, 40) : Random(from_ + 35, last), from_ + 35, last);
        events_.emplace(at, [this, kind] {
            const double local = now_ + machines_[0].offset;
            const int32_t today = kDay + static_cast<int32_t>(std::floor(local / 86400.0));
            if (kind == 0) return PlayoutSays("AD_PLAY");
            if (kind == 1) return PlayoutSays("AD_OPENDAY " + std::to_string(today));
            // A cue of a break to come that the master has not aired (a cue of one it aired
            // plays it again), with its day or without.
            std::set<int32_t> aired;
            for (const Aired& a : machines_[0].players.aired)
                aired.insert(a.cart);
            std::vector<const StationBreak*> coming;
            for (const StationBreak& b : breaks_)
                if (b.at > local + 10 && b.Day() == today && !aired.count(b.carts.front()))
                    coming.push_back(&b);
            if (coming.empty()) return;
            const StationBreak& b = *coming[static_cast<size_t>(
                Pick(0, static_cast<int>(std::min<size_t>(coming.size(), 3)) - 1))];
            PlayoutSays("AD_CUE " + (Chance(0.5) ? std::to_string(b.Day()) + " " : std::string()) +
                        std::to_string(static_cast<int>(b.Time())));
        });
    }
    while (now_ < until_)
        Step();
    // Every machine up and linked, every log in, a while on: what each says is said.
    for (int s = 1; s <= kSlaves; ++s)
        for (int32_t day : {kDay, kDay + 1})
            if (!machines_[s].delivered.count(day)) Deliver(machines_[s], day, false);
    events_.clear();
    for (Machine& m : machines_)
        if (!m.up) Start(m);
    for (int s = 1; s <= kSlaves; ++s)
        cutUntil_[s] = 0, callAt_[s] = std::min(callAt_[s], now_ + kCallBack);
    const double settle = now_ + 60;
    while (now_ < settle)
        Step();
    return Check();
}

bool Station::Unknowable(Machine& slave, const StationBreak& b, double at,
                         const std::map<const StationBreak*, double>& masterAired) {
    // Breaks past at a start with nothing recorded are said only within twice the late limit
    // (a first start's rule); a start stopped before its log went in told nothing.
    if (b.at < slave.freshStart - 2 * 60 * slave.drop ||
        std::any_of(slave.untold.begin(), slave.untold.end(),
                    [&](const auto& span) { return b.at > span.first && b.at < span.second; }))
        return true;
    // A day whose log never went in here (it came after the day).
    if (!slave.Took(b.Day())) return true;
    // A break the master went back to (after a later one aired), or played early, while this
    // machine did not hear it.
    const bool wentBack =
        std::any_of(masterAired.begin(), masterAired.end(),
                    [&](const auto& other) { return other.first->at > b.at && other.second < at; });
    return (wentBack || at < b.at - 5) && !Heard(slave.index, at);
}

std::string Station::Check() {
    std::string faults;
    for (const Machine& m : machines_)
        journal_ += "machine " + std::to_string(m.index) + " error file:\n" + m.Errors();
    std::map<int32_t, const StationBreak*> breakOf;
    for (const StationBreak& b : breaks_)
        for (int32_t cart : b.carts)
            breakOf[cart] = &b;
    for (const Machine& m : machines_) {
        const std::string who = "machine " + std::to_string(m.index) + ": ";
        std::map<int32_t, int> times;
        for (const Aired& a : m.players.aired)
            if (++times[a.cart] == 2)
                faults += who + "cart " + std::to_string(a.cart) + " of the " +
                          breakOf[a.cart]->Named() + " aired twice\n";
        // A break said dumped or passed over never airs after it was said.
        std::istringstream lines(m.Errors());
        for (std::string line; std::getline(lines, line);) {
            for (const char* said : {"[Code:ADT1] Automatically dumped ", "[Code:ADT2] Dumped ",
                                     "[Code:ADT3] Passed over ", "[Code:ADT6] Passed over ",
                                     "[Code:ADN2] Passed over "}) {
                const size_t at = line.find(said);
                if (at == std::string::npos) continue;
                const std::string time = line.substr(at + std::strlen(said), 8);
                const QDateTime stamp = QDateTime::fromString(
                    QString::fromStdString(line.substr(0, 19)), "dd/MM/yyyy hh:mm:ss");
                const double saidAt =
                    Platform::Clock::SerialOfDate(stamp.date().year(), stamp.date().month(),
                                                  stamp.date().day()) +
                    stamp.time().msecsSinceStartOfDay() / 86400000.0;
                for (const Aired& a : m.players.aired)
                    if (breakOf[a.cart]->Named().substr(0, 8) == time &&
                        a.local > saidAt + 1.0 / 86400)
                        faults += who + "the " + time + " advert break aired after: " + line + "\n";
            }
        }
    }
    // Each break the master aired: every slave aired it at the master's time, or said why not.
    std::map<const StationBreak*, double> masterAired;
    for (const Aired& a : machines_[0].players.aired)
        if (!masterAired.count(breakOf[a.cart])) masterAired[breakOf[a.cart]] = a.at;
    for (int s = 1; s <= kSlaves; ++s) {
        Machine& slave = machines_[s];
        const std::string errors = slave.Errors();
        std::map<const StationBreak*, double> aired;
        for (const Aired& a : slave.players.aired)
            if (!aired.count(breakOf[a.cart])) aired[breakOf[a.cart]] = a.at;
        for (const auto& [b, at] : masterAired) {
            if (Unknowable(slave, *b, at, masterAired)) continue;
            // At the master's time, or on the break's own second by its clock; not hearing its
            // master, when its own clock played it.
            const auto played = aired.find(b);
            const double slack = std::abs(slave.offset) + 2.5;
            if (played != aired.end() &&
                (std::abs(played->second - at) <= slack ||
                 std::abs(played->second + slave.offset - b->at) < 1.5 || !Heard(s, at)))
                continue;
            if (errors.find(b->Named()) != std::string::npos) continue;
            faults += "slave " + std::to_string(s) + ": the master aired the " + b->Named() +
                      " of day " + std::to_string(b->Day() - kDay) + " at " +
                      ClockText(std::fmod(at, 86400)) + "; " +
                      (played == aired.end()
                           ? "it never aired here"
                           : "it aired here at " + ClockText(std::fmod(played->second, 86400))) +
                      ", and no line says why\n";
        }
    }
    return faults;
}

} // namespace

TEST(MachinesInStep, EverySlavePlaysItsMastersBreakOrSaysWhyOverRandomSchedules) {
    const char* one = std::getenv("VNTZEL_SIM_SEED");
    const char* many = std::getenv("VNTZEL_SIM_SCHEDULES");
    const uint32_t first = one ? static_cast<uint32_t>(std::strtoul(one, nullptr, 10)) : 1;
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
