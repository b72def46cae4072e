#include "player_controls/FlennPlayer.h"

#include "audio_engine/WaveFormatMod.h"
#include "core/GeneralFunctions.h"
#include "core/MultimediaAPI.h"
#include "platform/Acm.h"
#include "platform/Codec.h"
#include "platform/MessageBox.h"
#include "platform/VB.h"
#include "player_controls/EngineSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

using namespace Platform::Acm;
using namespace Platform::Mmio;
using Platform::vbInformation;
using Platform::vbOKOnly;

namespace {
constexpr const char* kTitle = "Flenney";
constexpr int32_t kCounterLimit = 1 << 30;

int32_t RoundToLong(double v) {
    return static_cast<int32_t>(VB::RoundHalfEven(v));
}

std::string SecondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", seconds);
    return text;
}
} // namespace

FlennPlayer::FlennPlayer(QObject* parent) : QObject(parent) {
    // The hosted engine starts as placed on the control, its window hooked.
    FlennStreamPlay1.InitProperties(true);
    GeneralFunctions::LoadOSVersion();
    const EngineSettings::EngineRegistrySettings s = EngineSettings::ReadEngineRegistrySettings();
    fadeMode_ = s.FadeMode;
    flushBuffers_ = s.FlushBuffers;
    FlennStreamPlay1.SetFlushBufferLengthms(s.FlushBufferLengthms);
    tmrPosition.setInterval(50);
    connect(&tmrPosition, &QTimer::timeout, this, &FlennPlayer::PositionTick);
    connect(&tmrEvent, &Platform::PreciseTimer::timeout, this, &FlennPlayer::PositionTick);
    connect(&FlennStreamPlay1, &FlennStreamPlay::BufferAvailable, this,
            &FlennPlayer::OnBufferAvailable);
    connect(&FlennStreamPlay1, &FlennStreamPlay::FlennStreamStopped, this,
            &FlennPlayer::OnStreamStopped);
    connect(&FlennStreamPlay1, &FlennStreamPlay::FlennStreamStarted, this, [this] {
        if (!engineLoading_) tmrPosition.start();
    });
    connect(&FlennStreamPlay1, &FlennStreamPlay::Playing, this, [this] {
        playingFlag_ = true;
        if (!engineLoading_ && !tmrPosition.isActive()) tmrPosition.start();
        emit Playing();
    });
    connect(&FlennStreamPlay1, &FlennStreamPlay::Paused, this, [this] {
        playingFlag_ = false;
        emit Paused();
    });
    connect(&FlennStreamPlay1, &FlennStreamPlay::AudioLevelUpdate, this,
            [this](int16_t l, int16_t r) { emit AudioLevelChanged(l, r); });
    connect(&FlennStreamPlay1, &FlennStreamPlay::PlayerError, this,
            [this](int32_t code) { RaiseError(code); });
}

FlennPlayer::~FlennPlayer() {
    tmrPosition.stop();
    CloseAudio();
}

int32_t FlennPlayer::RaiseError(int32_t code) {
    emit PlayerError(code);
    return code;
}

std::string FlennPlayer::AboutFile(const std::string& file, const std::string& message) const {
    const std::string named =
        message.find(file) == std::string::npos ? file + ": " + message : message;
    return boxSubject_.empty() ? named : boxSubject_ + ": " + named;
}

int32_t FlennPlayer::OpenFailure(int32_t code, const std::string& file, const std::string& message,
                                 bool close, int icon) {
    Debug(message);
    if (close) CloseAudio();
    if (reportErrors_) Platform::MsgBox(AboutFile(file, message), icon, kTitle);
    return RaiseError(code);
}

int32_t FlennPlayer::RefuseLayout(const MultimediaAPI::WaveLayout& layout,
                                  const std::string& file) {
    using MultimediaAPI::WaveFault;
    const auto notFound = static_cast<int32_t>(MMIOERR_CHUNKNOTFOUND);
    switch (layout.fault) {
    case WaveFault::None:
        return 0;
    case WaveFault::NotWave:
        return OpenFailure(notFound, file,
                           "The file chosen is not a valid WAVE file and cannot be loaded", true,
                           vbInformation);
    case WaveFault::NoFormat:
        return OpenFailure(notFound, file, "There was no format chunk found in the wave file", true,
                           vbInformation);
    case WaveFault::Cut:
        if (layout.format.empty())
            return OpenFailure(-1, file, "There was a problem reading the file's audio format",
                               true, vbInformation);
        [[fallthrough]];
    case WaveFault::NoAudio:
        return OpenFailure(notFound, file,
                           "The audio information could not be found in the wave file", true,
                           vbInformation);
    default:
        return OpenFailure(-1, file, "The files audio format could not be read", true,
                           vbInformation);
    }
}

