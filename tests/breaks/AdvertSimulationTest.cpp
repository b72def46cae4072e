// A break's adverts on real players through seeded schedules: at random moments around the
// break their files vanish, turn empty, cut, unsized (data size 0), garbage, of a format that
// cannot be played, or MPEG whose data holds no frames or turns to garbage half way; or are
// corrected (over one that cannot play, with its file time, say), put back, written through a pipe
// or streamed (sizes "to the end"), with a RIFF size of 0 or at 96 kHz, each by a rename; a
// correction may land just after a read of the file failed; the audiowall's share may be slow or
// fail reads. Each advert airs whole in one version, the one its file held as it went on air or
// said (ADC5), and a version in well before its turn airs; or it has its line; a version read at
// the cue always airs; each advert aired has its .REC line of the seconds its device played; no gap
// inside the break beyond a segue's; each file is looked at once a second at most and read again
// only when it changed.
#include "support/BreakRig.h"

#include "breaks/AdvertLog_FN.h"
#include "platform/Codec.h"
#include "platform/FileWork.h"
#include "platform/VB.h"

#include <atomic>
#include <deque>
#include <gtest/gtest.h>
#include <mutex>
#include <random>
#include <set>
#include <sstream>

using BreakRig::Rig;

namespace {

enum Turn {
    kCorrected,
    kPutBack,
    kGone,
    kEmpty,
    kCut,
    kUnsized,
    kGarbage,
    kFormat,
    kNoFrames,
    kFramesThenGarbage,
    kPiped,
    kStreamed,
    kRiffZero,
    kWide,
    kAfterFailedRead,
    kTurns
};

// Seconds after its break starts (and its file is looked at) by which a version in place then is
// in memory to be cued half a second before its turn: its read up to kSlowest late; and a size
// "to the end" taken at a look 2 s after that read, looked at once a second (twice, for a look
// that came too early), up to kSlowest late.
constexpr double kSlowest = 1.5;
double InBy(int turn) {
    const bool steady = turn == kPiped || turn == kStreamed;
    return kSlowest + 0.6 + (steady ? 2 + 2 + kSlowest : 0);
}

// Layer II frames of silence, as many as seconds hold at 44.1 kHz.
std::string SilentFrames(double seconds) {
    const std::string wav = WavFixtures::MpegWav("", 2, 44100, 256000);
    const std::string record = wav.substr(20, WavFixtures::GetLong(wav, 16));
    auto encoder = Platform::Codec::MakeEncoder(Platform::Codec::ParseFormat(
        reinterpret_cast<const uint8_t*>(record.data()), record.size()));
    std::vector<uint8_t> out;
    const std::vector<int16_t> silence(static_cast<size_t>(seconds * 44100) * 2, 0);
    if (!encoder || !encoder->Encode(silence.data(), silence.size() / 2, out) ||
        !encoder->Flush(out))
        return {};
    return std::string(out.begin(), out.end());
}

std::string Garbage(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7919 + 13) % 239 & 0xE7);
    return bytes;
}

// The share of the audiowall: the bytes it gives each file; a read of audio runs up to a slowest
// time late (virtual) once it turns slow, and the reads of a file asked to fail do.
class Share {
public:
    Share() {
        Platform::FileImages::SetReadHook([this](const std::string& key, size_t bytes) {
            std::lock_guard lock(mutex_);
            bytes_[key] += bytes;
            return failing_[key] > 0 ? (--failing_[key], EIO) : 0;
        });
    }
    // From now on its reads of audio run up to slowest seconds late.
    void Slow(double slowest, std::mt19937& rng) {
        slowest_ = slowest;
        rng_ = &rng;
        Platform::FileWork::SetPoster([this](const std::string& lane, std::function<void()>& job,
                                             std::function<void()>& done,
                                             Platform::FileWork::Turn turn) {
            if (slowest_ <= 0 || turn.ahead == 0 || lane.rfind("read:", 0) != 0) return false;
            const double late = std::uniform_real_distribution<>(0, slowest_)(*rng_);
            held_.push_back({now_ + late, std::move(job), std::move(done)});
            return true;
        });
    }
    // The reads still held end: none is left running into the next schedule.
    ~Share() {
        Until(1e9);
        Platform::FileWork::SetPoster({});
        Platform::FileImages::SetReadHook({});
    }
    // The next read of path fails, and the read made at once after it.
    void FailNextRead(const std::string& path) {
        std::lock_guard lock(mutex_);
        failing_[Platform::FileImages::KeyOf(path)] = 2;
    }
    // Runs the reads due by now (seconds).
    void Until(double now) {
        now_ = now;
        for (bool ran = true; ran;) {
            ran = false;
            for (auto at = held_.begin(); at != held_.end(); ++at) {
                if (at->due > now) continue;
                Held read = std::move(*at);
                held_.erase(at);
                read.job();
                if (read.done) read.done();
                ran = true;
                break;
            }
        }
    }
    size_t BytesRead(const std::string& path) {
        std::lock_guard lock(mutex_);
        return bytes_[Platform::FileImages::KeyOf(path)];
    }

private:
    struct Held {
        double due;
        std::function<void()> job, done;
    };
    double slowest_ = 0, now_ = 0;
    std::mt19937* rng_ = nullptr;
    std::deque<Held> held_;
    std::mutex mutex_;
    std::map<std::string, size_t> bytes_;
    std::map<std::string, int> failing_;
};

