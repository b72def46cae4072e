// Plays a break of ten adverts on real cart players. First on the capture device, on virtual
// time: for each join how far the next advert's first sample came out from where the segue
// rule puts it (positive: a gap, negative: an overlap), and the delay from the play command to
// the first sample; that part is the same on every run. Then five times on the clocked null
// device in real time: the gap at every join from the devices' own frame counts, and the delay
// from the play command of a cued player to its first frame (medians of the runs; negative: its
// audio began at the segue point before the command came), with the worst join of all the runs.
// Usage: break_benchmark. Output: one "key value" per line.
#include "support/BreakRig.h"

#include "carts/Audio_Player_FN.h"
#include "carts/Vantor_Cart_Routines.h"
#include "platform/FileWork.h"

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

constexpr int kAdverts = 10;

// Lengths and segue points that fall at different places between position steps.
BreakRig::Advert MakeAdvert(int k) {
    BreakRig::Advert a;
    a.cart = 1001 + k;
    a.length = 3.0f + 0.37f * static_cast<float>(k);
    a.extro = a.length - 0.45f - 0.0173f * static_cast<float>(k);
    a.title = "Advert " + std::to_string(k + 1);
    a.reference = "BENCH" + std::to_string(k + 1);
    a.level = static_cast<int16_t>(1000 * (k + 1));
    return a;
}

bool AllPlayersEmpty(BreakRig::Rig& rig) {
    for (int16_t n = 1; n <= BreakRig::Rig::kPlayers; ++n)
        if (rig.Player(n).Status != CartPlayers::Empty) return false;
    return true;
}

double Ms(int64_t frames) {
    return static_cast<double>(frames) * 1000.0 / BreakRig::Rig::kRate;
}

using SteadyClock = std::chrono::steady_clock;
// The widest span of the clock readings around a position reading that places a start.
constexpr std::chrono::microseconds kReadingSpan{200};

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

bool AddAdverts(BreakRig::Rig& rig, std::vector<int32_t>& carts) {
    for (int k = 0; k < kAdverts; ++k) {
        BreakRig::Advert advert = MakeAdvert(k);
        if (!rig.AddAdvert(advert)) {
            std::fprintf(stderr, "break_benchmark: cart %d was not written\n", advert.cart);
            return false;
        }
        carts.push_back(advert.cart);
    }
    return true;
}

// One real-time run's figures, in milliseconds.
struct RealTimeRun {
    std::vector<double> gaps;   // next advert's first frame less the segue point
    std::vector<double> delays; // play command of a cued player to its first frame
    double start = 0;           // the break's play command to its first frame
    size_t played = 0;          // adverts that sounded
};

// An audiowall that crawls: every read of it takes two seconds.
void CrawlingAudiowall(bool crawl) {
    if (!crawl) return Platform::FileWork::SetJobHook({});
    Platform::FileWork::SetJobHook([](const std::string& lane, const std::string&) {
        if (lane.rfind("read:", 0) == 0 && lane.find("wall") != std::string::npos)
            std::this_thread::sleep_for(std::chrono::seconds(2));
    });
}

// The break on the null devices in real time. Each advert's first frame is placed from its
// player's device position read shortly after the play command: start = now - frames / rate.
bool RunRealTime(RealTimeRun& run) {
    BreakRig::Rig rig;
    std::vector<int32_t> carts;
    if (!rig.Open("null,null") || !AddAdverts(rig, carts)) return false;
    rig.WriteLog({{36000, carts}});
    rig.CueBreak(36000);
    const SteadyClock::time_point asked = SteadyClock::now();
    rig.PlayBreak();
    std::vector<double> starts; // seconds after the first play command
    const auto sample = [&] {
        const auto& plays = rig.Plays();
        if (starts.size() >= plays.size()) return;
        const auto& play = plays[starts.size()];
        const SteadyClock::time_point before = SteadyClock::now();
        if (before - play.at < std::chrono::milliseconds(30)) return;
        FlennPlayer* control = rig.Player(play.player).Player;
        const double frames = control ? control->Engine().BlocksPlayed() : 0;
        const SteadyClock::time_point after = SteadyClock::now();
        // The thread held between the two readings: looked at again at the next turn.
        if (after - before > kReadingSpan) return;
        const SteadyClock::time_point now = before + (after - before) / 2;
        starts.push_back(std::chrono::duration<double>(now - plays.front().at).count() -
                         frames / BreakRig::Rig::kRate);
    };
    const bool completed = rig.RunRealTime(
        [&] {
            sample();
            return rig.Completed();
        },
        120000);
    rig.RunRealTime([&] { return AllPlayersEmpty(rig); }, 10000);
    const auto& plays = rig.Plays();
    run.played = starts.size();
    if (!starts.empty())
        run.start =
            (std::chrono::duration<double>(plays.front().at - asked).count() + starts[0]) * 1000;
    for (size_t k = 1; k < starts.size(); ++k) {
        const double segue = starts[k - 1] + rig.AdvertOf(plays[k - 1].cart).extro;
        run.gaps.push_back((starts[k] - segue) * 1000);
        const double given = std::chrono::duration<double>(plays[k].at - plays.front().at).count();
        run.delays.push_back((starts[k] - given) * 1000);
    }
    return completed && starts.size() == static_cast<size_t>(kAdverts);
}