// 0, or 1 rate, 2 channels, 3 data rate. Blocks and data rates of 0 cannot be played either.
int32_t FlennPlayer::CheckHeader(const WaveFormatEx& h) const {
    return MultimediaAPI::WaveHeaderFault(h);
}

int32_t FlennPlayer::OpenAudio(std::string& fName) {
    Debug([&] { return "Start Function OpenAudio(" + fName + ")"; });
    CloseAudio();
    if (!FlennStreamPlay1.AudioEngineLoaded()) LoadAudioEngine();
    if (GeneralFunctions::HeldFileLen(fName) <= 0)
        return OpenFailure(-1, fName, "The file: " + fName + " did not exist", false,
                           vbInformation);
    MultimediaAPI::WaveFormatInfo info;
    int32_t dataLength = 0;
    if (int32_t c = MultimediaAPI::ReadWaveFormat(fName, info, dataLength); c != 0)
        return OpenFailure(-1, fName,
                           "The header in the audio file: " + fName +
                               " could not be read, and the code was " + std::to_string(c),
                           false, vbInformation);
    WaveFormatEx head;
    head.FormatTag = info.FormatTag;
    head.Channels = info.Channels;
    head.SamplesPerSec = info.SamplesPerSec;
    head.AvgBytesPerSec = info.AvgBytesPerSec;
    head.BlockAlign = info.BlockAlign;
    head.BitsPerSample = info.BitsPerSample;
    if (int32_t k = CheckHeader(head); k != 0)
        return OpenFailure(
            -1, fName,
            "The header information in the audio file: " + fName +
                " is corrupt.\nThe details are " + std::to_string(head.SamplesPerSec) + "Hz, " +
                std::to_string(head.Channels) + " channels, " + std::to_string(head.BitsPerSample) +
                " bits, format tag " + std::to_string(head.FormatTag) +
                ", and the reference code was " + std::to_string(k),
            false, vbInformation);
    MMIOINFO cache;
    cache.dwFlags = MMIO_ALLOCBUF;
    cache.cchBuffer = static_cast<int32_t>(head.AvgBytesPerSec) * numberCacheSeconds_;
    storedPlayVolume_ = PlayVolume();
    hAudioFile_ = mmioOpen(fName, &cache, MMIO_READ);
    if (!hAudioFile_)
        return OpenFailure(-1, fName,
                           "There was a problem opening the audio file:" + fName +
                               " and the code was " + std::to_string(cache.wErrorRet),
                           false, vbOKOnly);
    if (openedFileCounter_ > kCounterLimit) openedFileCounter_ = 0;
    ++openedFileCounter_;
    // Its layout, read the one way the check of a cart's audio reads it.
    const int32_t size = mmioSeek(hAudioFile_, 0, SEEK_END);
    const MultimediaAPI::WaveLayout layout = MultimediaAPI::ReadWaveLayout(
        [this](uint64_t at, void* into, size_t bytes) {
            return at <= INT32_MAX &&
                   mmioSeek(hAudioFile_, static_cast<int32_t>(at), SEEK_SET) >= 0 &&
                   mmioRead(hAudioFile_, into, static_cast<int32_t>(bytes)) ==
                       static_cast<int32_t>(bytes);
        },
        size < 0 ? 0 : static_cast<uint64_t>(size));
    if (int32_t c = RefuseLayout(layout, fName); c != 0) return c;
    formatChunk_ = layout.format;
    fileFormat_ = LoadWaveFormat(formatChunk_.data());
    ckRIFF_ = MMCKINFO{FOURCC_RIFF, static_cast<uint32_t>(std::max(size, 8) - 8),
                       MakeFourCC("WAVE"), 8, 0};
    // What the file holds of its data, in whole blocks.
    ckData_ = MMCKINFO{MakeFourCC("data"), layout.dataSize, 0, layout.dataAt, 0};
    mmioSeek(hAudioFile_, static_cast<int32_t>(ckData_.dwDataOffset), SEEK_SET);
    totalBlocks_ = static_cast<int32_t>(ckData_.cksize / fileFormat_.BlockAlign);
    totalAudioLength_ = static_cast<float>(double(ckData_.cksize) / fileFormat_.AvgBytesPerSec);
    fileCut_ = layout.Cut();
    baseTime_ = 0;
    previousSecondsPlayed_ = -1;
    fileFinished_ = audioFinished_ = false;
    decodeErrorRaised_ = dataGaveAudio_ = readFailed_ = decodeStopped_ = false;
    silentBytes_ = 0;
    ClearReachedFlags();
    if (int32_t c = InitialisePlaybackCompression(); c != 0)
        return OpenFailure(c, fName, "There was a problem Initialising the Playback Compression",
                           true, vbInformation);
    audioFileName_ = fName;
    audioStart_ = 0;
    audioEnd_ = totalAudioLength_;
    audioLength_ = audioEnd_ - audioStart_;
    introStart_ = introEnd_ = 0.001f;
    hookStart_ = hookEnd_ = 0;
    extro_ = totalAudioLength_;
    sweeperStart_ = -1;
    useLoop_ = false;
    loopCount_ = 0;
    loopMark_ = -1;
    loopStartBlock_ = loopEndBlock_ = 0;
    FlennStreamPlay1.SetReturnBuffers(true);
    // The stream has reported its own failure; the file is not left open without it.
    if (int32_t c = FlennStreamPlay1.StartFlennStream(); c != 0) {
        Debug([&] { return "The audio stream could not be started, code " + std::to_string(c); });
        CloseAudio();
        return c;
    }
    firstVolumeTime_ = lastVolumeTime_ = -1;
    const int32_t counter = openedFileCounter_;
    Debug("Raise Event Opened");
    emit Opened();
    if (Reopened(counter)) return 0;
    SeekTime(0, false);
    Debug("End Function OpenAudio");
    return 0;
}

