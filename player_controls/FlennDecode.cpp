#include "player_controls/FlennDecode.h"

#include "platform/Acm.h"

#include <algorithm>
#include <cstring>

namespace Flenney {

using namespace Platform::Acm;

int32_t SuggestPcm(uint16_t channels, uint32_t rate, WaveFormatEx& out) {
    std::vector<uint8_t> src(kFormatHeadSize), dst(20, 0);
    StoreWaveFormat(Pcm16Format(channels, rate), src.data());
    WaveFormatEx wanted;
    wanted.FormatTag = WAVE_FORMAT_PCM;
    wanted.Channels = channels;
    wanted.SamplesPerSec = rate;
    StoreWaveFormat(wanted, dst.data());
    const auto code = static_cast<int32_t>(acmFormatSuggest(nullptr, src, dst.data(), 20, 0x70000));
    if (code == 0) out = LoadWaveFormat(dst.data());
    return code;
}

int32_t FileDecoder::Open(const std::vector<uint8_t>& formatChunk, const std::string& debugFile) {
    Close(debugFile);
    const WaveFormatEx file = LoadWaveFormat(formatChunk.data());
    if (int32_t code = SuggestPcm(file.Channels, file.SamplesPerSec, pcm_)) return code;
    pcmRecord_.assign(20, 0);
    StoreWaveFormat(pcm_, pcmRecord_.data());
    plain_ = file.FormatTag == WAVE_FORMAT_PCM && file.BitsPerSample == 16;
    stream_.SrcBufferSize = static_cast<int32_t>(pcm_.AvgBytesPerSec);
    stream_.ShowErrors = false;
    return FlennCompressOpen(stream_, formatChunk, pcmRecord_, debugFile);
}

int32_t FileDecoder::Decode(uint8_t* data, int32_t& length, int32_t capacity, bool last) {
    return plain_ ? 0 : FlennCompressConvert(stream_, data, length, capacity, last);
}

void FileDecoder::Clear() {
    ClearConversionStream(stream_);
}

int32_t FileDecoder::Close(const std::string& debugFile) {
    return FlennCompressClose(stream_, debugFile);
}

uint32_t SilentLimit(const WaveFormatEx& format) {
    return std::max<uint32_t>(format.AvgBytesPerSec / 4, 8192);
}

namespace {

// The data is decoded in pieces of a twentieth of a second: a stretch of pieces inside data a
// player finds stopped is that data but for a piece at each end.
constexpr uint32_t kPiecesPerSecond = 20;

} // namespace

AudioJudgement JudgeDecoding(const std::string& bytes, const MultimediaAPI::WaveLayout& layout) {
    using Verdict = AudioJudgement::Verdict;
    AudioJudgement judged;
    const WaveFormatEx format = LoadWaveFormat(layout.format.data());
    judged.seconds = static_cast<double>(layout.dataSize) / format.AvgBytesPerSec;
    FileDecoder decoder;
    if (decoder.Open(layout.format, "") != 0) {
        judged.verdict = Verdict::NoDecoder;
        return judged;
    }
    if (decoder.Plain()) return judged;
    const uint32_t align = std::max<uint32_t>(format.BlockAlign, 1);
    const uint32_t piece =
        std::max(align, format.AvgBytesPerSec / kPiecesPerSecond / align * align);
    std::vector<uint8_t> buffer(std::max<size_t>(
        2 * std::max(format.AvgBytesPerSec, decoder.Pcm().AvgBytesPerSec), 2 * size_t{piece}));
    const auto capacity = static_cast<int32_t>(buffer.size());
    const uint32_t limit =
        std::max(SilentLimit(format) - std::min(SilentLimit(format), 2 * piece), piece);
    bool gave = false;
    uint32_t silentFrom = 0;
    for (uint32_t at = 0; at < layout.dataSize;) {
        const uint32_t size = std::min(piece, layout.dataSize - at);
        const bool last = at + size >= layout.dataSize;
        std::memcpy(buffer.data(), bytes.data() + layout.dataAt + at, size);
        auto length = static_cast<int32_t>(size);
        const int32_t code = decoder.Decode(buffer.data(), length, capacity, last);
        // Data before a decoder's first frame gives no audio yet, as it plays.
        if (length > 0 || !gave) silentFrom = at + size;
        gave = gave || length > 0;
        at += size;
        if (code != 0 || at - silentFrom >= limit) {
            judged.verdict = gave ? Verdict::Stops : Verdict::Silent;
            judged.stopsAt =
                (code != 0 ? at - size : silentFrom) / static_cast<double>(format.AvgBytesPerSec);
            return judged;
        }
    }
    if (!gave) judged.verdict = Verdict::Silent;
    return judged;
}

} // namespace Flenney