bool ReportRealTime(int runs, const std::string& prefix = "") {
    std::vector<double> minimum, median, maximum, maxAbs, delay, delayMax, start, played;
    bool ok = true;
    for (int r = 0; r < runs; ++r) {
        RealTimeRun run;
        ok = RunRealTime(run) && ok;
        start.push_back(run.start);
        played.push_back(static_cast<double>(run.played));
        if (run.gaps.empty()) {
            ok = false;
            continue;
        }
        const auto [low, high] = std::minmax_element(run.gaps.begin(), run.gaps.end());
        minimum.push_back(*low);
        maximum.push_back(*high);
        maxAbs.push_back(std::max(std::fabs(*low), std::fabs(*high)));
        median.push_back(Median(run.gaps));
        delay.push_back(Median(run.delays));
        delayMax.push_back(*std::max_element(run.delays.begin(), run.delays.end()));
    }
    const auto print = [&](const char* key, double value) {
        std::printf("%srealtime_%s %.3f\n", prefix.c_str(), key, value);
    };
    std::printf("%srealtime_runs %d\n", prefix.c_str(), runs);
    print("join_min_ms", Median(minimum));
    print("join_median_ms", Median(median));
    print("join_max_ms", Median(maximum));
    print("join_max_abs_ms", Median(maxAbs));
    print("join_worst_ms", maxAbs.empty() ? 0.0 : *std::max_element(maxAbs.begin(), maxAbs.end()));
    print("play_to_first_frame_ms", Median(delay));
    print("play_to_first_frame_max_ms", Median(delayMax));
    print("break_start_ms", Median(start));
    print("adverts_played", Median(played));
    return ok;
}

bool ReportVirtualTime() {
    BreakRig::Rig rig;
    if (!rig.Open()) {
        std::fprintf(stderr, "break_benchmark: the audiowall or the players did not open\n");
        return false;
    }
    std::vector<int32_t> carts;
    if (!AddAdverts(rig, carts)) return false;
    rig.WriteLog({{36000, carts}});
    rig.CueBreak(36000);
    rig.PlayBreak();
    const bool completed = rig.RunUntil([&] { return rig.Completed(); }, 120000);
    rig.RunUntil([&] { return AllPlayersEmpty(rig); }, 10000);

    const std::vector<BreakRig::Sound> sounds = rig.Sounds();
    const std::vector<BreakRig::Join> joins = rig.Joins();
    std::printf("adverts %d\n", kAdverts);
    std::printf("adverts_sounded %zu\n", sounds.size());
    std::printf("completed %d\n", completed ? 1 : 0);
    std::printf("reconciled %zu\n", rig.RecLines().size());
    if (sounds.empty()) return false;
    std::printf("play_to_first_sample_ms %.3f\n", Ms(sounds.front().first - rig.PlayFrame()));
    double worst = 0, total = 0;
    for (size_t k = 0; k < joins.size(); ++k) {
        const double gap = joins[k].GapMs(BreakRig::Rig::kRate);
        std::printf("join_%02zu_%02zu_ms %.3f\n", k + 1, k + 2, gap);
        worst = std::max(worst, std::fabs(gap));
        total += gap;
    }
    std::printf("join_max_abs_ms %.3f\n", worst);
    std::printf("join_mean_ms %.3f\n", joins.empty() ? 0.0 : total / joins.size());
    return completed && sounds.size() == static_cast<size_t>(kAdverts);
}

// What a cue of a cart in memory costs the event loop (load, open, first buffers): the break
// cues each advert at least SplitEngine::kCueLead ahead of its segue point.
void ReportCueCost() {
    BreakRig::Rig rig;
    std::vector<int32_t> carts;
    if (!rig.Open("null,null") || !AddAdverts(rig, carts)) return;
    std::vector<double> costs;
    for (int32_t cart : carts) {
        Vantor_Cart_Routines::RequestCartAudio(cart);
        rig.RunRealTime(
            [&] {
                return Vantor_Cart_Routines::CartAudioImage(cart).state ==
                       Platform::FileImages::State::Ready;
            },
            10000);
        int16_t volume = 100;
        const SteadyClock::time_point asked = SteadyClock::now();
        const bool cued = Audio_Player_FN::CuePlayer(1, cart, volume);
        const double ms = std::chrono::duration<double>(SteadyClock::now() - asked).count() * 1000;
        if (cued) costs.push_back(ms);
        Audio_Player_FN::EjectPlayer(1);
    }
    if (costs.empty()) return;
    std::printf("cue_median_ms %.3f\n", Median(costs));
    std::printf("cue_max_ms %.3f\n", *std::max_element(costs.begin(), costs.end()));
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("VNTZEL_HEADLESS", "1", 1);
    QApplication app(argc, argv);
    const bool virtualTime = ReportVirtualTime();
    const bool realTime = ReportRealTime(5);
    // Beside a plain audiowall, one that crawls: what is not in memory at its turn is passed
    // over, and what plays joins as before.
    CrawlingAudiowall(true);
    ReportRealTime(1, "crawl_");
    CrawlingAudiowall(false);
    ReportCueCost();
    return virtualTime && realTime ? 0 : 1;
}