int32_t FlennPlayer::SuggestPcm(uint16_t channels, uint32_t rate, WaveFormatEx& out,
                                const char* context) {
    const int32_t c = Flenney::SuggestPcm(channels, rate, out);
    if (c != 0) Debug([&] { return std::string(context) + " failed, code " + std::to_string(c); });
    return c;
}

int32_t FlennPlayer::InitialisePlaybackCompression() {
    const auto engineChannels = static_cast<uint16_t>(FlennStreamPlay1.NumberChannels());
    const auto engineRate = static_cast<uint32_t>(FlennStreamPlay1.SampleRate());
    if (int32_t c = SuggestPcm(engineChannels, engineRate, playbackFormat_,
                               "FlennPlayer Play Suggest Format (1)"))
        return c;
    playbackBytes_.assign(20, 0);
    StoreWaveFormat(playbackFormat_, playbackBytes_.data());
    // A stream that cannot be opened is reported once, by the open that asked for it.
    if (int32_t c = decoder_.Open(formatChunk_, "")) {
        Debug([&] {
            return "FlennPlayer Open Conversion Stream (1) failed, code " + std::to_string(c);
        });
        return c;
    }
    const WaveFormatEx& pcm = decoder_.Pcm();
    ConvertFilePCM.SrcBufferSize = static_cast<int32_t>(pcm.AvgBytesPerSec);
    ConvertFilePCM.ShowErrors = false;
    if (int32_t c =
            Flenney::FlennCompressOpen(ConvertFilePCM, decoder_.PcmRecord(), playbackBytes_, "")) {
        Debug([&] {
            return "FlennPlayer Open Conversion Stream (2) failed, code " + std::to_string(c);
        });
        TerminatePlaybackCompression();
        return c;
    }
    const uint32_t widest =
        std::max({playbackFormat_.AvgBytesPerSec, pcm.AvgBytesPerSec, fileFormat_.AvgBytesPerSec});
    conversionBuffer_.assign(size_t(2) * widest, 0);
    return 0;
}

int32_t FlennPlayer::TerminatePlaybackCompression() {
    if (int32_t c = WaveFormatMod::ReportMMError(decoder_.Close(""), reportErrors_,
                                                 "FlennPlayer Close Conversion Stream (1)"))
        return RaiseError(c);
    if (int32_t c =
            WaveFormatMod::ReportMMError(Flenney::FlennCompressClose(ConvertFilePCM, ""),
                                         reportErrors_, "FlennPlayer Close Conversion Stream (2)"))
        return RaiseError(c);
    conversionBuffer_.clear();
    conversionBuffer_.shrink_to_fit();
    return 0;
}

