// Names of a cart's own files, and deleting a cart.
#include "carts/Vantor_Cart_Routines.h"
#include "carts/Vantor_Cart_Routines_Internal.h"
#include "core/GeneralFunctions.h"
#include "platform/Clock.h"
#include "platform/FileWork.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/NameCase.h"
#include "platform/RecordFile.h"
#include "platform/VB.h"
#include "player_controls/FlennDecode.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace Vantor_Cart_Routines {

using namespace Internal;

std::string GetCartPartLocation(int32_t cartNumber) {
    if (cartNumber < 0 || cartNumber > NoCarts()) return "";
    int part = GetCartPart(cartNumber);
    if (part < 1 || part > 10) part = kPartCount;
    return Part(part).Location;
}

std::string GetCartBaseName(int32_t cartNumber) {
    if (!IsValidCart(cartNumber)) return "";
    std::string location = GetCartPartLocation(cartNumber);
    if (VB::Trim(location).empty()) return "";
    char number[16];
    std::snprintf(number, sizeof number, "VNT%05d", static_cast<int>(cartNumber));
    return Platform::JoinPath(location, number);
}

namespace {

// The first text line of bytes, without its line end.
std::string FirstLineOf(const std::string& bytes) {
    return bytes.substr(0, bytes.find_first_of("\r\n"));
}

// The first text line of a file, without its line end.
std::string FirstLine(const std::string& path) {
    std::ifstream in(Platform::ResolveExisting(path), std::ios::binary);
    std::string line;
    std::getline(in, line, '\n');
    return FirstLineOf(line);
}

bool LinkingAllowed() {
    return MainSettings::Settings().Audio.AllowAudioFileLinking != 0;
}

std::string QuotedIf(std::string path, bool quoted) {
    return quoted ? GeneralFunctions::QuoteIfSpaced(path) : path;
}

std::string UpperExtension(const std::string& name) {
    size_t dot = name.rfind('.');
    std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    for (char& c : ext)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return ext;
}

// Files of the stem's folder whose names start with the stem's name, ignoring case; a name
// that goes on with a digit belongs to a longer cart number and is left out.
std::vector<std::string> CartFileNames(const std::string& stem) {
    std::vector<std::string> names;
    std::filesystem::path host = Platform::HostPath(stem);
    std::string prefix = host.filename().string();
    std::error_code ec;
    std::filesystem::path folder = Platform::ResolveExisting(host.parent_path().string());
    for (const auto& item : std::filesystem::directory_iterator(folder, ec)) {
        std::string name = item.path().filename().string();
        if (!item.is_regular_file(ec) || name.size() < prefix.size()) continue;
        if (!Platform::SameNameIgnoringCase(name.substr(0, prefix.size()), prefix)) continue;
        if (name.size() > prefix.size() &&
            std::isdigit(static_cast<unsigned char>(name[prefix.size()])))
            continue;
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

std::string GetCartAudioFileName(int32_t cartNumber, bool ignoreLink, bool quoted) {
    std::string stem = GetCartBaseName(cartNumber);
    if (stem.empty()) return "";
    if (!ignoreLink && LinkingAllowed() && GeneralFunctions::SafeFileLen(stem + ".FLK") > 0) {
        std::string linked = FirstLine(stem + ".FLK");
        if (!linked.empty()) return QuotedIf(linked, quoted);
    }
    return QuotedIf(stem + ".WAV", quoted);
}

bool CartAudioFileInMemory(int32_t cartNumber, std::string& audio) {
    using Platform::FileImages::State;
    const std::string stem = GetCartBaseName(cartNumber);
    audio = stem.empty() ? "" : stem + ".WAV";
    if (stem.empty() || !LinkingAllowed()) return true;
    const Platform::FileImages::Image link = Platform::FileImages::Find(stem + ".FLK");
    if (link.state == State::Ready && link.bytes) {
        const std::string linked = FirstLineOf(*link.bytes);
        if (!linked.empty()) audio = linked;
    }
    // A link that could not be read is taken as none, as a look at the disk would.
    return link.state == State::Ready || link.state == State::Failed;
}

namespace {

constexpr const char* kNotesExtensions[] = {".RTF", ".TXT"};

// As read into memory; one not read yet looked for on disk, where lookOnDisk says so. From memory
// alone, each look asks for the file again (behind the audio asked for before it): notes written,
// changed or removed since are known at the next load.
bool NotesExist(const std::string& path, bool lookOnDisk) {
    using Platform::FileImages::Again;
    using Platform::FileImages::State;
    const State state = Platform::FileImages::Find(path).state;
    if (!lookOnDisk) {
        Platform::FileImages::Request(path, state == State::Ready ? Again::IfChanged : Again::No);
        return state == State::Ready;
    }
    return state == State::Ready || (state != State::Failed && GeneralFunctions::CanOpenFile(path));
}

std::string NotesFileName(const std::string& stem, bool& exists, bool lookOnDisk) {
    if (stem.empty()) return "";
    for (const char* ext : kNotesExtensions) {
        if (NotesExist(stem + ext, lookOnDisk)) {
            exists = true;
            return stem + ext;
        }
    }
    exists = false;
    return stem + ".RTF";
}

} // namespace

namespace {

std::string SecondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", seconds);
    return text;
}

} // namespace

int AudioFaultOf(const std::string& bytes, std::string& why) {
    using MultimediaAPI::WaveFault;
    switch (MultimediaAPI::WaveFaultOf(bytes)) {
    case WaveFault::None:
        break;
    case WaveFault::Empty:
        return kAudioEmpty;
    case WaveFault::NotWave:
        return kAudioNotWave;
    case WaveFault::Cut:
        return kAudioCutShort;
    case WaveFault::Unsized:
        return kAudioUnsized;
    case WaveFault::NoAudio:
        return kAudioNoAudio;
    default:
        return kAudioFormat;
    }
    using Verdict = Flenney::AudioJudgement::Verdict;
    const MultimediaAPI::WaveLayout layout = MultimediaAPI::WaveLayoutOf(bytes);
    const Flenney::AudioJudgement judged = Flenney::JudgeDecoding(bytes, layout);
    switch (judged.verdict) {
    case Verdict::Plays:
        // Its size "to the end" (streamed, or written to a pipe): it may still grow.
        return layout.toTheEnd ? Platform::FileImages::kOnceSteady : 0;
    case Verdict::NoDecoder:
        return kAudioFormat;
    case Verdict::Silent:
        return kAudioUndecodable;
    case Verdict::Stops:
        why = "its audio stops decoding at " + SecondsText(judged.stopsAt) + " s of its " +
              SecondsText(judged.seconds) + " s";
        return kAudioUndecodable;
    }
    return kAudioFormat;
}

bool AudioUnplayable(int error) {
    return error == kAudioUnsized || error == kAudioNoAudio || error == kAudioNotWave ||
           error == kAudioFormat || error == kAudioUndecodable;
}

std::string AudioTroubleText(int error) {
    switch (error) {
    case kAudioCutShort:
        return "it ends before its audio does";
    case kAudioUnsized:
        return "the sizes in its header do not match its bytes: it is being written, or its "
               "writer stopped";
    case kAudioEmpty:
        return "it is empty";
    case kAudioNoAudio:
        return "it holds no audio";
    case kAudioNotWave:
        return "it is not a WAVE file";
    case kAudioFormat:
        return "its audio format cannot be played";
    case kAudioUndecodable:
        return "its audio does not decode";
    default:
        return GeneralFunctions::CauseText(error);
    }
}

std::string AudioTroubleText(const Platform::FileImages::Image& image, int error) {
    return image.why.empty() ? AudioTroubleText(error) : image.why;
}

void RequestCartAudio(int32_t cartNumber, bool lookNow) {
    using Platform::FileImages::Again;
    using Platform::FileImages::Order;
    const std::string stem = GetCartBaseName(cartNumber);
    if (stem.empty()) return;
    // Ahead of the folder's other reads, several at once. The link first: the audio it names is
    // asked for once it is known.
    if (LinkingAllowed()) Platform::FileImages::Request(stem + ".FLK", Again::No, Order::Ahead);
    std::string audio;
    if (!CartAudioFileInMemory(cartNumber, audio)) return;
    const uint32_t now = Platform::Clock::TickCount();
    const Platform::FileImages::Image image = Platform::FileImages::Find(audio);
    if (image.state != Platform::FileImages::State::Ready || !image.bytes || image.changed) {
        // Not in memory to play (missing, unreadable, not playable, still being written), or a
        // new version known and not in: looked at again at the watch's pace from the end of the
        // last look, never back to back.
        if (image.reading || (!lookNow && image.state != Platform::FileImages::State::None &&
                              now - image.endedAt < kWatchMs))
            return;
    } else if (!lookNow && (now - image.endedAt < kLookAgainMs ||
                            Platform::FileWork::IsSlow(Platform::FileImages::LaneOf(audio)))) {
        // In memory, looked at again at most every kLookAgainMs, and not while its folder's
        // reads are slow: a share that answers one look at a time would hold back the reads of
        // audio not in memory yet.
        return;
    }
    // A version that cannot be played is no version: the one read before stays.
    Platform::FileImages::Request(audio, Again::IfChangedKeeping, Order::Ahead, AudioFaultOf);
}

Platform::FileImages::Image CartAudioImage(int32_t cartNumber) {
    using Platform::FileImages::State;
    std::string audio;
    if (!CartAudioFileInMemory(cartNumber, audio)) {
        const Platform::FileImages::Image link =
            Platform::FileImages::Find(GetCartBaseName(cartNumber) + ".FLK");
        return {link.reading ? State::Reading : State::None, nullptr, 0, {}, false, link.reading};
    }
    if (audio.empty()) return {State::Failed, nullptr, ENOENT, {}, false, false};
    return Platform::FileImages::Find(audio);
}

std::string GetCartNotesFileName(int32_t cartNumber, bool& exists) {
    return NotesFileName(GetCartBaseName(cartNumber), exists, true);
}

std::string NotesFileOfStem(const std::string& stem, bool& exists) {
    return NotesFileName(stem, exists, true);
}

std::string CartNotesFileInMemory(int32_t cartNumber, bool& exists) {
    return NotesFileName(GetCartBaseName(cartNumber), exists, false);
}

namespace Internal {

int DeleteFile(const std::string& path) {
    std::string host = Platform::ResolveExisting(path);
    if (std::remove(host.c_str()) == 0) return Platform::errNone;
    return Platform::ErrorNumberOfErrno(errno);
}

} // namespace Internal

int32_t DeleteCart(int32_t cartNumber, bool deleteAudio, bool quiet, bool notify) {
    (void)notify;
    bool writing = false;
    if (!MainSettings::CartChangeAllowed(cartNumber, writing)) {
        std::string answer;
        if (!quiet)
            MainSettings::CartMessageHook("You do not have permission to delete cart " +
                                              std::to_string(cartNumber),
                                          Platform::vbInformation, 0, answer);
        return -1;
    }

    // The cart's own audio only: a link is never followed, so a linked file stays.
    std::string audio = GetCartAudioFileName(cartNumber, true, false);
    if (deleteAudio && !audio.empty() && GeneralFunctions::SafeFileLen(audio) >= 0) {
        int error = DeleteFile(audio);
        if (error != Platform::errNone) {
            if (!quiet)
                GeneralFunctions::FormatErrorMessage(
                    "deleting the audio file for cart " + std::to_string(cartNumber), error, false);
            return error;
        }
    }

    CartRecord blank = Carts::State().BlankCartRecord;
    WriteCart(blank, cartNumber, true, false);

    std::string stem = GetCartBaseName(cartNumber);
    if (stem.empty()) return -1;
    std::string location = GetCartPartLocation(cartNumber);
    for (const std::string& name : CartFileNames(stem)) {
        if (UpperExtension(name) == "WAV") continue;
        int error = DeleteFile(Platform::JoinPath(location, name));
        if (error != Platform::errNone) {
            if (!quiet)
                GeneralFunctions::FormatErrorMessage("deleting a cart file: " + VB::Trim(name),
                                                     error, false);
            return error;
        }
    }
    return 0;
}

} // namespace Vantor_Cart_Routines
