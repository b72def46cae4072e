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

namespace {

uint32_t LongOf(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

bool IdIs(const uint8_t* bytes, const char (&id)[5]) {
    return std::memcmp(bytes, id, 4) == 0;
}

// The "fmt " chunk's record read into the layout, and judged.
void ReadFormat(const ReadAt& read, uint64_t at, uint32_t size, uint64_t fileSize,
                WaveLayout& layout) {
    if (at + size > fileSize) {
        layout.fault = WaveFault::Cut;
        return;
    }
    if (size == 0 || size > 0x10000) {
        layout.fault = WaveFault::FormatUnread;
        return;
    }
    layout.format.assign(std::max<size_t>(size, kFormatHeadSize), 0);
    if (!read(at, layout.format.data(), size)) {
        layout.fault = WaveFault::FormatUnread;
        return;
    }
    if (WaveHeaderFault(LoadWaveFormat(layout.format.data())) != 0 ||
        !Platform::Codec::FormatFits(layout.format.data(), layout.format.size()))
        layout.fault = WaveFault::Format;
}

// The data's sizes: what the file holds of it, in whole blocks of the format.
void SizeData(uint64_t at, uint32_t size, uint64_t fileSize, WaveLayout& layout) {
    layout.dataAt = static_cast<uint32_t>(at);
    layout.sizeGiven = size;
    layout.toTheEnd = size >= kSizeToTheEnd;
    layout.held = static_cast<uint32_t>(
        std::min<uint64_t>({size, fileSize - std::min(fileSize, at), uint64_t{INT32_MAX}}));
}

} // namespace

WaveLayout ReadWaveLayout(const ReadAt& read, uint64_t fileSize) {
    WaveLayout layout;
    uint8_t head[12];
    if (fileSize < 12 || !read(0, head, 12) || !IdIs(head, "RIFF") || !IdIs(head + 8, "WAVE")) {
        layout.fault = WaveFault::NotWave;
        return layout;
    }
    bool format = false, data = false;
    uint64_t at = 12;
    while (!(format && data) && at + 8 <= fileSize) {
        uint8_t chunk[8];
        if (!read(at, chunk, 8)) {
            layout.fault = WaveFault::Cut;
            break;
        }
        const uint32_t size = LongOf(chunk + 4);
        if (!format && IdIs(chunk, "fmt ")) {
            format = true;
            ReadFormat(read, at + 8, size, fileSize, layout);
        } else if (!data && IdIs(chunk, "data")) {
            data = true;
            SizeData(at + 8, size, fileSize, layout);
        }
        at += 8 + uint64_t{size} + (size & 1);
    }
    // A walk that ended inside a chunk or a head ended before what it looked for.
    if (layout.fault == WaveFault::None && !(format && data))
        layout.fault = at < fileSize || at > fileSize + 1 ? WaveFault::Cut
                       : !format                          ? WaveFault::NoFormat
                                                          : WaveFault::NoAudio;
    if (layout.fault != WaveFault::None) return layout;
    const uint32_t block = std::max<uint16_t>(LoadWaveFormat(layout.format.data()).BlockAlign, 1);
    layout.dataSize = layout.held / block * block;
    return layout;
}

WaveLayout WaveLayoutOf(const std::string& Bytes) {
    return ReadWaveLayout(
        [&](uint64_t at, void* into, size_t size) {
            if (at > Bytes.size() || size > Bytes.size() - at) return false;
            std::memcpy(into, Bytes.data() + at, size);
            return true;
        },
        Bytes.size());
}

namespace {

// The layout of a file on disk (or in memory, as mmio opens it); NotWave when it cannot be
// opened.
WaveLayout WaveLayoutOfFile(const std::string& FileName) {
    HMMIO file = mmioOpen(FileName, nullptr, MMIO_READ);
    WaveLayout layout;
    layout.fault = WaveFault::NotWave;
    if (!file) return layout;
    const int32_t size = mmioSeek(file, 0, SEEK_END);
    layout = ReadWaveLayout(
        [&](uint64_t at, void* into, size_t bytes) {
            return at <= INT32_MAX && mmioSeek(file, static_cast<int32_t>(at), SEEK_SET) >= 0 &&
                   mmioRead(file, into, static_cast<int32_t>(bytes)) == static_cast<int32_t>(bytes);
        },
        size < 0 ? 0 : static_cast<uint64_t>(size));
    mmioClose(file, 0);
    return layout;
}

} // namespace

int32_t ReadWaveFormat(const std::string& FileName, WaveFormatInfo& Format, int32_t& DataLength) {
    if (GeneralFunctions::HeldFileLen(FileName) <= 0) return -1;
    const WaveLayout layout = WaveLayoutOfFile(FileName);
    if (layout.fault == WaveFault::NotWave || layout.fault == WaveFault::NoFormat)
        return static_cast<int32_t>(MMIOERR_CHUNKNOTFOUND);
    DataLength = 0;
    // A "fmt " chunk that cannot be read leaves the format alone; bytes the chunk does not hold
    // stay 0 (a 16-byte PCM chunk has no extra size).
    if (layout.fault == WaveFault::FormatUnread || layout.format.empty()) return 0;
    Format = LoadWaveFormat(layout.format.data(), layout.format.size());
    if (layout.dataAt != 0) DataLength = static_cast<int32_t>(layout.held);
    return 0;
}

float GetWaveLengthSeconds(const std::string& FileName) {
    WaveFormatInfo format;
    int32_t length = 0;
    if (ReadWaveFormat(FileName, format, length) != 0 || format.AvgBytesPerSec == 0) return 0.0f;
    return static_cast<float>(static_cast<double>(length) / format.AvgBytesPerSec);
}

WaveData WaveDataOf(const std::string& Bytes) {
    const WaveLayout layout = WaveLayoutOf(Bytes);
    if (layout.fault == WaveFault::Cut || (layout.fault == WaveFault::None && layout.Cut()))
        return WaveData::Cut;
    return layout.fault == WaveFault::None && layout.toTheEnd ? WaveData::ToTheEnd : WaveData::Held;
}

int32_t WaveHeaderFault(const WaveFormatInfo& Format) {
    static const uint32_t rates[] = {8000, 11025, 22050, 32000, 32075, 44100, 48000, 96000};
    if (std::find(std::begin(rates), std::end(rates), Format.SamplesPerSec) == std::end(rates))
        return 1;
    if (Format.AvgBytesPerSec > 384000 || Format.AvgBytesPerSec == 0) return 3;
    if (Format.Channels < 1 || Format.Channels > 2 || Format.BlockAlign == 0) return 2;
    return 0;
}

namespace {

// Whether whole chunks follow the bytes from at to their end (a last pad byte may be left off).
bool WholeChunksFrom(const std::string& Bytes, uint64_t at) {
    while (at + 8 <= Bytes.size()) {
        const uint32_t size = LongOf(reinterpret_cast<const uint8_t*>(Bytes.data()) + at + 4);
        at += 8 + uint64_t{size};
        if (at > Bytes.size()) return false;
        at += size & 1;
    }
    return at >= Bytes.size();
}

} // namespace

WaveFault WaveFaultOf(const std::string& Bytes) {
    if (Bytes.empty()) return WaveFault::Empty;
    const WaveLayout layout = WaveLayoutOf(Bytes);
    if (layout.fault != WaveFault::None) return layout.fault;
    if (layout.Cut()) return WaveFault::Cut;
    // A size left at 0 by a writer that fills it in when it closes the file: bytes follow it that
    // are no chunks.
    if (layout.sizeGiven == 0 && !WholeChunksFrom(Bytes, layout.dataAt)) return WaveFault::Unsized;
    return layout.dataSize == 0 ? WaveFault::NoAudio : WaveFault::None;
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