int32_t FlennPlayer::CloseAudio() {
    if (FlennStreamPlay1.Status() == statusTerminated && !IsOpen() && conversionBuffer_.empty())
        return 0;
    Debug("Start Function CloseAudio");
    int32_t result = 0;
    FlennStreamPlay1.SetReturnBuffers(false);
    if (FlennStreamPlay1.PlayStatus() == ePlaying) PausePlaybackStream(false);
    ClearAllVolumeChangeEvents();
    SetAudioVolume(storedPlayVolume_);
    FlennStreamPlay1.StopFlennStream();
    if (IsOpen()) {
        const auto step = [&](MMRESULT r, const char* context) {
            if (int32_t c =
                    WaveFormatMod::ReportMMError(static_cast<int32_t>(r), reportErrors_, context))
                result = RaiseError(c);
        };
        step(mmioAscend(hAudioFile_, &ckData_, 0), "FlennPlayer Play Ascend (1)");
        step(mmioAscend(hAudioFile_, &ckRIFF_, 0), "FlennPlayer Play Ascend (2)");
        step(mmioClose(hAudioFile_, 0), "FlennPlayer Play Close");
        hAudioFile_ = nullptr;
    }
    TerminatePlaybackCompression();
    formatChunk_.clear();
    audioFileName_.clear();
    totalAudioLength_ = 0;
    totalBlocks_ = 0;
    ResetMarkers();
    totalSecondsPlayed_ = totalSecondsRemain_ = totalPercentagePlayed_ = 0;
    secondsPlayed_ = secondsRemain_ = percentagePlayed_ = 0;
    fileFinished_ = audioFinished_ = false;
    ClearReachedFlags();
    const int32_t counter = openedFileCounter_;
    Debug("Raise Event Closed");
    emit Closed();
    if (Reopened(counter)) return result;
    emit AudioPositionChanged(true);
    if (Reopened(counter)) return result;
    emit AudioLevelChanged(0, 0);
    Debug("End Function CloseAudio");
    return result;
}

void FlennPlayer::ResetMarkers() {
    audioStart_ = audioEnd_ = audioLength_ = 0;
    introStart_ = introEnd_ = hookStart_ = hookEnd_ = extro_ = 0;
    sweeperStart_ = -1;
    useLoop_ = false;
    loopCount_ = 0;
    loopStartBlock_ = loopEndBlock_ = 0;
}

void FlennPlayer::ClearReachedFlags() {
    introStartFlag_ = introEndFlag_ = hookStartFlag_ = hookEndFlag_ = extroFlag_ = sweeperFlag_ =
        false;
}