// The file of cart after the turn, sent seconds apart from the last (a file time of its own, or
// with sameTime the time of the file it replaces, as a copy keeping its source's time gives): the
// version it then holds, 0 for none that plays, -1 when it is gone.
int16_t Make(Rig& rig, int32_t cart, int turn, int16_t fresh, bool sameTime) {
    const std::string file = rig.AudioFile(cart), sent = file + ".part";
    if (turn == kGone) return std::filesystem::remove(file), -1;
    const int16_t level = turn == kPutBack ? rig.AdvertOf(cart).level : fresh;
    const float seconds = rig.AdvertOf(cart).length;
    std::string bytes = turn == kEmpty ? "" : rig.VersionBytes(cart, level);
    const auto sizes = [&](uint32_t riff, uint32_t data) {
        bytes.replace(4, 4, reinterpret_cast<const char*>(&riff), 4);
        bytes.replace(bytes.find("data") + 4, 4, reinterpret_cast<const char*>(&data), 4);
    };
    if (turn == kCut) bytes.resize(bytes.size() / 2);
    if (turn == kUnsized) bytes.replace(bytes.find("data") + 4, 4, 4, '\0');
    if (turn == kGarbage) bytes = "<html><body>502 Bad Gateway</body></html>\n";
    if (turn == kFormat) bytes.replace(20, 16, WavFixtures::FmtBody(1, 2, 96000, 576000, 6, 24));
    if (turn == kNoFrames)
        bytes = WavFixtures::MpegWav(Garbage(bytes.size() / 6), 2, 44100, 256000);
    if (turn == kFramesThenGarbage) {
        static const std::string frames = SilentFrames(2.5);
        const std::string half = frames.substr(0, frames.size() * seconds / 2.5 / 2);
        bytes = WavFixtures::MpegWav(half + Garbage(half.size()), 2, 44100, 256000);
    }
    if (turn == kPiped) sizes(0x7FFFF024, 0x7FFFF000);
    if (turn == kStreamed) bytes = WavFixtures::Streamed(bytes);
    if (turn == kRiffZero) sizes(0, static_cast<uint32_t>(bytes.size() - 44));
    if (turn == kWide) {
        const auto frames = static_cast<size_t>(std::lround(seconds * 96000));
        bytes = WavFixtures::PcmWav(2, 96000, std::vector<int16_t>(frames * 2, level));
    }
    TestSupport::WriteBytes(sent, bytes);
    std::filesystem::last_write_time(sent, sameTime
                                               ? std::filesystem::last_write_time(file)
                                               : std::filesystem::file_time_type::clock::now() +
                                                     std::chrono::seconds(fresh % 512));
    std::filesystem::rename(sent, file);
    const bool plays = turn == kCorrected || turn == kPutBack || turn == kPiped ||
                       turn == kStreamed || turn == kRiffZero || turn == kWide ||
                       turn == kAfterFailedRead;
    return plays ? level : 0;
}

// The seconds of each .REC line by its cart.
std::multimap<int32_t, int> Reconciled(const std::vector<std::string>& lines) {
    std::multimap<int32_t, int> seconds;
    for (const std::string& line : lines) {
        size_t bar = 0;
        for (int n = 0; n < 4 && bar != std::string::npos; ++n)
            bar = line.find('|', bar + 1);
        if (bar == std::string::npos) continue;
        seconds.emplace(AdvertLog_FN::GetLineCartNumber(line),
                        std::atoi(line.substr(bar + 1, line.find('|', bar + 1) - bar - 1).c_str()));
    }
    return seconds;
}

