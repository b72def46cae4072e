// A break's adverts on real players through seeded schedules: at random moments around the
// break their files vanish, arrive cut, hold a data size of 0, turn to garbage, or are corrected
// or put back. Each advert airs whole in one version, the one its file held as it went on air or
// said (ADC5), or has its line; no gap inside the break beyond a segue's; each file read a
// bounded number of times.
#include "support/BreakRig.h"

#include "platform/FileWork.h"

#include <gtest/gtest.h>
#include <mutex>
#include <random>
#include <sstream>

using BreakRig::Rig;

namespace {

enum Turn { kCorrected, kPutBack, kGone, kCut, kUnsized, kGarbage, kTurns };

struct Change {
    double at = 0; // seconds after the cue
    int32_t cart = 0;
    Turn turn = kCorrected;
};

// A change made to its file, by a rename as traffic delivers: the version the file then holds,
// 0 for none that plays, -1 when it is gone.
int16_t Make(Rig& rig, const Change& change, int16_t fresh) {
    const std::string file = rig.AudioFile(change.cart), sent = file + ".part";
    if (change.turn == kGone) return std::filesystem::remove(file), -1;
    const int16_t level = change.turn == kPutBack ? rig.AdvertOf(change.cart).level : fresh;
    std::string bytes = rig.VersionBytes(change.cart, level);
    if (change.turn == kCut) bytes.resize(bytes.size() / 2);
    if (change.turn == kUnsized) bytes.replace(bytes.find("data") + 4, 4, 4, '\0');
    if (change.turn == kGarbage) bytes = "<html><body>502 Bad Gateway</body></html>\n";
    TestSupport::WriteBytes(sent, bytes);
    // Sent seconds apart, as traffic does: each version has a file time of its own.
    std::filesystem::last_write_time(sent, std::filesystem::file_time_type::clock::now() +
                                               std::chrono::seconds(fresh));
    std::filesystem::rename(sent, file);
    return change.turn == kCorrected || change.turn == kPutBack ? level : 0;
}

std::string Schedule(uint32_t seed) {
    std::mt19937 rng(seed);
    const auto uniform = [&](double from, double to) {
        return std::uniform_real_distribution<>(from, to)(rng);
    };
    TestSupport::ScriptedBoxes boxes;
    Rig rig;
    if (!rig.Open()) return "the rig did not open\n";
    // Read by workers, as on air; each step of the rig waits for them.
    Platform::FileWork::SetRunHere(false);
    std::vector<int32_t> carts;
    double total = 0;
    for (int k = 0; k < 2 + static_cast<int>(rng() % 3); ++k) {
        const auto length = static_cast<float>(uniform(1.0, 2.5));
        carts.push_back(801 + k);
        total += length;
        rig.AddAdvert({801 + k, length, length - 0.25f, "Spot " + std::to_string(k),
                       "REF" + std::to_string(k), static_cast<int16_t>(1000 * (k + 1))});
    }
    rig.WriteLog({{36000, carts}});
    // Up to two changes a file, from before the cue to the break's end; the break plays at 4 s.
    constexpr double kPlayAt = 4.0;
    std::vector<Change> changes;
    for (const int32_t cart : carts)
        for (int n = static_cast<int>(rng() % 3); n > 0; --n)
            changes.push_back(
                {uniform(-1, kPlayAt + total), cart, static_cast<Turn>(rng() % kTurns)});
    std::sort(changes.begin(), changes.end(),
              [](const Change& a, const Change& b) { return a.at < b.at; });
    std::mutex mutex;
    std::map<std::string, size_t> reads;
    Platform::FileWork::SetJobHook([&](const std::string&, const std::string& what) {
        std::lock_guard lock(mutex);
        if (what.rfind("Reading ", 0) == 0) ++reads[what.substr(8)];
    });
    // What each file held from which device frame on.
    std::map<int32_t, std::vector<std::pair<int64_t, int16_t>>> held;
    for (const int32_t cart : carts)
        held[cart] = {{-1, rig.AdvertOf(cart).level}};
    size_t next = 0;
    int16_t fresh = 1;
    const auto changeUntil = [&](double t) {
        for (; next < changes.size() && changes[next].at <= t; ++next)
            held[changes[next].cart].emplace_back(
                static_cast<int64_t>(Platform::WaveCapture::NowFrames()),
                Make(rig, changes[next],
                     static_cast<int16_t>(rig.AdvertOf(changes[next].cart).level + fresh++)));
    };
    changeUntil(0);
    const auto cued = static_cast<int64_t>(Platform::WaveCapture::NowFrames());
    rig.CueBreak(36000);
    double t = 0;
    const auto runUntil = [&](const std::function<bool()>& done, double until) {
        for (; t < until && !done(); t += Rig::kStepMs / 1000.0) {
            changeUntil(t);
            rig.Run(Rig::kStepMs);
        }
    };
    runUntil([] { return false; }, kPlayAt);
    rig.PlayBreak();
    runUntil([&] { return rig.Completed(); }, kPlayAt + 30);
    // The looks asked as the last adverts went on air answer.
    runUntil([] { return false; }, t + 1);
    Platform::FileWork::SetJobHook({});

    std::ostringstream wrong;
    if (!rig.Completed()) wrong << "the break did not end\n";
    const std::vector<BreakRig::Sound> sounds = rig.Sounds();
    const std::string errors = rig.ErrorFileText();
    const auto said = [&](const std::string& code, int32_t cart) {
        return errors.find(code + " Cart " + std::to_string(cart) + " (") != std::string::npos;
    };
    for (const int32_t cart : carts) {
        std::vector<BreakRig::Sound> aired;
        std::copy_if(sounds.begin(), sounds.end(), std::back_inserter(aired),
                     [&](const BreakRig::Sound& s) { return s.cart == cart; });
        const bool passed = said("[Code:ADC1]", cart);
        // A version read as the break was cued stays in memory whatever its file does after.
        const bool kept = std::find_if(held[cart].rbegin(), held[cart].rend(), [&](const auto& h) {
                              return h.first <= cued;
                          })->second > 0;
        if (aired.empty() != passed || aired.size() > 1 || (kept && passed))
            wrong << "cart " << cart << " aired " << aired.size() << " times, passed over "
                  << passed << "\n";
        if (aired.size() != 1) continue;
        const double length = rig.AdvertOf(cart).length * Rig::kRate;
        if (std::abs(static_cast<double>(aired[0].end - aired[0].first) - length) > Rig::kRate / 50)
            wrong << "cart " << cart << " did not air whole\n";
        // The file as the advert went on air (its device starts it a little after the command):
        // a version other than the one that aired is said.
        int16_t file = 0;
        bool late = false;
        for (const auto& [frame, level] : held[cart]) {
            if (frame <= aired[0].first - Rig::kRate / 10) file = level;
            late = late || (frame > aired[0].first - Rig::kRate / 10 && frame <= aired[0].first);
        }
        if (!late && file != -1 && file != aired[0].level && !said("[Code:ADC5]", cart))
            wrong << "cart " << cart << " aired version " << aired[0].level << " over " << file
                  << " unsaid\n";
    }
    for (size_t k = 0; k < sounds.size(); ++k) {
        const int64_t due =
            k == 0 ? rig.PlayFrame()
                   : sounds[k - 1].first +
                         static_cast<int64_t>(rig.AdvertOf(sounds[k - 1].cart).extro * Rig::kRate);
        if (sounds[k].first - due > Rig::kRate / 10)
            wrong << "a gap of " << (sounds[k].first - due) * 1000 / Rig::kRate
                  << " ms before cart " << sounds[k].cart << "\n";
    }
    if (rig.RecLines().size() != sounds.size()) wrong << "reconciled other than what aired\n";
    for (const int32_t cart : carts) {
        const auto changed = std::count_if(changes.begin(), changes.end(),
                                           [&](const Change& c) { return c.cart == cart; });
        const std::string key = Platform::FileImages::KeyOf(rig.AudioFile(cart));
        if (reads[key] > 4 + 3 * static_cast<size_t>(changed) + static_cast<size_t>(t))
            wrong << key << " read " << reads[key] << " times in " << t << " s\n";
    }
    if (!wrong.str().empty()) {
        for (const Change& c : changes)
            wrong << "  at " << c.at << " s cart " << c.cart << " turn " << c.turn << "\n";
        wrong << errors;
    }
    return wrong.str();
}

} // namespace

TEST(AdvertSimulation, EachAdvertAirsWholeInOneVersionOrHasItsLineWithNoGapAndBoundedReads) {
    // VNTZEL_SIM_SEED=N runs the schedules from seed N on.
    const char* chosen = std::getenv("VNTZEL_SIM_SEED");
    const uint32_t from = chosen ? static_cast<uint32_t>(std::strtoul(chosen, nullptr, 10)) : 1;
    for (uint32_t seed = from; seed < from + 60; ++seed) {
        const std::string wrong = Schedule(seed);
        ASSERT_TRUE(wrong.empty()) << "seed " << seed << ":\n" << wrong;
    }
}