void FlennPlayer::FillPlaybackBuffers() {
    if (!IsOpen() || conversionBuffer_.empty()) return;
    Debug("Start Function FillPlaybackBuffers", dmFull);
    const int32_t counter = openedFileCounter_;
    const int32_t align = fileFormat_.BlockAlign;
    const int32_t capacity = static_cast<int32_t>(conversionBuffer_.size());
    for (bool idleLoop = false;;) {
        QueueConverted();
        if (!unqueued_.empty() || FlennStreamPlay1.NumberFreeBuffers() == 0) return;
        if (readFailed_) return EndAtReadError();
        const int32_t pos =
            mmioSeek(hAudioFile_, 0, SEEK_CUR) - static_cast<int32_t>(ckData_.dwDataOffset);
        const int32_t curBlock = pos / align;
        const int32_t remaining = static_cast<int32_t>(ckData_.cksize) - pos;
        if (remaining < 1) {
            // Data that gave no audio at all does not decode; no data at all is an empty cart.
            if (!dataGaveAudio_ && ckData_.cksize > 0) {
                decodeStopped_ = true;
                ReportUndecodable(static_cast<int32_t>(ACMERR_NOTPOSSIBLE), 0);
            }
            if (Reopened(counter)) return;
            fileFinished_ = true;
            TestForFinish();
            return;
        }
        const double seconds = FlennStreamPlay1.FreeBufferSizems() / 1000.0;
        int32_t blocks = RoundToLong(seconds * fileFormat_.AvgBytesPerSec) / align;
        bool jumpBack = false;
        if (useLoop_ && curBlock > loopStartBlock_ && curBlock + blocks >= loopEndBlock_) {
            ++loopCount_;
            blocks = loopEndBlock_ - curBlock;
            if (loopCount_ > maxLoopCount_) {
                loopMark_ = -2;
                useLoop_ = false;
                loopCount_ = 0;
            } else {
                loopMark_ = loopStartBlock_;
                jumpBack = true;
            }
        }
        // Reads are cut so that decoding and rate conversion stay inside the buffer.
        int32_t bytes = std::min({blocks * align, remaining, capacity / 2});
        bytes = std::max(bytes / align, 1) * align;
        const int32_t read = mmioRead(hAudioFile_, conversionBuffer_.data(), bytes);
        // A file cut under its player reads nothing before its data's end.
        if (read <= 0) {
            (read < 0 ? readFailed_ : fileCut_) = true;
            Debug([&] { return "A read of " + audioFileName_ + " failed: it ends here"; });
            RaiseError(-1);
            if (Reopened(counter)) return;
            return EndAtReadError();
        }
        const bool last = !jumpBack && read >= remaining;
        const double at = double(pos) / fileFormat_.AvgBytesPerSec;
        bool decoded = false;
        const int32_t length = ConvertForPlayback(read, last, at, decoded);
        // Data that stops giving audio after it gave some (an MPEG stream turned to garbage)
        // for a while does not decode: the file ends where its audio did.
        if (decoded || !dataGaveAudio_) {
            silentBytes_ = 0;
        } else if ((silentBytes_ += read) >= Flenney::SilentLimit(fileFormat_) && !decodeStopped_) {
            decodeStopped_ = true;
            ReportUndecodable(static_cast<int32_t>(ACMERR_NOTPOSSIBLE),
                              at - double(silentBytes_ - read) / fileFormat_.AvgBytesPerSec);
            if (Reopened(counter)) return;
        }
        if (length > 0) {
            dataGaveAudio_ = true;
            // Queued straight from the conversion buffer; only what finds no free buffer waits.
            const size_t at = QueuePieces(conversionBuffer_.data(), length, loopMark_);
            unqueued_.assign(conversionBuffer_.begin() + at, conversionBuffer_.begin() + length);
            unqueuedMark_ = unqueued_.empty() ? -1 : loopMark_;
            loopMark_ = -1;
        }
        if (jumpBack) {
            Debug(
                [&] { return "Seeking to Loop Begin " + std::to_string(loopStartBlock_ * align); },
                dmMedium);
            mmioSeek(hAudioFile_,
                     static_cast<int32_t>(ckData_.dwDataOffset) + loopStartBlock_ * align,
                     SEEK_SET);
            ClearBuffer(false, false);
        }
        if (Reopened(counter)) return;
        // Data that gives no audio yet (a decoder finding its first frame) takes no buffer:
        // reading goes on until audio comes or the data ends; a loop of no audio stops.
        if (length == 0 && jumpBack && std::exchange(idleLoop, true)) return;
    }
}

void FlennPlayer::EndAtReadError() {
    fileFinished_ = true;
    TestForFinish();
}

size_t FlennPlayer::QueuePieces(const uint8_t* data, size_t size, int32_t mark) {
    const int32_t block = std::max<int32_t>(playbackFormat_.BlockAlign, 1);
    const int32_t piece = std::max(FlennStreamPlay1.FreeBufferSize() / block * block, block);
    size_t at = 0;
    while (at < size && FlennStreamPlay1.NumberFreeBuffers() > 0) {
        const auto n = static_cast<int32_t>(std::min<size_t>(piece, size - at));
        const bool lastPiece = at + n == size;
        if (FlennStreamPlay1.AddBufferEx(reinterpret_cast<intptr_t>(data + at), n,
                                         lastPiece ? mark : -1) != 0)
            break;
        at += n;
    }
    return at;
}

void FlennPlayer::QueueConverted() {
    const size_t at = QueuePieces(unqueued_.data(), unqueued_.size(), unqueuedMark_);
    unqueued_.erase(unqueued_.begin(), unqueued_.begin() + static_cast<ptrdiff_t>(at));
    if (unqueued_.empty()) unqueuedMark_ = -1;
}

int32_t FlennPlayer::ConvertForPlayback(int32_t read, bool last, double at, bool& decoded) {
    uint8_t* data = conversionBuffer_.data();
    const int32_t capacity = static_cast<int32_t>(conversionBuffer_.size());
    int32_t length = read;
    int32_t code = decoder_.Decode(data, length, capacity, last);
    decoded = code == 0 && length > 0;
    if (code == 0 && (fileFormat_.SamplesPerSec != playbackFormat_.SamplesPerSec ||
                      fileFormat_.Channels != playbackFormat_.Channels))
        code = Flenney::FlennCompressConvert(ConvertFilePCM, data, length, capacity, last);
    if (code == 0) return length;
    // Data that does not decode never reaches the device: its time plays as silence.
    Debug([&] { return "Conversion failed, code " + std::to_string(code) + ": silence queued"; },
          dmMedium);
    decoder_.Clear();
    Flenney::ClearConversionStream(ConvertFilePCM);
    const double seconds = double(read) / fileFormat_.AvgBytesPerSec;
    const int64_t frames = std::llround(seconds * playbackFormat_.SamplesPerSec);
    length = static_cast<int32_t>(
        std::min<int64_t>(frames * playbackFormat_.BlockAlign,
                          capacity / playbackFormat_.BlockAlign * playbackFormat_.BlockAlign));
    std::fill(data, data + length, uint8_t(0));
    ReportUndecodable(code, at);
    return length;
}

