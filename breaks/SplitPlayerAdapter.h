#pragma once
// The split engine's door to the real cart players, and the listener that brings it their
// notices.
#include "breaks/SplitLinks.h"
#include "carts/PlayerTable.h"
#include "platform/FileImages.h"

#include <QTimer>
#include <functional>
#include <map>
#include <vector>

class SplitEngine;

namespace CartPlayers {

class SplitPlayerAdapter : public SplitPlayers {
public:
    // First and last player below 1 stand for the configured choice order.
    int16_t FindPlayer(int16_t MinStatus, int16_t FirstPlayer, int16_t LastPlayer,
                       int32_t OwnerTag) override;
    int16_t FindPlayerWithCart(int32_t CartNumber, int32_t ItemTag) override;
    bool CuePlayer(int16_t PlayerNumber, int32_t CartNumber, int16_t& Volume) override;
    bool PlayPlayer(int16_t PlayerNumber, int32_t CartNumber, int16_t& Volume) override;
    bool EjectPlayer(int16_t PlayerNumber) override;
    int32_t PlayerCartNumber(int16_t PlayerNumber) override;
    SplitPlayerInfo PlayerInfo(int16_t PlayerNumber) override;
    void SetPlaySource(int16_t PlayerNumber, const std::string& PlaySource) override;
    std::string GetCartDescription(int32_t CartNumber) override;
    bool CartAudioMissing(int32_t CartNumber) override;
    bool CartAudioReady(int32_t CartNumber) override;
    bool CartAudioKnownMissing(int32_t CartNumber) override;
    bool CartAudioBeingRead(int32_t CartNumber) override;
    SplitAudioFile CartAudioFile(int32_t CartNumber) override;
    void ReadAheadCartAudio(const std::vector<int32_t>& Carts, bool Again) override;
    AudioVersion PlayerAudioVersion(int16_t PlayerNumber) override;
    Platform::FileImages::Bytes PlayerAudio(int16_t PlayerNumber) override;
    AudioVersion AudioVersionOf(int32_t CartNumber,
                                const Platform::FileImages::Bytes& held) override;
    void LookAtCartAudio(int32_t CartNumber) override;
    int16_t TotalNumberCartPlayers() override;
    void PlayAtSegue(int16_t CuedPlayer, int16_t PlayingPlayer) override;
    // Told to the player windows, whichever door of the split asks.
    void ShowPlayerControls(int16_t PlayerNumber, bool Show) override;
    // The third description line of the player's cart copy; then the windows are told.
    void SetPlayerDescription(int16_t PlayerNumber, const std::string& Title) override;

    std::function<void(int16_t)> OnDescriptionChanged;
    // The watch's tick (every kWatchMs): the carts read ahead are asked for again.
    void WatchTick();

private:
    // The version of the cart's audio in memory is one a player could not open (the player
    // said why) less than kWatchMs ago: it is not tried again back to back.
    bool Unopened(int16_t PlayerNumber, int32_t CartNumber);
    // A load or cue that failed: the version in memory is noted as not opened when the player
    // did not hold the cart.
    void NoteUnopened(int16_t PlayerNumber, int32_t CartNumber);
    // By cart: the version that did not open, and when (TickCount).
    std::map<int32_t, std::pair<Platform::FileImages::Bytes, uint32_t>> unopened_;
    std::vector<int32_t> watched_; // the carts read ahead, asked for every kWatchMs
    QTimer watch_;
};

// Hands the general notices (register it with flags 1) to the split engine.
class SplitNoticeListener : public PlayerNoticeListener {
public:
    explicit SplitNoticeListener(SplitEngine& engine) : engine_(engine) {}
    void PlayerStatusNotice(int32_t& NoticeCode, int16_t& PlayerNumber, int32_t& Data) override;

private:
    SplitEngine& engine_;
};

} // namespace CartPlayers
