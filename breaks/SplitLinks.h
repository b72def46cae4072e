#pragma once
// The doors the split engine reaches the rest of the system through: the words it sends to
// the other machines, the playout system and the ZOZ link, the cart players it plays adverts
// on, and the cart-group queue it gives way to.
#include "carts/PlayerTable.h"
#include "core/GeneralFunctions.h"
#include "platform/FileImages.h"

#include <cstdint>
#include <string>
#include <vector>

class SplitSender {
public:
    virtual ~SplitSender() = default;
    // To the master and slave machines ("AD_CUE 36000", "AD_PLAY", "AD_DUMP", "KILL", ...).
    virtual void SendMessageToNetwork(const std::string& text) = 0;
    // To the slave machines alone: what the split's clock or its log intake did is no order
    // to its master.
    virtual void SendMessageToSlaves(const std::string& text) = 0;
    // To the main playout system ("AD_BREAK_NEAREND 9.5", "AD_BREAK_COMPLETED").
    virtual void SendMessageToVantor(const std::string& text) = 0;
    // The item now playing, for the ZOZ link (item type 4: an advert).
    virtual void SetNowZOZInformation(int32_t CartNumber, int16_t ItemType,
                                      const std::string& Title) = 0;
};

// What the break reads of a player's record.
struct SplitPlayerInfo {
    int32_t Status = CartPlayers::Empty; // a CartPlayers::PlayerStatus
    int32_t CartNumber = 0;
    float SecondsPlayed = 0.0f;
    float SecondsRemain = 0.0f;
    float SecondsToExtro = 0.0f;
    float Extro = 0.0f; // the Extro time of the held cart
    // The seconds played remembered by the last eject: closing the audio has zeroed
    // SecondsPlayed before the eject's notices go out.
    float LastSecondsPlayed = 0.0f;
    // Why the last ejected cart's audio ended before its data, and the file it was read from.
    CartPlayers::ShortEnd Ended = CartPlayers::ShortEnd::None;
    std::string AudioFile;
    bool Fading = false;
    bool LogInhibited = false;
    GeneralFunctions::TimeStamp PlayStarted;
    std::string PlaySource; // reference written with the item's reconciliation line

    // At or past the segue point: the extro itself counts, as the player's extro event fires
    // there, so that a position landing on it segues at once rather than a tick on.
    bool ReachedExtro() const { return SecondsPlayed >= Extro; }
};

// What is known now of a cart's audio file.
struct SplitAudioFile {
    std::string file;      // the file its audio is read from
    bool inMemory = false; // read whole: a player loads it from memory
    int error = 0; // the errno of the last look or read that failed (ENOENT: missing); 0 once one
                   // worked or while none has ended
    std::string cause;       // why, in a few words, when error is not 0
    bool unplayable = false; // error is of a file that is there but cannot be played as it is
    bool writing = false;    // read whole, its size is "to the end" and it has not stayed the same
    bool changed = false;    // in memory, but the file changed since; its new version is not in
    int folderError = 0;     // error is its folder's: the errno of the look at the folder
};

// The audio a player holds against its cart's file now.
enum class AudioVersion {
    Current, // as its file is, as far as is known
    Newer,   // a newer version of the file is in memory, ready to play
    Changed, // the file changed since; its new version is not in memory (being read, or failed)
};

class SplitPlayers {
public:
    virtual ~SplitPlayers() = default;
    // First player in the configured order whose status >= MinStatus (Empty: the first empty).
    virtual int16_t FindPlayer(int16_t MinStatus, int16_t FirstPlayer, int16_t LastPlayer,
                               int32_t OwnerTag) = 0;
    // A player holding the cart paused, cued or selected; 0 when none.
    virtual int16_t FindPlayerWithCart(int32_t CartNumber, int32_t ItemTag) = 0;
    virtual bool CuePlayer(int16_t PlayerNumber, int32_t CartNumber, int16_t& Volume) = 0;
    virtual bool PlayPlayer(int16_t PlayerNumber, int32_t CartNumber, int16_t& Volume) = 0;
    virtual bool EjectPlayer(int16_t PlayerNumber) = 0;
    virtual int32_t PlayerCartNumber(int16_t PlayerNumber) = 0; // the loaded cart
    virtual SplitPlayerInfo PlayerInfo(int16_t PlayerNumber) = 0;
    virtual void SetPlaySource(int16_t PlayerNumber, const std::string& PlaySource) = 0;
    // The cart's three description lines trimmed and joined with a blank.
    virtual std::string GetCartDescription(int32_t CartNumber) = 0;
    // The cart's audio file is not there to be played.
    virtual bool CartAudioMissing(int32_t CartNumber) = 0;
    // The cart's audio is at hand for a player (read into memory); asked for when not.
    virtual bool CartAudioReady(int32_t) { return true; }
    // As CartAudioMissing, from what is known now, without asking for anything.
    virtual bool CartAudioKnownMissing(int32_t CartNumber) { return CartAudioMissing(CartNumber); }
    // A look at the cart's audio file runs: whether it is missing may change.
    virtual bool CartAudioBeingRead(int32_t) { return false; }
    // What is known now of the cart's audio file, without asking for anything.
    virtual SplitAudioFile CartAudioFile(int32_t) {
        SplitAudioFile file;
        file.inMemory = true;
        return file;
    }
    // The carts' audio is to be in memory and kept there, in place of any kept before, and is
    // looked at every 10 s at most: asked for where never asked (again: each file looked at now,
    // a changed one read again).
    virtual void ReadAheadCartAudio(const std::vector<int32_t>&, bool) {}
    // The player's audio against its cart's file.
    virtual AudioVersion PlayerAudioVersion(int16_t) { return AudioVersion::Current; }
    // The audio the player holds, as read into memory; none when it holds nothing so.
    virtual Platform::FileImages::Bytes PlayerAudio(int16_t) { return nullptr; }
    // Audio held from the cart's file against that file now.
    virtual AudioVersion AudioVersionOf(int32_t, const Platform::FileImages::Bytes&) {
        return AudioVersion::Current;
    }
    // The cart's file is looked at now, at once (an advert of it goes on air).
    virtual void LookAtCartAudio(int32_t) {}
    // The number of cart players in use.
    virtual int16_t TotalNumberCartPlayers() = 0;
    // The cued player's audio starts at the playing one's segue point without waiting for the
    // play command, which still follows.
    virtual void PlayAtSegue(int16_t, int16_t) {}
    virtual void ShowPlayerControls(int16_t PlayerNumber, bool Show) = 0;
    virtual void SetPlayerDescription(int16_t PlayerNumber, const std::string& Title) = 0;
};

// The cart-group queue, as the break sees it.
class SplitCartQueue {
public:
    virtual ~SplitCartQueue() = default;
    virtual int16_t QueueCount() = 0;
    // The group of the first queued item keeps the source muted.
    virtual bool FirstGroupMuted() = 0;
    // Empties the queue (count, playing and cued player 0) and its list.
    virtual void ClearQueue() = 0;
    // The queue's tick, run at once on player notices.
    virtual void RunQueueTick() = 0;
};