void FlennPlayer::ReportUndecodable(int32_t code, double at) {
    if (decodeErrorRaised_) return;
    decodeErrorRaised_ = true;
    if (reportErrors_)
        Platform::MsgBox(
            AboutFile(audioFileName_, "Its audio does not decode at " + SecondsText(at) + " s"),
            vbInformation, kTitle);
    RaiseError(code);
}

bool FlennPlayer::SeekPercentage(float p, bool TotalFile) {
    if (!IsOpen()) return false;
    p = std::clamp(p, 0.f, 100.f);
    return TotalFile ? SeekTime(p / 100 * totalAudioLength_, true)
                     : SeekTime(p / 100 * audioLength_, false);
}

bool FlennPlayer::SeekTime(float t, bool TotalFile) {
    if (!IsOpen()) return false;
    Debug([&] { return "Start Function SeekTime(" + std::to_string(t) + ")"; });
    if (!TotalFile) t += audioStart_;
    t = std::clamp(t, audioStart_, audioEnd_);
    // An empty data chunk has only its start.
    return SeekBlock(totalBlocks_ > 0 ? RoundToLong(double(t) / totalAudioLength_ * totalBlocks_)
                                      : 0);
}

bool FlennPlayer::SeekBlock(int32_t block) {
    if (inSeek_ || !IsOpen()) return false;
    inSeek_ = true;
    const int32_t counter = openedFileCounter_;
    fileFinished_ = audioFinished_ = false;
    ClearReachedFlags();
    baseTime_ =
        totalBlocks_ > 0 ? static_cast<float>(double(totalAudioLength_) * block / totalBlocks_) : 0;
    const bool wasPlaying = FlennStreamPlay1.PlayStatus() == ePlaying;
    ClearBuffer(true, true);
    bool result = false;
    const int64_t byte = int64_t(block) * fileFormat_.BlockAlign;
    if (IsOpen() && !Reopened(counter) && byte >= 0 && byte < ckData_.cksize) {
        mmioSeek(hAudioFile_, static_cast<int32_t>(ckData_.dwDataOffset + byte), SEEK_SET);
        PositionTick();
        if (!Reopened(counter) && wasPlaying) PlayAudio();
        result = true;
    }
    inSeek_ = false;
    return result;
}

void FlennPlayer::ClearBuffer(bool ClearEngine, bool PauseIfPlaying) {
    if (PauseIfPlaying && FlennStreamPlay1.PlayStatus() == ePlaying) PausePlaybackStream(false);
    decoder_.Clear();
    Flenney::ClearConversionStream(ConvertFilePCM);
    if (!ClearEngine) return;
    FlennStreamPlay1.Clearbuffers();
    unqueued_.clear();
    unqueuedMark_ = -1;
}

void FlennPlayer::OnBufferAvailable(int32_t BufferNumber, intptr_t ptrBuffer,
                                    int32_t BufferLength) {
    if (engineLoading_) return;
    Debug(
        [&] {
            return "BufferAvailable Event, BufNum: " + std::to_string(BufferNumber) +
                   " BufPtr: " + std::to_string(ptrBuffer) +
                   " BufLen: " + std::to_string(BufferLength);
        },
        dmFull);
    const double playedSeconds = PlayedSeconds();
    const int32_t counter = openedFileCounter_;
    if (BufferNumber != -1 && totalBlocks_ >= 1) {
        if (BufferNumber == -2) {
            emit LoopCompleted();
        } else {
            baseTime_ = static_cast<float>(double(BufferNumber) / totalBlocks_ * totalAudioLength_ -
                                           playedSeconds);
            PositionTick();
            if (Reopened(counter)) return;
            emit LoopRestart();
        }
        if (Reopened(counter)) return;
    }
    FillPlaybackBuffers();
}

