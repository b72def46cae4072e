// What the split says of its adverts' audio files: one missing or unreadable is said as soon as
// the cued break knows it, once for the break, with its return; a pass-over says which it was. A
// folder that fails is said once as the folder, and its return. A file changed after it was read
// plays in its new version when that is in by its turn; else the old plays, and that is said.
#include "breaks/BreakAdverts.h"
#include "breaks/SplitEngine.h"
#include "breaks/ZEL_Specific.h"
#include "core/GeneralFunctions.h"
#include "platform/FileImages.h"

#include <cerrno>

namespace {

// "the 11:30:00 advert break of 07/12/2026"
std::string TheBreak(int32_t day, float time) {
    return "the " + SplitEngine::BreakName(day, time);
}

// "cannot be read (Input/output error)", "cannot be played (its audio does not decode)"
std::string NotRead(const SplitAudioFile& audio, const char* tense) {
    return std::string(tense) + (audio.unplayable ? " be played (" : " be read (") + audio.cause +
           ")";
}

// "its audio file /wall/VNT00014.WAV is missing", "... cannot be read (Input/output error)"
std::string FileTrouble(const SplitAudioFile& audio) {
    return "its audio file " + audio.file +
           (audio.error == ENOENT ? " is missing" : " " + NotRead(audio, "cannot"));
}

// The line that says an advert's audio file is missing or unreadable, and what the break does.
std::string TroubleLine(const AdvertEntry& advert, const SplitAudioFile& audio, int32_t day,
                        float time) {
    const std::string then =
        audio.inMemory ? " since it was read: " + TheBreak(day, time) + " plays it from memory"
                       : ": " + TheBreak(day, time) + " passes it over unless it " +
                             (audio.error == ENOENT ? "comes back"
                              : audio.unplayable    ? "is put right"
                                                    : "can be read again");
    return "[Code:ADC3] " + BreakAdverts::Name(advert) + ": " + FileTrouble(audio) + then;
}

// The line that says it is back.
std::string BackLine(const AdvertEntry& advert, const SplitAudioFile& audio, int32_t day,
                     float time) {
    return "[Code:ADC4] " + BreakAdverts::Name(advert) + ": its audio file " + audio.file +
           " is there again: " + TheBreak(day, time) + " plays it";
}

// The line that says an advert plays a version of its file read before it changed.
std::string OlderLine(const AdvertEntry& advert, const SplitAudioFile& audio, int32_t day,
                      float time) {
    const std::string notIn = audio.error != 0 ? NotRead(audio, "could not")
                              : audio.writing  ? "is still being written"
                                               : "was not read in time";
    return "[Code:ADC5] " + BreakAdverts::Name(advert) + ": its audio file " + audio.file +
           " changed after it was read and its new version " + notIn + ": " + TheBreak(day, time) +
           " plays the version read before";
}

void Say(int16_t split, const std::string& line) {
    ZEL_Specific::WriteErrorLog(split, line);
    GeneralFunctions::TellProblem(line);
}

} // namespace

std::string SplitEngine::AudioWhy(const AdvertEntry& advert) {
    if (!players_) return BreakAdverts::WhyText(advert);
    const SplitAudioFile audio = players_->CartAudioFile(advert.CartNumber);
    if (audio.file.empty() || audio.inMemory) return BreakAdverts::WhyText(advert);
    if (audio.folderError != 0)
        return "its audio file " + audio.file + " cannot be read: its folder cannot be read (" +
               GeneralFunctions::CauseText(audio.folderError) + ")";
    if (audio.error != 0) return FileTrouble(audio);
    return "its audio file " + audio.file +
           (audio.writing ? " is still being written" : " was not read in time");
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
        // Said as its folder; or, in memory with a newer version not in, as it plays.
        if (audio.file.empty() || audio.folderError != 0 || audio.changed) continue;
        const bool said = audioSaid_.count(audio.file) > 0;
        if (audio.error != 0 && !said) {
            audioSaid_.insert(audio.file);
            Say(kSplit, TroubleLine(advert, audio, cued.first, cued.second));
        } else if (audio.error == 0 && audio.inMemory && said) {
            audioSaid_.erase(audio.file);
            Say(kSplit, BackLine(advert, audio, cued.first, cued.second));
        }
    }
}

