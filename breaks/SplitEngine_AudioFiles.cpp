// What the split says of its adverts' audio files: one missing or unreadable is said as soon as
// the cued break knows it, once for the break, with its return; a pass-over says which it was.
#include "breaks/BreakAdverts.h"
#include "breaks/SplitEngine.h"
#include "breaks/ZEL_Specific.h"
#include "core/GeneralFunctions.h"

#include <cerrno>

namespace {

// "the 11:30:00 advert break"
std::string TheBreak(float time) {
    return "the " + GeneralFunctions::FormatDuration(time, 2) + " advert break";
}

// "its audio file /wall/VNT00014.WAV is missing", "... cannot be read (Input/output error)"
std::string FileTrouble(const SplitAudioFile& audio) {
    const std::string cause =
        audio.cut ? "it ends before its audio does" : GeneralFunctions::CauseText(audio.error);
    return "its audio file " + audio.file +
           (audio.error == ENOENT ? " is missing" : " cannot be read (" + cause + ")");
}

// The line that says an advert's audio file is missing or unreadable, and what the break does.
std::string TroubleLine(const AdvertEntry& advert, const SplitAudioFile& audio, float time) {
    const std::string then = audio.inMemory
                                 ? " since it was read: " + TheBreak(time) + " plays it from memory"
                                 : ": " + TheBreak(time) + " passes it over unless it " +
                                       (audio.error == ENOENT ? "comes back" : "can be read again");
    return "[Code:ADC3] " + BreakAdverts::Name(advert) + ": " + FileTrouble(audio) + then;
}

// The line that says it is back.
std::string BackLine(const AdvertEntry& advert, const SplitAudioFile& audio, float time) {
    return "[Code:ADC4] " + BreakAdverts::Name(advert) + ": its audio file " + audio.file +
           " is there again: " + TheBreak(time) + " plays it";
}

void Say(int16_t split, const std::string& line) {
    ZEL_Specific::WriteErrorLog(split, line);
    GeneralFunctions::TellProblem(line);
}

} // namespace

std::string SplitEngine::AudioWhy(const AdvertEntry& advert) {
    const SplitAudioFile audio =
        players_ ? players_->CartAudioFile(advert.CartNumber) : SplitAudioFile{"", true, 0};
    if (audio.file.empty() || audio.inMemory) return BreakAdverts::WhyText(advert);
    if (audio.error != 0) return FileTrouble(audio);
    return "its audio file " + audio.file + " was not read in time";
}

void SplitEngine::TellAudioFiles() {
    const ZEL_Common::SplitRecord& split = Split();
    const AdBreak& b = Break();
    if (!players_ || split.CuedBreakPos <= 0) return;
    const std::pair<int32_t, float> cued{split.CuedBreakDate, split.CuedBreakTime};
    if (cued != audioSaidBreak_) {
        audioSaid_.clear();
        audioSaidBreak_ = cued;
    }
    const bool running = Breaks::State().BreakRunning;
    for (int16_t i = running ? static_cast<int16_t>(b.CurrentAdvert + 1) : 1; i <= b.AdvertCount;
         ++i) {
        const AdvertEntry& advert = b.Advert(i);
        if (!advert.Playable() || passedOver_.count(i)) continue;
        const SplitAudioFile audio = players_->CartAudioFile(advert.CartNumber);
        if (audio.file.empty()) continue;
        const bool said = audioSaid_.count(audio.file) > 0;
        if (audio.error != 0 && !said) {
            audioSaid_.insert(audio.file);
            Say(kSplit, TroubleLine(advert, audio, cued.second));
        } else if (audio.error == 0 && audio.inMemory && said) {
            audioSaid_.erase(audio.file);
            Say(kSplit, BackLine(advert, audio, cued.second));
        }
    }
}