void FlennPlayer::OnStreamStopped() {
    if (engineLoading_) return;
    if (IsOpen()) mmioSeek(hAudioFile_, static_cast<int32_t>(ckData_.dwDataOffset), SEEK_SET);
    baseTime_ = 0;
    previousSecondsPlayed_ = -1;
    fileFinished_ = audioFinished_ = playingFlag_ = false;
    ClearReachedFlags();
    tmrPosition.stop();
    tmrEvent.Stop();
    ClearBuffer(true, true);
}

int32_t FlennPlayer::PlayAudio() {
    if (!IsOpen()) return -1;
    Debug("Start Function PlayAudio");
    if (playingFlag_) return 0;
    fileFinished_ = audioFinished_ = false;
    const int32_t counter = openedFileCounter_;
    FillPlaybackBuffers();
    if (Reopened(counter) || !IsOpen()) return 0;
    Debug("FlennPlay Start Playback");
    FlennStreamPlay1.StartPlayback();
    TestForFinish();
    if (!Reopened(counter)) ArmEventTimer();
    Debug("End Function PlayAudio");
    return 0;
}

int32_t FlennPlayer::PauseAudio() {
    return PausePlaybackStream(true);
}

// Queued buffers stay in the engine and play on at the next PlayAudio.
int32_t FlennPlayer::PausePlaybackStream(bool) {
    if (!IsOpen()) return -1;
    FlennStreamPlay1.PausePlayback();
    return 0;
}

int32_t FlennPlayer::CueAudio() {
    if (!IsOpen()) return -1;
    Debug("Start Function CueAudio");
    const int32_t counter = openedFileCounter_;
    if (playingFlag_) PausePlaybackStream(false);
    if (flushBuffers_) {
        Debug("Flushing Playback", dmMedium);
        FlennStreamPlay1.FlushPlayback();
    }
    // SecondsPlayed is relative to AudioStart: the section start is SecondsPlayed 0.
    if (secondsPlayed_ != 0 || flushBuffers_) {
        Debug([&] { return "Seeking to AudioStart (" + std::to_string(audioStart_) + ")"; },
              dmMedium);
        SeekTime(audioStart_, true);
    }
    if (Reopened(counter)) return 0;
    FillWhenCued();
    Debug("Raising Cued Event", dmMedium);
    emit Cued();
    Debug("End Function CueAudio");
    return 0;
}

bool FlennPlayer::PlayAtExtroOf(FlennPlayer& Playing) {
    if (!IsOpen() || playingFlag_ || &Playing == this || !Playing.IsOpen() ||
        !Playing.playingFlag_ || Playing.extroFlag_)
        return false;
    const int32_t rate = Playing.FlennStreamPlay1.SampleRate();
    // The first frame at which the extro is reached, as UpdateAudioTimes reaches it.
    const double frames = (double(Playing.extro_) - Playing.baseTime_) * rate;
    if (rate <= 0 || frames < 0 || frames >= INT32_MAX) return false;
    auto at = std::max<int32_t>(static_cast<int32_t>(frames) - 1, 0);
    while (static_cast<float>(Playing.baseTime_ + double(at) / rate) < Playing.extro_)
        ++at;
    const bool armed = FlennStreamPlay1.StartPlaybackAt(Playing.FlennStreamPlay1, at);
    Debug([&] { return "PlayAtExtroOf: frame " + std::to_string(at) + (armed ? "" : " refused"); });
    return armed;
}

void FlennPlayer::LoadAudioEngine() {
    engineLoading_ = true;
    FlennStreamPlay1.LoadAudioEngine();
    engineLoading_ = false;
}

ePlyStatus FlennPlayer::Status() const {
    if (!IsOpen()) return epsClosed;
    if (playingFlag_) return epsPlaying;
    return secondsPlayed_ == 0 ? epsCued : epsPaused;
}

eAudioPart FlennPlayer::AudioPart() const {
    if (!IsOpen()) return eapEMPTY;
    if (extroFlag_) return eapEXTRO;
    if (introEndFlag_) return eapMAIN;
    if (introStartFlag_) return eapDURINGINTRO;
    return eapPREINTRO;
}

void FlennPlayer::PositionTick() {
    const int32_t counter = openedFileCounter_;
    // The position stands still while nothing plays: the timer's tick after a stop is its last.
    if (!playingFlag_) tmrPosition.stop();
    UpdateAudioTimes();
    if (Reopened(counter)) return;
    if (IsOpen() && totalSecondsPlayed_ >= audioEnd_) SetFinished();
    if (!Reopened(counter)) ArmEventTimer();
}

