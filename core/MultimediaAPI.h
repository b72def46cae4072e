#pragma once
// WAV file format and length, wave-format texts and the chooser, the broadcast "cart" chunk
// writer and the choice of wave devices that play or record 16-bit audio at a rate.
#include "platform/AcmTypes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace MultimediaAPI {

// The first 18 bytes of a "fmt " chunk.
using WaveFormatInfo = Platform::Acm::WaveFormatEx;

struct CartTimer {
    char Usage[4];
    int32_t Value;
};

// The 2048-byte fixed part of the "cart" chunk, field by field as stored.
struct CartChunk {
    char Version[4];
    char Title[64];
    char Artist[64];
    char CutID[64];
    char ClientID[64];
    char Category[64];
    char Classification[64];
    char OutCue[64];
    char StartDate[10];
    char StartTime[8];
    char EndDate[10];
    char EndTime[8];
    char ProducerAppID[64];
    char ProducerAppVersion[64];
    char UserDef[64];
    int32_t LevelReference;
    CartTimer PostTimer[8];
    char Reserved[276];
    char URL[1024];
};
static_assert(sizeof(CartChunk) == 2048);

constexpr int32_t kCartChunkSize = 2048;

// A chunk of zero bytes with Version "0101", as new recordings carry.
CartChunk BlankCartChunk();
// The stored bytes of a chunk, and back (little-endian numbers).
std::string CartChunkBytes(const CartChunk& chunk);
CartChunk CartChunkFromBytes(const std::string& bytes);

// 0 = read; -1 = missing, empty or unopenable file or a failed format read; otherwise the
// RIFF error of the failing descend. A "fmt " chunk shorter than 18 bytes leaves the fields
// it does not hold at 0.
int32_t ReadWaveFormat(const std::string& FileName, WaveFormatInfo& Format, int32_t& DataLength);
float GetWaveLengthSeconds(const std::string& FileName);
// What keeps a WAV file from playing as a cart. Empty: no byte. NotWave: no RIFF WAVE head. Cut:
// it ends inside a chunk before its data, or before its data's end (a file cut, or a copy still
// being written in place). Unsized: a "data" size of 0 with bytes after it that are no chunks (a
// writer fills the sizes in when it closes the file). NoAudio: no "data" chunk, or one that holds
// nothing. NoFormat: no "fmt " chunk. FormatUnread: a "fmt " chunk of no bytes, of more than 64 KB
// or cut short. Format: a format whose rate, channels or data rate cannot be played
// (WaveHeaderFault), or whose record does not fit its chunk.
enum class WaveFault {
    None,
    Empty,
    NotWave,
    Cut,
    Unsized,
    NoAudio,
    NoFormat,
    FormatUnread,
    Format
};
// Where a WAV file's audio lies, read the one way the players and the check read it: its RIFF
// WAVE head (its RIFF size is not judged: 0 or wrong plays), then chunk by chunk its first "fmt "
// and its first "data" chunk, whichever comes first. A "data" size past the file's end holds what
// the file holds: a size of kSizeToTheEnd or more is a writer's "to the end" (0xFFFFFFFF, or
// 0x7FFFF000 as an encoder writing to a pipe leaves it), a smaller one a file cut short.
struct WaveLayout {
    WaveFault fault = WaveFault::None; // None, NotWave, Cut, NoAudio (no "data"), NoFormat,
                                       // FormatUnread or Format: what keeps the player from
                                       // opening it
    std::vector<uint8_t> format;       // the "fmt " chunk, padded with 0 to kFormatHeadSize
    uint32_t dataAt = 0;               // where the data begins
    uint32_t sizeGiven = 0;            // the data's size as its chunk gives it
    uint32_t held = 0;                 // the bytes of it the file holds
    uint32_t dataSize = 0;             // what plays: the whole blocks held
    bool toTheEnd = false;             // sizeGiven is a writer's "to the end"
    // Its data ends before its size says, and not as a writer's "to the end".
    bool Cut() const { return !toTheEnd && held < sizeGiven; }
};
constexpr uint32_t kSizeToTheEnd = 0x7FFFF000u;
// Reads size bytes at offset at into into; false when they are not all there.
using ReadAt = std::function<bool(uint64_t at, void* into, size_t size)>;
WaveLayout ReadWaveLayout(const ReadAt& read, uint64_t fileSize);
WaveLayout WaveLayoutOf(const std::string& Bytes);
// Whether the bytes of a WAVE file hold its audio: Cut as WaveFault; ToTheEnd: its "data" size
// is a writer's "to the end", so its audio is what the file holds. Anything else (not a WAVE
// file) is Held: not this check's to refuse.
enum class WaveData { Held, Cut, ToTheEnd };
WaveData WaveDataOf(const std::string& Bytes);
// What keeps the bytes of a WAV file from playing as a cart, judged by its layout and its bytes,
// not by what the header says of them; a format its layout admits may still not decode.
WaveFault WaveFaultOf(const std::string& Bytes);
// 0 when the format's rate, channels and data rate can be played; else 1 the rate, 2 the
// channels or block, 3 the data rate.
int32_t WaveHeaderFault(const WaveFormatInfo& Format);
// Tag name + " " + the text of the format the codecs complete from Format's tag, channels
// and rate; with UpdateFormat the completed head is copied back into Format.
std::string DescribeWaveFormat(WaveFormatInfo& Format, bool UpdateFormat);
// Shows the format chooser starting from Format. FormatBuffer: nullptr, or at least 4096
// bytes that then keep the whole chosen record. True when a format was chosen.
bool ChooseWaveFormat(WaveFormatInfo& Format, int32_t OwnerHwnd, uint8_t* FormatBuffer,
                      int32_t& FormatSize);
// Writes the chunk into an existing WAV file in place. An existing chunk of 2048 bytes or
// more is overwritten at its size; a shorter one becomes "JUNK" and a new chunk is appended.
bool WriteCartChunk(const std::string& FileName, const CartChunk& Chunk,
                    const std::string& TagText);

int16_t FindWaveOutDevice(int16_t StartIndex, int32_t SampleRate, int16_t Channels);
int16_t CountWaveOutDevices(int32_t SampleRate, int16_t Channels);
int16_t LastWaveOutDevice(int32_t SampleRate, int16_t Channels);
int16_t LastWaveInDevice(int32_t SampleRate, int16_t Channels);
int16_t CountWaveInDevices(int32_t SampleRate, int16_t Channels);

// What the device choice asks of the wave devices: their counts and each device's format
// bits (false when the query fails). The platform's wave devices answer unless another query
// is set; an empty one means no devices.
struct WaveDeviceQuery {
    std::function<int()> OutCount;
    std::function<bool(int id, uint32_t& formats)> OutFormats;
    std::function<int()> InCount;
    std::function<bool(int id, uint32_t& formats)> InFormats;
};
void SetWaveDeviceQuery(WaveDeviceQuery query);

} // namespace MultimediaAPI
