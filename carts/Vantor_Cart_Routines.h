#pragma once
// The audiowall: carts 1..NoCarts in parts of 1000, each part a folder with one list file of
// 300-byte records; per-cart files named after the cart; reading and writing cart records.
// Store operations answer 0 for success, -1 for a refused or impossible request, or the number
// of the failed file operation.
#include "carts/CartRecord.h"
#include "carts/CartsState.h"
#include "core/MultimediaAPI.h"
#include "platform/FileImages.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

namespace Vantor_Cart_Routines {

// Part of a cart: 1..10 for carts 1..10000, 0 for 0, 11 outside 0..10000.
int16_t GetCartPart(int32_t cartNumber);
std::string GetCartPartLocation(int32_t cartNumber);
// Location + "/VNT" + five-digit number; empty outside 1..NoCarts or without a Location.
std::string GetCartBaseName(int32_t cartNumber);
std::string GetCartAudioFileName(int32_t cartNumber, bool ignoreLink, bool quoted);
// The notes file (.RTF, else .TXT) and whether it exists: as read into memory when it was, else
// as the disk says (the operator's looks).
std::string GetCartNotesFileName(int32_t cartNumber, bool& exists);
// The same for a cart's base name, on any thread (a worker's look at the disk).
std::string NotesFileOfStem(const std::string& stem, bool& exists);
// The same as known in memory alone (a player's load on air): one not read yet is asked for and
// taken as none, never looked for on disk.
std::string CartNotesFileInMemory(int32_t cartNumber, bool& exists);
// The cart's audio file as known in memory (its .FLK link read by a worker): false while the
// link is not known yet.
bool CartAudioFileInMemory(int32_t cartNumber, std::string& audio);

// Asks for the cart's audio file to be read into memory by a worker (its link first, the audio
// read again when it changed), several carts at once and ahead of the folder's other reads (the
// cart list's looks, notes); a player then loads the cart without a look at the disk. Audio in
// memory is looked at again (gone, changed) once its last look is kLookAgainMs old, and not while
// its folder's reads are slow, unless lookNow (its break is cued or starts). Audio not in memory
// (missing, unreadable, not playable), or whose new version is not in (being written, refused,
// its read failed), is looked at again once kWatchMs have passed since its last look ended, or
// at once for lookNow: never back to back; a version refused is read again only once its file
// changed. Asked for every kWatchMs until it plays, each file in memory is
// looked at every 10 s at most.
constexpr uint32_t kLookAgainMs = 9000;
constexpr uint32_t kWatchMs = 1000;
void RequestCartAudio(int32_t cartNumber, bool lookNow = false);
// The image of the cart's audio file: Ready to play, Failed to read (missing, unreadable), or
// not read yet; reading while a read (of it or its link) runs. Audio is judged by its bytes as it
// is read, by its layout as the players read it and by its data decoded from end to end as they
// decode it: a version that cannot be played (cut or still being written in place, sizes that do
// not match its bytes, no audio, not a WAVE file, a format that cannot be played, audio that does
// not decode) is not taken: Failed with its kAudio code, or the version read before kept with
// that lookError, until a read finds one that plays. Audio whose size is "to the end of the file"
// (streamed, or written to a pipe) is taken once a look kSteadyMs or more after its read finds
// the file unchanged (FileImages::kOnceSteady): till then the version read before stays, with
// lookError kAudioStillWritten, or the image is Failed with it.
constexpr int kAudioCutShort = EBADMSG;
constexpr int kAudioUnsized = EOVERFLOW;
constexpr int kAudioEmpty = ENODATA;
constexpr int kAudioNoAudio = ENOMSG;
constexpr int kAudioNotWave = ENOEXEC;
constexpr int kAudioFormat = EPROTONOSUPPORT;
constexpr int kAudioUndecodable = EILSEQ;
constexpr int kAudioStillWritten = EBUSY;
// What keeps the bytes of a version of a cart's audio from being taken, judged as its read
// judges them: 0 when it plays, FileImages::kOnceSteady when it plays once its file stays steady,
// else its kAudio code (and in why its words when it has more to say).
int AudioFaultOf(const std::string& bytes, std::string& why);
// The code is of audio that is there but cannot be played as it is (not cut, not empty): its
// file may yet be put right.
bool AudioUnplayable(int error);
// Why audio could not be read or played, in a few words: "it ends before its audio does", or the
// cause of a failed look or read ("Input/output error").
std::string AudioTroubleText(int error);
// The same for the image's error or lookError, in the words of the check that refused it when
// it had more to say ("its audio stops decoding at 2.00 s of its 4.00 s").
std::string AudioTroubleText(const Platform::FileImages::Image& image, int error);
Platform::FileImages::Image CartAudioImage(int32_t cartNumber);

// Connects part partNumber, or every part for 0: 0 when connected, -1 when not.
int32_t ConnectAudiowallParts(int16_t partNumber, bool quiet);
// Closes and reopens a part's list file so that other programs see what was written.
bool ReopenPartListFile(int32_t partNumber);
void CloseAudiowallParts();

int32_t DeleteCart(int32_t cartNumber, bool deleteAudio, bool quiet, bool notify);

// The start-up reset: every player empty, then the cart data as ResetCartData leaves it.
void InitialiseCartData();
// State names, the blank record and the two settings that connecting puts back on; the
// players are left alone.
void ResetCartData();

// Each part's list copied into the dated "Backups" folder beside it (today's date, the parts'
// folders as set); the second form, of the folders given by part, runs on any thread.
void BackupAudiowallLists(bool force);
void BackupAudiowallLists(const std::vector<std::string>& locations, int32_t day, bool force);
// The list file's name in a part's folder.
std::string PartListFileName(int part);
// The parts' folders as set, by part number (0 unused).
std::vector<std::string> PartLocations();

// Connecting on a worker: each part's folder looked at, its list file opened (created when
// missing, unless not create) and padded for noCarts carts there, as a quiet connect does; then
// taken on the event loop.
struct PartOpened {
    int32_t status = PartNotExamined;
    std::string path;
    Platform::RecordFile file;
    int error = 0;
    bool existed = false; // its list file was there
};
struct PartsOpened {
    int32_t noCarts = 0;
    int unset = 0; // parts without a folder: none is connected
    std::array<PartOpened, kPartCount + 1> parts;
};
PartsOpened OpenPartsHere(const std::vector<std::string>& locations, int32_t noCarts,
                          const ListEntryBytes& blank, bool create = true);
// Every part of the audiowall was there and opened without an error.
bool EveryPartOpened(const PartsOpened& opened);
// The parts opened become the audiowall's (their list images asked for): 0 when a part is
// connected, -1 when none is.
int32_t TakeOpenedParts(PartsOpened& opened);

int16_t ReadCart(CartRecord& rec, int32_t cartNumber);
// With newAudio the cart chunk of the cart's audio file is brought up to date.
int32_t WriteCart(CartRecord& rec, int32_t cartNumber, bool skipPermission, bool newAudio);

// The recording into Carts::State().Recorder.RecorderCartNumber. Each answers false at once
// without a recorder or while it is closed. RecorderSave: Mode 1 keeps the recording, 2 asks
// the user, any other value discards it; true when the recording was kept.
bool RecorderSave(int32_t Mode);
bool RecorderResume();
bool RecorderPause();

// Rights and music information of a cart's tag file (stem + ".INF").
struct CartTagInfo {
    std::string ProductTitle, MusicTitle, RecordLabel, RecordNumber;
    std::string Composer, Performer, Publisher, CopyrightCode;
    float TotalDuration = 0;
    float MusicDuration = 0;
};

// False for cart 0 (info unchanged); else TotalDuration = PlayLength, then the tag file's
// values when the file exists.
bool ReadCartInfoFile(int32_t& cartNumber, CartTagInfo& info);
// Copies the cart record into the "cart" chunk of the cart's audio file (a linked file
// included), keeping the file's last-write time. True when written or there is no audio.
bool UpdateCartChunk(int32_t cartNumber);
// The chunk for a record, with timers in samples at sampleRate.
MultimediaAPI::CartChunk BuildCartChunk(int32_t cartNumber, const CartRecord& rec,
                                        const CartTagInfo* tags, int32_t sampleRate);

} // namespace Vantor_Cart_Routines
