// A break's adverts on real players through seeded schedules: at random moments around the
// break their files vanish, turn empty, cut, unsized (data size 0), garbage or of a format that
// cannot be played, or are corrected or put back, each by a rename. Each advert airs whole in one
// version, the one its file held as it went on air or said (ADC5), or has its line; a version read
// at the cue always airs; no gap inside the break beyond a segue's; each file's reads bounded.
#include "support/BreakRig.h"

#include "platform/FileWork.h"

#include <gtest/gtest.h>
#include <mutex>
#include <random>
#include <sstream>

using BreakRig::Rig;

namespace {

enum Turn { kCorrected, kPutBack, kGone, kEmpty, kCut, kUnsized, kGarbage, kFormat, kTurns };

// The file of cart after the turn, sent seconds apart from the last (a file time of its own): the
// version it then holds, 0 for none that plays, -1 when it is gone.
int16_t Make(Rig& rig, int32_t cart, int turn, int16_t fresh) {
    const std::string file = rig.AudioFile(cart), sent = file + ".part";
    if (turn == kGone) return std::filesystem::remove(file), -1;
    const int16_t level = turn == kPutBack ? rig.AdvertOf(cart).level : fresh;
    std::string bytes = turn == kEmpty ? "" : rig.VersionBytes(cart, level);
    if (turn == kCut) bytes.resize(bytes.size() / 2);
    if (turn == kUnsized) bytes.replace(bytes.find("data") + 4, 4, 4, '\0');
    if (turn == kGarbage) bytes = "<html><body>502 Bad Gateway</body></html>\n";
    if (turn == kFormat) bytes.replace(20, 16, WavFixtures::FmtBody(1, 2, 96000, 576000, 6, 24));
    TestSupport::WriteBytes(sent, bytes);
    std::filesystem::last_write_time(sent, std::filesystem::file_time_type::clock::now() +
                                               std::chrono::seconds(fresh));
    std::filesystem::rename(sent, file);
    return turn == kCorrected || turn == kPutBack ? level : 0;
}

std::string Schedule(uint32_t seed) {
    std::mt19937 rng(seed);
    const auto uniform = [&](double a, double b) {
        return std::uniform_real_distribution<>(a, b)(rng);
    };
    TestSupport::ScriptedBoxes boxes;
    Rig rig;
    if (!rig.Open()) return "the rig did not open\n";
    Platform::FileWork::SetRunHere(false); // read by workers, as on air
    std::vector<int32_t> carts;
    // Each file's versions from a device frame on; the changes (seconds after the cue, cart, turn).
    std::map<int32_t, std::vector<std::pair<int64_t, int16_t>>> held;
    std::vector<std::tuple<double, int32_t, int>> changes;
    for (int32_t cart = 801; cart < 803 + static_cast<int32_t>(rng() % 3); ++cart) {
        const auto length = static_cast<float>(uniform(1.0, 2.5));
        rig.AddAdvert(
            {cart, length, length - 0.25f, "Spot", "REF", static_cast<int16_t>(cart * 32)});
        carts.push_back(cart);
        held[cart] = {{-1, static_cast<int16_t>(cart * 32)}};
        for (int n = static_cast<int>(rng() % 3); n > 0; --n)
            changes.emplace_back(uniform(-1, 4 + 2.5 * 4), cart, rng() % kTurns);
    }
    rig.WriteLog({{36000, carts}});
    std::sort(changes.begin(), changes.end());
    std::mutex mutex;
    std::map<std::string, size_t> reads;
    Platform::FileWork::SetJobHook([&](const std::string&, const std::string& what) {
        std::lock_guard lock(mutex);
        ++reads[what];
    });
    size_t next = 0;
    double t = 0;
    const auto runUntil = [&](const std::function<bool()>& done, double until) {
        for (; t < until && !done(); t += Rig::kStepMs / 1000.0) {
            for (; next < changes.size() && std::get<0>(changes[next]) <= t; ++next) {
                const auto [at, cart, turn] = changes[next];
                held[cart].emplace_back(
                    Platform::WaveCapture::NowFrames(),
                    Make(rig, cart, turn, static_cast<int16_t>(cart * 32 + next + 1)));
            }
            if (t > 0) rig.Run(Rig::kStepMs);
        }
    };
    runUntil([] { return false; }, 0.001);
    rig.CueBreak(36000);
    // Cued once the log is read and the audio of its break after it.
    for (int n = 0;
         n < 100 && std::any_of(carts.begin(), carts.end(),
                                [](int32_t cart) {
                                    const auto image = Vantor_Cart_Routines::CartAudioImage(cart);
                                    return image.reading ||
                                           image.state == Platform::FileImages::State::None;
                                });
         ++n)
        rig.Run(Rig::kStepMs);
    const auto cued = static_cast<int64_t>(Platform::WaveCapture::NowFrames());
    runUntil([] { return false; }, 4);
    rig.PlayBreak();
    runUntil([&] { return rig.Completed(); }, 34);
    runUntil([] { return false; }, t + 1); // the looks asked as the last adverts aired answer
    Platform::FileWork::SetJobHook({});

    std::ostringstream wrong;
    const std::vector<BreakRig::Sound> sounds = rig.Sounds();
    const std::string errors = rig.ErrorFileText();
    const auto said = [&](const std::string& code, int32_t cart) {
        return errors.find(code + " Cart " + std::to_string(cart) + " (") != std::string::npos;
    };
    for (const int32_t cart : carts) {
        std::vector<BreakRig::Sound> aired;
        std::copy_if(sounds.begin(), sounds.end(), std::back_inserter(aired),
                     [&](const BreakRig::Sound& s) { return s.cart == cart; });
        // The file as the advert went on air (its device starts it a little after the command)
        // and as the break was cued.
        int16_t file = 0, atCue = 0;
        bool late = false;
        for (const auto& [frame, level] : held[cart]) {
            atCue = frame <= cued ? level : atCue;
            if (!aired.empty() && frame <= aired[0].first - Rig::kRate / 10) file = level;
            late = late || (!aired.empty() && frame > aired[0].first - Rig::kRate / 10 &&
                            frame <= aired[0].first);
        }
        if (aired.size() > 1 || aired.empty() != said("[Code:ADC1]", cart) ||
            (aired.empty() && atCue > 0))
            wrong << "cart " << cart << " aired " << aired.size() << " times\n";
        if (aired.size() != 1) continue;
        if (std::abs(double(aired[0].end - aired[0].first) -
                     rig.AdvertOf(cart).length * Rig::kRate) > Rig::kRate / 50)
            wrong << "cart " << cart << " did not air whole\n";
        if (!late && file != -1 && file != aired[0].level && !said("[Code:ADC5]", cart))
            wrong << "cart " << cart << " aired " << aired[0].level << " over " << file
                  << " unsaid\n";
    }
    for (size_t k = 0; k < sounds.size(); ++k) {
        const int64_t due =
            k == 0 ? rig.PlayFrame()
                   : sounds[k - 1].first +
                         static_cast<int64_t>(rig.AdvertOf(sounds[k - 1].cart).extro * Rig::kRate);
        if (sounds[k].first - due > Rig::kRate / 10)
            wrong << "a gap before cart " << sounds[k].cart << "\n";
    }
    if (!rig.Completed() || rig.RecLines().size() != sounds.size()) wrong << "not reconciled\n";
    for (const int32_t cart : carts)
        if (const size_t n = reads["Reading " + Platform::FileImages::KeyOf(rig.AudioFile(cart))];
            n > 4 + 3 * held[cart].size() + static_cast<size_t>(t))
            wrong << "cart " << cart << " read " << n << " times in " << t << " s\n";
    if (!wrong.str().empty())
        for (const auto& [at, cart, turn] : changes)
            wrong << "  at " << at << " s cart " << cart << " turn " << turn << "\n";
    return wrong.str().empty() ? "" : wrong.str() + errors;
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