void FlennPlayer::UpdateAudioTimes() {
    if (audioFileName_.empty()) return;
    Debug("Start Function UpdateAudioTimes", dmMedium);
    const int32_t counter = openedFileCounter_;
    // At the end the position is the section's end (data that gave no audio counts in the
    // timeline), unless the data gave none at all: then it is what played.
    const float position = audioFinished_ && dataGaveAudio_ && !EndedShort()
                               ? std::min(audioEnd_, totalAudioLength_)
                               : PositionNow();
    if (totalAudioLength_ <= 0) {
        totalSecondsPlayed_ = totalSecondsRemain_ = totalPercentagePlayed_ = 0;
        secondsPlayed_ = secondsRemain_ = percentagePlayed_ = 0;
    } else {
        totalPercentagePlayed_ = std::clamp(position / totalAudioLength_ * 100, 0.f, 100.f);
        totalSecondsPlayed_ = position;
        totalSecondsRemain_ = totalAudioLength_ - position;
        percentagePlayed_ =
            audioLength_ > 0 ? std::clamp((position - audioStart_) / audioLength_ * 100, 0.f, 100.f)
                             : 0;
        secondsPlayed_ = position - audioStart_;
        secondsRemain_ = audioLength_ - secondsPlayed_;
    }
    if (firstVolumeTime_ >= 0 && !StepVolumeEnvelope()) return;
    const float played = totalSecondsPlayed_;
    const auto reach = [played](bool& flag, float at, bool armed) {
        if (flag || !armed || played < at) return false;
        return flag = true;
    };
    const bool introStart = reach(introStartFlag_, introStart_, true);
    const bool introEnd = reach(introEndFlag_, introEnd_, true);
    const bool hookStart = reach(hookStartFlag_, hookStart_, hookEnd_ > 0);
    const bool hookEnd = reach(hookEndFlag_, hookEnd_, hookEnd_ > 0);
    const bool extro = reach(extroFlag_, extro_, true);
    const bool sweeper = reach(sweeperFlag_, sweeperStart_, sweeperStart_ >= 0);
    bool changing = introStart || introEnd || extro || sweeper;
    if (raiseAudioPositionChanged_ &&
        (changing || hookStart || hookEnd || secondsPlayed_ != previousSecondsPlayed_)) {
        Debug(
            [&] {
                return std::string("RaiseEvent AudioPositionChanged(") +
                       (changing ? "True" : "False") + ")";
            },
            dmFull);
        emit AudioPositionChanged(changing);
        if (Reopened(counter)) return;
    }
    const std::pair<bool, void (FlennPlayer::*)()> events[] = {
        {introStart, &FlennPlayer::IntroStartReached},
        {introEnd, &FlennPlayer::IntroEndReached},
        {hookStart, &FlennPlayer::HookStartReached},
        {hookEnd, &FlennPlayer::HookEndReached},
        {extro, &FlennPlayer::ExtroReached},
        {sweeper, &FlennPlayer::SweeperStartReached}};
    for (const auto& [fired, signal] : events) {
        if (!fired) continue;
        emit(this->*signal)();
        if (Reopened(counter)) return;
    }
    previousSecondsPlayed_ = secondsPlayed_;
    Debug([&] { return "End Function UpdateAudioTimes - " + std::to_string(secondsPlayed_); },
          dmMedium);
}

void FlennPlayer::TestForFinish() {
    Debug("Start Function TestForFinish", dmMedium);
    // Only a playing player ends: data used up while it is cued ends at the play.
    if (!fileFinished_ || audioFinished_ || !unqueued_.empty() ||
        FlennStreamPlay1.PlayStatus() != ePlaying ||
        FlennStreamPlay1.NumberFreeBuffers() != FlennStreamPlay1.NumberWaveBuffers())
        return;
    const int32_t counter = openedFileCounter_;
    // Everything has played: the position is the end, so points not yet passed (data that
    // gave no audio counts in the timeline) are reached before the end event.
    audioFinished_ = true;
    UpdateAudioTimes();
    if (Reopened(counter)) return;
    audioFinished_ = false;
    SetFinished();
}

void FlennPlayer::SetFinished() {
    if (audioFinished_) return;
    audioFinished_ = true;
    const int32_t counter = openedFileCounter_;
    emit AudioEndReached();
    if (!Reopened(counter)) PausePlaybackStream(false);
}
