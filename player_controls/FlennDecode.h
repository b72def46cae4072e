#pragma once
// The first step of a file's play: its format decoded to 16-bit PCM of its own channels and rate,
// the one way the player plays it and the check of a cart's audio judges it.
#include "core/MultimediaAPI.h"
#include "platform/AcmTypes.h"
#include "player_controls/FlennCompress.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Flenney {

// The 16-bit PCM format of channels and rate as the codecs complete it: 0, or the suggestion's
// code.
int32_t SuggestPcm(uint16_t channels, uint32_t rate, Platform::Acm::WaveFormatEx& out);

class FileDecoder {
public:
    FileDecoder() = default;
    FileDecoder(const FileDecoder&) = delete;
    FileDecoder& operator=(const FileDecoder&) = delete;
    ~FileDecoder() { Close(""); }

    // Opens the decoding of the "fmt " chunk's format: 0, or the code of the step that failed
    // (everything undone).
    int32_t Open(const std::vector<uint8_t>& formatChunk, const std::string& debugFile);
    // The 16-bit PCM it decodes to, as a record and as its fields.
    const std::vector<uint8_t>& PcmRecord() const { return pcmRecord_; }
    const Platform::Acm::WaveFormatEx& Pcm() const { return pcm_; }
    // The file's audio is 16-bit PCM already: nothing to decode.
    bool Plain() const { return plain_; }
    // Decodes length bytes at data in place (capacity bytes there), as FlennCompressConvert
    // does; with last the data has ended. 0, or the conversion's code.
    int32_t Decode(uint8_t* data, int32_t& length, int32_t capacity, bool last);
    // Drops what the decoding holds (a seek).
    void Clear();
    // 0, or the close's code (the stream is then left as it is).
    int32_t Close(const std::string& debugFile);

private:
    ConversionStreamInfo stream_;
    std::vector<uint8_t> pcmRecord_;
    Platform::Acm::WaveFormatEx pcm_;
    bool plain_ = false;
};

// The bytes of data that give no audio, once some did, for its decoding to have stopped: a
// quarter of a second of it, and more than any MPEG frame holds.
uint32_t SilentLimit(const Platform::Acm::WaveFormatEx& format);

// What the check of a cart's audio finds: whether its data decodes from end to end as the
// player plays it (data before its first frame gives no audio yet, and is not judged), stricter
// than the player: what it passes, a player plays to its end.
// NoDecoder: its format opens no decoding. Silent: none of its data decodes. Stops: its data
// stops decoding at stopsAt seconds of its seconds.
struct AudioJudgement {
    enum class Verdict { Plays, NoDecoder, Silent, Stops };
    Verdict verdict = Verdict::Plays;
    double stopsAt = 0;
    double seconds = 0;
};
// The layout must open (fault None).
AudioJudgement JudgeDecoding(const std::string& bytes, const MultimediaAPI::WaveLayout& layout);

} // namespace Flenney
