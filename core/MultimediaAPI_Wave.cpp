// WAV format and length, format texts and the format chooser.
#include "core/GeneralFunctions.h"
#include "core/MultimediaAPI.h"
#include "platform/Acm.h"
#include "platform/Codec.h"
#include "platform/Mmio.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>
#include <vector>

namespace MultimediaAPI {

using namespace Platform::Acm;
using namespace Platform::Mmio;

namespace {

int32_t CloseWith(HMMIO file, int32_t result) {
    mmioClose(file, 0);
    return result;
}

// Fills `buffer` with the format of Format's tag, channels and rate, completed from 16-bit
// PCM. False when the codecs cannot make one.
bool SuggestFromPcm(const WaveFormatInfo& Format, std::vector<uint8_t>& buffer) {
    WaveFormatEx wanted;
    wanted.FormatTag = Format.FormatTag;
    wanted.Channels = Format.Channels;
    wanted.SamplesPerSec = Format.SamplesPerSec;
    StoreWaveFormat(wanted, buffer.data());
    uint8_t source[kFormatHeadSize];
    StoreWaveFormat(Pcm16Format(Format.Channels, Format.SamplesPerSec), source);
    uint32_t flags = ACM_FORMATSUGGESTF_WFORMATTAG | ACM_FORMATSUGGESTF_NCHANNELS |
                     ACM_FORMATSUGGESTF_NSAMPLESPERSEC;
    uint32_t size = static_cast<uint32_t>(std::min<size_t>(buffer.size(), 100));
    return acmFormatSuggest(nullptr, source, buffer.data(), size, flags) == MMSYSERR_NOERROR;
}

std::string TextUpToNul(const char* text, size_t size) {
    return std::string(text, strnlen(text, size));
}

} // namespace

int32_t ReadWaveFormat(const std::string& FileName, WaveFormatInfo& Format, int32_t& DataLength) {
    if (GeneralFunctions::HeldFileLen(FileName) <= 0) return -1;
    DataLength = 0;
    HMMIO file = mmioOpen(FileName, nullptr, MMIO_READ);
    if (!file) return -1;
    MMCKINFO riff;
    riff.fccType = MakeFourCC("WAVE");
    if (MMRESULT code = mmioDescend(file, &riff, nullptr, MMIO_FINDRIFF))
        return CloseWith(file, static_cast<int32_t>(code));
    MMCKINFO fmt;
    fmt.ckid = MakeFourCC("fmt ");
    if (MMRESULT code = mmioDescend(file, &fmt, &riff, MMIO_FINDCHUNK)) {
        mmioAscend(file, &riff, 0);
        return CloseWith(file, static_cast<int32_t>(code));
    }
    if (fmt.cksize == 0) {
        mmioAscend(file, &fmt, 0);
        mmioAscend(file, &riff, 0);
        return CloseWith(file, 0);
    }
    uint8_t head[kFormatHeadSize] = {};
    int32_t wanted = static_cast<int32_t>(std::min<uint32_t>(fmt.cksize, kFormatHeadSize));
    int32_t got = mmioRead(file, head, wanted);
    if (got == -1) {
        mmioAscend(file, &fmt, 0);
        mmioAscend(file, &riff, 0);
        return CloseWith(file, -1);
    }
    // Bytes the chunk does not hold stay 0 (a 16-byte PCM chunk has no extra size).
    Format = LoadWaveFormat(head, static_cast<size_t>(got));
    mmioAscend(file, &fmt, 0);
    mmioSeek(file, static_cast<int32_t>(riff.dwDataOffset + 4), SEEK_SET);
    MMCKINFO data;
    data.ckid = MakeFourCC("data");
    if (mmioDescend(file, &data, &riff, MMIO_FINDCHUNK) == 0) {
        // A size past the end (0xFFFFFFFF: to the end) is what the file holds.
        const double held = GeneralFunctions::HeldFileLen(FileName) - data.dwDataOffset;
        DataLength = static_cast<int32_t>(
            std::max(0.0, std::min({held, static_cast<double>(data.cksize), double{INT32_MAX}})));
        mmioAscend(file, &data, 0);
    }
    mmioAscend(file, &riff, 0);
    return CloseWith(file, 0);
}

float GetWaveLengthSeconds(const std::string& FileName) {
    WaveFormatInfo format;
    int32_t length = 0;
    if (ReadWaveFormat(FileName, format, length) != 0 || format.AvgBytesPerSec == 0) return 0.0f;
    return static_cast<float>(static_cast<double>(length) / format.AvgBytesPerSec);
}

namespace {

uint32_t LongAt(const std::string& Bytes, size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<uint8_t>(Bytes[at + static_cast<size_t>(i)]);
    return value;
}

// Where a RIFF WAVE file's chunks lie, walked from its head up to its "data" chunk.
struct Chunks {
    bool wave = false;
    size_t fmtAt = 0, fmtSize = 0; // the "fmt " chunk's body; fmtAt 0: none before the data
    size_t dataAt = 0;             // the "data" chunk's head; 0: none
    uint32_t dataSize = 0;
    bool cut = false; // the bytes end inside a chunk up to the data's end, or inside a head
};

Chunks WalkChunks(const std::string& Bytes) {
    Chunks found;
    if (Bytes.size() < 12 || Bytes.compare(0, 4, "RIFF") != 0 || Bytes.compare(8, 4, "WAVE") != 0)
        return found;
    found.wave = true;
    uint64_t at = 12;
    while (at + 8 <= Bytes.size()) {
        const uint32_t size = LongAt(Bytes, static_cast<size_t>(at) + 4);
        const bool data = Bytes.compare(static_cast<size_t>(at), 4, "data") == 0;
        if (data) {
            found.dataAt = static_cast<size_t>(at);
            found.dataSize = size;
            found.cut = size != kSizeToTheEnd && at + 8 + size > Bytes.size();
            return found;
        }
        const uint64_t end = at + 8 + size;
        if (end > Bytes.size()) {
            found.cut = true;
            return found;
        }
        if (found.fmtAt == 0 && Bytes.compare(static_cast<size_t>(at), 4, "fmt ") == 0) {
            found.fmtAt = static_cast<size_t>(at) + 8;
            found.fmtSize = size;
        }
        at = end + (size & 1);
    }
    // Ended inside a chunk's head; past the last chunk's pad byte is only a pad left off.
    found.cut = at < Bytes.size();
    return found;
}

// Whether whole chunks follow the bytes from at to their end (a last pad byte may be left off).
bool WholeChunksFrom(const std::string& Bytes, uint64_t at) {
    while (at + 8 <= Bytes.size()) {
        const uint32_t size = LongAt(Bytes, static_cast<size_t>(at) + 4);
        at += 8 + uint64_t{size};
        if (at > Bytes.size()) return false;
        at += size & 1;
    }
    return at >= Bytes.size();
}

// The "fmt " chunk's format can be opened and decoded.
bool FormatPlays(const std::string& Bytes, const Chunks& chunks) {
    if (chunks.fmtAt == 0 || chunks.fmtSize == 0 || chunks.fmtSize > 0x10000) return false;
    std::vector<uint8_t> record(std::max(chunks.fmtSize, kFormatHeadSize), 0);
    std::memcpy(record.data(), Bytes.data() + chunks.fmtAt, chunks.fmtSize);
    if (WaveHeaderFault(LoadWaveFormat(record.data())) != 0 ||
        !Platform::Codec::FormatFits(record.data(), record.size()))
        return false;
    return Platform::Codec::MakeDecoder(
               Platform::Codec::ParseFormat(record.data(), record.size())) != nullptr;
}

} // namespace

WaveData WaveDataOf(const std::string& Bytes) {
    const Chunks chunks = WalkChunks(Bytes);
    if (!chunks.wave) return WaveData::Held;
    if (chunks.cut) return WaveData::Cut;
    return chunks.dataAt != 0 && chunks.dataSize == kSizeToTheEnd ? WaveData::ToTheEnd
                                                                  : WaveData::Held;
}

int32_t WaveHeaderFault(const WaveFormatInfo& Format) {
    static const uint32_t rates[] = {8000, 11025, 22050, 32000, 32075, 44100, 48000, 96000};
    if (std::find(std::begin(rates), std::end(rates), Format.SamplesPerSec) == std::end(rates))
        return 1;
    if (Format.AvgBytesPerSec > 384000 || Format.AvgBytesPerSec == 0) return 3;
    if (Format.Channels < 1 || Format.Channels > 2 || Format.BlockAlign == 0) return 2;
    return 0;
}

WaveFault WaveFaultOf(const std::string& Bytes) {
    if (Bytes.empty()) return WaveFault::Empty;
    const Chunks chunks = WalkChunks(Bytes);
    if (!chunks.wave) return WaveFault::NotWave;
    if (chunks.cut) return WaveFault::Cut;
    if (chunks.dataAt == 0) return WaveFault::NoAudio;
    // A size left at 0 by a writer that fills it in when it closes the file: bytes follow it that
    // are no chunks.
    if (chunks.dataSize == 0)
        return WholeChunksFrom(Bytes, chunks.dataAt + 8) ? WaveFault::NoAudio : WaveFault::Unsized;
    if (chunks.dataSize == kSizeToTheEnd && chunks.dataAt + 8 >= Bytes.size())
        return WaveFault::NoAudio;
    return FormatPlays(Bytes, chunks) ? WaveFault::None : WaveFault::Format;
}

std::string DescribeWaveFormat(WaveFormatInfo& Format, bool UpdateFormat) {
    ACMFORMATTAGDETAILS tag;
    tag.dwFormatTag = Format.FormatTag;
    std::string name;
    size_t size = kFormatHeadSize;
    if (acmFormatTagDetails(nullptr, &tag, ACM_FORMATTAGDETAILSF_FORMATTAG) == MMSYSERR_NOERROR) {
        name = TextUpToNul(tag.szFormatTag, sizeof tag.szFormatTag);
        size = std::max<size_t>(tag.cbFormatSize, kFormatHeadSize);
    }
    std::vector<uint8_t> buffer(size, 0);
    bool suggested = SuggestFromPcm(Format, buffer);
    // A failed suggestion leaves the caller's record as it was.
    if (UpdateFormat && suggested) Format = LoadWaveFormat(buffer.data(), kFormatHeadSize);
    ACMFORMATDETAILS details;
    details.pwfx = buffer.data();
    details.cbwfx = static_cast<uint32_t>(buffer.size());
    if (acmFormatDetails(nullptr, &details, ACM_FORMATDETAILSF_FORMAT) != MMSYSERR_NOERROR)
        return name;
    return name + " " + TextUpToNul(details.szFormat, sizeof details.szFormat);
}

bool ChooseWaveFormat(WaveFormatInfo& Format, int32_t OwnerHwnd, uint8_t* FormatBuffer,
                      int32_t& FormatSize) {
    constexpr size_t kChooserBytes = 4096;
    std::vector<uint8_t> temporary;
    uint8_t* buffer = FormatBuffer;
    if (!buffer) {
        temporary.assign(kChooserBytes, 0);
        buffer = temporary.data();
    }
    std::vector<uint8_t> start(kChooserBytes, 0);
    FormatSize = static_cast<int32_t>(kFormatHeadSize);
    SuggestFromPcm(Format, start);
    std::memcpy(buffer, start.data(), kChooserBytes);
    ACMFORMATCHOOSE choose;
    choose.fdwStyle = ACMFORMATCHOOSE_STYLEF_INITTOWFXSTRUCT;
    choose.hwndOwner = OwnerHwnd;
    choose.pwfx = buffer;
    choose.cbwfx = kChooserBytes;
    if (acmFormatChoose(&choose) != MMSYSERR_NOERROR) return false;
    Format = LoadWaveFormat(buffer, kFormatHeadSize);
    FormatSize = static_cast<int32_t>(kFormatHeadSize + Format.ExtraSize);
    return true;
}

} // namespace MultimediaAPI