std::string Schedule(uint32_t seed) {
    std::mt19937 rng(seed);
    const auto uniform = [&](double a, double b) {
        return std::uniform_real_distribution<>(a, b)(rng);
    };
    TestSupport::ScriptedBoxes boxes;
    Rig rig;
    if (!rig.Open()) return "the rig did not open\n";
    rig.SetLevelTolerance(4);              // versions at 96 kHz come out at 44.1 kHz
    Platform::FileWork::SetRunHere(false); // read by workers, as on air
    std::vector<int32_t> carts;
    // Each file's versions from a device frame on, and the moment and turn that made each; the
    // changes (seconds after the cue, cart, turn).
    struct Held {
        int64_t frame;
        int16_t level;
        int turn;
        size_t bytes = 0;
    };
    std::map<int32_t, std::vector<Held>> held;
    std::set<int16_t> wide; // the versions at 96 kHz
    std::vector<std::tuple<double, int32_t, int>> changes;
    for (int32_t cart = 801; cart < 803 + static_cast<int32_t>(rng() % 3); ++cart) {
        const auto length = static_cast<float>(uniform(1.0, 2.5));
        const auto level = static_cast<int16_t>(1000 + (cart - 801) * 1000);
        rig.AddAdvert({cart, length, length - 0.25f, "Spot", "REF", level});
        carts.push_back(cart);
        held[cart] = {{-1, level, kCorrected, rig.VersionBytes(cart, level).size()}};
        for (int n = static_cast<int>(rng() % 3); n > 0; --n)
            changes.emplace_back(uniform(-1, 4 + 2.5 * 4), cart, rng() % kTurns);
    }
    rig.WriteLog({{36000, carts}});
    std::sort(changes.begin(), changes.end());
    std::mutex mutex;
    std::map<std::string, size_t> looks;
    Platform::FileWork::SetJobHook([&](const std::string&, const std::string& what) {
        std::lock_guard lock(mutex);
        ++looks[what];
    });
    Share share;
    const double slowest = rng() % 3 == 0 ? kSlowest : 0;
    size_t next = 0;
    double t = 0;
    const auto runUntil = [&](const std::function<bool()>& done, double until) {
        for (; t < until && !done(); t += Rig::kStepMs / 1000.0) {
            for (; next < changes.size() && std::get<0>(changes[next]) <= t; ++next) {
                const auto [at, cart, turn] = changes[next];
                // A read of the file fails, and a correction lands just after it.
                if (turn == kAfterFailedRead) {
                    share.FailNextRead(rig.AudioFile(cart));
                    changes.emplace(changes.begin() + static_cast<ptrdiff_t>(next) + 1,
                                    at + uniform(0.05, 0.5), cart, kCorrected);
                }
                const auto fresh =
                    static_cast<int16_t>(1000 + (cart - 801) * 1000 + 64 * (next + 1));
                const auto frame = static_cast<int64_t>(Platform::WaveCapture::NowFrames());
                // A correction over a version that cannot play may keep its file time (and
                // size): a copy sent again from the same source.
                const bool sameTime = turn == kCorrected && held[cart].back().level == 0 &&
                                      static_cast<int>(at * 1000) % 2 == 0;
                const int16_t level = Make(rig, cart, turn, fresh, sameTime);
                std::error_code error;
                const auto bytes = std::filesystem::file_size(rig.AudioFile(cart), error);
                held[cart].push_back({frame, level, turn, error ? 0 : static_cast<size_t>(bytes)});
                if (turn == kWide) wide.insert(fresh);
            }
            share.Until(t);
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
    share.Slow(slowest, rng);
    runUntil([] { return false; }, 4);
    rig.PlayBreak();
    runUntil([&] { return rig.Completed(); }, 34);
    runUntil([] { return false; }, t + 2 * kSlowest); // the looks asked as the last adverts aired
    Platform::FileWork::SetJobHook({});

    std::ostringstream wrong;
    const std::vector<BreakRig::Sound> sounds = rig.Sounds();
    const std::string errors = rig.ErrorFileText();
    const auto said = [&](const std::string& code, int32_t cart) {
        return errors.find(code + " Cart " + std::to_string(cart) + " (") != std::string::npos;
    };
    const std::multimap<int32_t, int> reconciled = Reconciled(rig.RecLines());
    for (const int32_t cart : carts) {
        std::vector<BreakRig::Sound> aired;
        std::copy_if(sounds.begin(), sounds.end(), std::back_inserter(aired),
                     [&](const BreakRig::Sound& s) { return s.cart == cart; });
        // The file as the advert went on air (its device starts it a little after the command)
        // and as the break was cued; the version in place as the break started, when the file
        // changed no more before its turn.
        int16_t file = 0, atCue = 0, atStart = 0;
        int startTurn = kCorrected, cueTurn = kCorrected;
        // A read that fails leaves the version in memory, or none, until the next look; changed:
        // after the break started, before its turn.
        const bool failed = std::any_of(held[cart].begin(), held[cart].end(),
                                        [](const Held& h) { return h.turn == kAfterFailedRead; });
        bool late = false, changed = false;
        for (const Held& h : held[cart]) {
            if (h.frame <= cued) atCue = h.level, cueTurn = h.turn;
            // A version read at the cue whose size is "to the end" is taken once steady, which
            // may come after the break starts.
            if ((cueTurn == kPiped || cueTurn == kStreamed) &&
                rig.PlayFrame() < cued + InBy(cueTurn) * Rig::kRate)
                atCue = 0;
            if (h.frame < rig.PlayFrame()) atStart = h.level, startTurn = h.turn;
            if (aired.empty()) continue;
            if (h.frame <= aired[0].first - Rig::kRate / 10) file = h.level;
            // The look made as it goes on air may see a change after it: one made as the look
            // runs, or later on a slow share.
            late = late || (h.frame > aired[0].first - Rig::kRate / 10 &&
                            h.frame <= aired[0].first + std::max(slowest, 0.05) * Rig::kRate);
            changed = changed || (h.frame >= rig.PlayFrame() && h.frame < aired[0].first);
        }
        if (aired.size() > 1 || aired.empty() != said("[Code:ADC1]", cart) ||
            (aired.empty() && atCue > 0 && !failed))
            wrong << "cart " << cart << " aired " << aired.size() << " times\n";
        if (aired.size() != 1) {
            if (reconciled.count(cart) != 0) wrong << "cart " << cart << " reconciled unaired\n";
            continue;
        }
        const int64_t frames = aired[0].end - aired[0].first;
        if (std::abs(double(frames) - rig.AdvertOf(cart).length * Rig::kRate) > Rig::kRate / 50 &&
            !said("[Code:ADC2]", cart))
            wrong << "cart " << cart << " did not air whole, unsaid\n";
        if (!late && file != -1 && file != aired[0].level && !said("[Code:ADC5]", cart))
            wrong << "cart " << cart << " aired " << aired[0].level << " over " << file
                  << " unsaid\n";
        if (atStart > 0 && !failed && !changed && aired[0].level != atStart &&
            aired[0].first > rig.PlayFrame() + InBy(startTurn) * Rig::kRate)
            wrong << "cart " << cart << " aired " << aired[0].level << ", not " << atStart
                  << " in place as its break started\n";
        // Its .REC line: the seconds the device played, to a frame (a version at 96 kHz rings at
        // its ends as its rate is changed: to its ringing).
        const auto [first, last] = reconciled.equal_range(cart);
        const double played = double(frames) / Rig::kRate;
        const double slack = (wide.count(aired[0].level) ? 100.0 : 1.0) / Rig::kRate;
        const auto near = [&](int seconds) {
            return seconds == VB::RoundHalfEven(played) ||
                   std::abs(std::abs(played - seconds) - 0.5) < slack;
        };
        if (std::distance(first, last) != 1 || !near(first->second))
            wrong << "cart " << cart << " aired " << played << " s, reconciled "
                  << (first == last ? -1 : first->second) << "\n";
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
    // Looked at once a second at most, beside the looks of its cue, its start and its turn; each
    // version read once (and twice more at a read that failed), a refused one not again.
    for (const int32_t cart : carts) {
        const std::string key = Platform::FileImages::KeyOf(rig.AudioFile(cart));
        const size_t n = looks["Reading " + key], versions = held[cart].size();
        if (n > 5 + 2 * versions + static_cast<size_t>(1.1 * t))
            wrong << "cart " << cart << " looked at " << n << " times in " << t << " s\n";
        size_t bytes = 0, largest = 0;
        for (const Held& h : held[cart])
            bytes += h.bytes, largest = std::max(largest, h.bytes);
        if (const size_t read = share.BytesRead(rig.AudioFile(cart)); read > bytes + 4 * largest)
            wrong << "cart " << cart << " read " << read << " bytes of versions of " << bytes
                  << "\n";
    }
    if (!wrong.str().empty())
        for (const auto& [at, cart, turn] : changes)
            wrong << "  at " << at << " s cart " << cart << " turn " << turn << "\n";
    if (!wrong.str().empty() && slowest > 0) wrong << "  the share slow\n";
    return wrong.str().empty() ? "" : wrong.str() + errors;
}

} // namespace

TEST(AdvertSimulation, EachAdvertAirsWholeInOneVersionOrHasItsLineWithNoGapAndBoundedReads) {
    // VNTZEL_SIM_SEED=N runs the schedules from seed N on (VNTZEL_SIM_SCHEDULES=M of them).
    const char* chosen = std::getenv("VNTZEL_SIM_SEED");
    const char* many = std::getenv("VNTZEL_SIM_SCHEDULES");
    const uint32_t from = chosen ? static_cast<uint32_t>(std::strtoul(chosen, nullptr, 10)) : 1;
    const uint32_t count = many ? static_cast<uint32_t>(std::strtoul(many, nullptr, 10)) : 60;
    for (uint32_t seed = from; seed < from + count; ++seed) {
        const std::string wrong = Schedule(seed);
        ASSERT_TRUE(wrong.empty()) << "seed " << seed << " (VNTZEL_SIM_SEED=" << seed << "):\n"
                                   << wrong;
    }
}