void SplitEngine::AudioFileRead(const std::string& key) {
    if (!players_) return;
    for (const int32_t cart : readAhead_) {
        const SplitAudioFile audio = players_->CartAudioFile(cart);
        if (audio.file.empty() || Platform::FileImages::KeyOf(audio.file) != key) continue;
        const std::string folder = GeneralFunctions::GetDirectoryPart(audio.file, false);
        GeneralFunctions::FailureEpisode& episode = wallFailures_[folder];
        if (audio.folderError != 0 && episode.Failed(audio.file))
            Say(kSplit, "[Code:ADC6] The audiowall folder " + folder + " cannot be read (" +
                            GeneralFunctions::CauseText(audio.folderError) + ") at " + audio.file +
                            ": adverts read before play from memory, the others are passed over");
        else if (audio.folderError == 0 && episode.Worked())
            Say(kSplit, "[Code:ADC7] The audiowall folder " + folder +
                            " answers again (it failed at " + episode.What() + ")");
        return;
    }
}

void SplitEngine::CueNewAudio() {
    AdBreak& b = Break();
    if (!players_ || stopping_) return;
    // A player cued, not yet playing, whose audio has a newer version in memory.
    const auto older = [&](int16_t player) {
        if (player <= 0 || players_->PlayerInfo(player).Status != CartPlayers::Cued ||
            players_->PlayerAudioVersion(player) != AudioVersion::Newer)
            return false;
        Trace("CueNewAudio:Cart " + std::to_string(players_->PlayerCartNumber(player)) +
              " cued again in its new version");
        return true;
    };
    if (!Breaks::State().BreakRunning) {
        // The first advert waits on its player.
        const int16_t player = b.PlayingPlayer;
        if (!older(player)) return;
        b.PlayingPlayer = 0;
        players_->EjectPlayer(player);
        firstCueWanted_ = !CueFirstAdvert();
        return;
    }
    // The advert cued in place of one given up is left as it is.
    const int16_t player = b.CuedPlayer;
    if (cuedInPlace_ || CueTooLate(players_->PlayerInfo(b.PlayingPlayer)) || !older(player)) return;
    const auto advert = static_cast<int16_t>(b.CurrentAdvert + 1);
    TickHold hold(*this);
    players_->EjectPlayer(player);
    if (CueAdvertOn(player, advert)) return;
    // Tried again at the next tick, as a failed cue is.
    b.CuedPlayer = 0;
    cueFailed_ = true;
}

void SplitEngine::TellOlderAudio(int16_t player, const AdvertEntry& advert) {
    if (!players_) return;
    if (players_->PlayerAudioVersion(player) == AudioVersion::Current) {
        // Its file is looked at as it goes on air: a change that came too late to be read is
        // said when that look answers.
        const Platform::FileImages::Bytes held = players_->PlayerAudio(player);
        const std::string file = players_->CartAudioFile(advert.CartNumber).file;
        if (!held || file.empty()) return;
        airedVersions_.push_back({Platform::FileImages::KeyOf(file), held, advert,
                                  Split().CuedBreakDate, Split().CuedBreakTime});
        players_->LookAtCartAudio(advert.CartNumber);
        return;
    }
    Say(kSplit, OlderLine(advert, players_->CartAudioFile(advert.CartNumber), Split().CuedBreakDate,
                          Split().CuedBreakTime));
}

void SplitEngine::TellAiredVersions(const std::string& key) {
    if (!players_) return;
    std::erase_if(airedVersions_, [&](const AiredVersion& aired) {
        if (aired.key != key) return false;
        const int32_t cart = aired.advert.CartNumber;
        if (players_->AudioVersionOf(cart, aired.held) != AudioVersion::Current)
            Say(kSplit, OlderLine(aired.advert, players_->CartAudioFile(cart), aired.breakDate,
                                  aired.breakTime));
        return true;
    });
}
