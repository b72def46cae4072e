#include "breaks/SplitPlayerAdapter.h"

#include "breaks/SplitEngine.h"
#include "carts/Audio_Player_FN.h"
#include "carts/PlayerWindows.h"
#include "carts/Vantor_Cart_Routines.h"
#include "core/GeneralFunctions.h"
#include "core/MainSettings.h"
#include "platform/Clock.h"
#include "platform/VB.h"
#include "player_controls/FlennPlayer.h"

#include <algorithm>
#include <cerrno>

namespace CartPlayers {
namespace {

bool IsPlayer(int16_t n) {
    return n >= 1 && n <= kMaxPlayers;
}

// A player is given an advert only once its audio is in memory: the event loop never waits on
// the audiowall. One it holds already is its own.
bool AudioInMemory(int16_t player, int32_t cart) {
    if (IsPlayer(player) && Record(player).CartNumber == cart && Record(player).Status != Empty)
        return true;
    if (Vantor_Cart_Routines::CartAudioImage(cart).state == Platform::FileImages::State::Ready)
        return true;
    Vantor_Cart_Routines::RequestCartAudio(cart);
    return false;
}

} // namespace

int16_t SplitPlayerAdapter::FindPlayer(int16_t MinStatus, int16_t FirstPlayer, int16_t LastPlayer,
                                       int32_t) {
    const AudioSettings::AudioSettingsRecord& a = MainSettings::Settings().Audio;
    int32_t count = a.TotalNumberCartPlayers;
    if (count < 1) return 0;
    int32_t first = FirstPlayer > 0 ? FirstPlayer : a.FirstPlayerInOrder;
    int32_t last = LastPlayer > 0 ? LastPlayer : a.LastPlayerInOrder;
    int32_t step = first > last ? -1 : 1;
    for (int32_t n = first;; n += step) {
        if (n >= 1 && n <= count && n <= kMaxPlayers &&
            Record(static_cast<int16_t>(n)).Status >= MinStatus)
            return static_cast<int16_t>(n);
        if (n == last) return 0;
    }
}

bool SplitPlayerAdapter::Unopened(int16_t PlayerNumber, int32_t CartNumber) {
    const auto at = unopened_.find(CartNumber);
    if (at == unopened_.end()) return false;
    if (IsPlayer(PlayerNumber) && Record(PlayerNumber).CartNumber == CartNumber &&
        Record(PlayerNumber).Status != Empty)
        return false;
    if (Vantor_Cart_Routines::CartAudioImage(CartNumber).bytes == at->second.first &&
        Platform::Clock::TickCount() - at->second.second < Vantor_Cart_Routines::kWatchMs)
        return true;
    unopened_.erase(at);
    return false;
}

void SplitPlayerAdapter::NoteUnopened(int16_t PlayerNumber, int32_t CartNumber) {
    if (IsPlayer(PlayerNumber) && Record(PlayerNumber).CartNumber == CartNumber &&
        Record(PlayerNumber).Status != Empty)
        return;
    const Platform::FileImages::Image image = Vantor_Cart_Routines::CartAudioImage(CartNumber);
    if (image.state == Platform::FileImages::State::Ready && image.bytes)
        unopened_[CartNumber] = {image.bytes, Platform::Clock::TickCount()};
}

bool SplitPlayerAdapter::CuePlayer(int16_t PlayerNumber, int32_t CartNumber, int16_t& Volume) {
    if (!AudioInMemory(PlayerNumber, CartNumber) || Unopened(PlayerNumber, CartNumber))
        return false;
    if (Audio_Player_FN::CuePlayer(PlayerNumber, CartNumber, Volume)) return true;
    // Looked at again at its pace, as the split asks for it: never tried back to back.
    NoteUnopened(PlayerNumber, CartNumber);
    return false;
}

int16_t SplitPlayerAdapter::FindPlayerWithCart(int32_t CartNumber, int32_t) {
    int32_t count = std::min<int32_t>(TotalNumberCartPlayers(), kMaxPlayers);
    for (int16_t n = 1; n <= count; ++n) {
        const CartPlayerRecord& rec = Record(n);
        if (rec.CartNumber == CartNumber && rec.Status >= Paused && rec.Status <= Selected)
            return n;
    }
    return 0;
}

bool SplitPlayerAdapter::PlayPlayer(int16_t PlayerNumber, int32_t CartNumber, int16_t& Volume) {
    if (!AudioInMemory(PlayerNumber, CartNumber) || Unopened(PlayerNumber, CartNumber))
        return false;
    if (Audio_Player_FN::PlayPlayer(PlayerNumber, CartNumber, Volume)) return true;
    NoteUnopened(PlayerNumber, CartNumber);
    return false;
}

void SplitPlayerAdapter::PlayAtSegue(int16_t CuedPlayer, int16_t PlayingPlayer) {
    Audio_Player_FN::PlayAtExtro(CuedPlayer, PlayingPlayer);
}

SplitPlayerInfo SplitPlayerAdapter::PlayerInfo(int16_t PlayerNumber) {
    SplitPlayerInfo info;
    if (!IsPlayer(PlayerNumber)) return info;
    const CartPlayerRecord& rec = Record(PlayerNumber);
    info.Status = rec.Status;
    info.CartNumber = rec.CartNumber;
    info.SecondsPlayed = rec.SecondsPlayed;
    info.SecondsRemain = rec.SecondsRemain;
    info.SecondsToExtro = rec.SecondsToExtro;
    info.Extro = rec.Cart.Extro;
    info.LastSecondsPlayed = rec.LastSecondsPlayed;
    info.Ended = rec.LastShortEnd;
    info.AudioFile = rec.AudioFileName;
    info.Fading = rec.Fading;
    info.LogInhibited = rec.LogInhibited;
    info.PlayStarted = rec.PlayStarted;
    info.PlaySource = rec.PlaySource;
    return info;
}

void SplitPlayerAdapter::SetPlaySource(int16_t PlayerNumber, const std::string& PlaySource) {
    if (IsPlayer(PlayerNumber)) Record(PlayerNumber).PlaySource = PlaySource;
}

std::string SplitPlayerAdapter::GetCartDescription(int32_t CartNumber) {
    Vantor_Cart_Routines::CartRecord rec;
    Vantor_Cart_Routines::ReadCart(rec, CartNumber);
    std::string text;
    return Vantor_Cart_Routines::GetCartDescription(rec, true, text);
}

// Asked for in memory; missing once its read has failed (gone, unreadable), not while read.
bool SplitPlayerAdapter::CartAudioMissing(int32_t CartNumber) {
    Vantor_Cart_Routines::RequestCartAudio(CartNumber);
    return CartAudioKnownMissing(CartNumber);
}

bool SplitPlayerAdapter::CartAudioKnownMissing(int32_t CartNumber) {
    using Platform::FileImages::State;
    const Platform::FileImages::Image image = Vantor_Cart_Routines::CartAudioImage(CartNumber);
    // A file that is there but cannot be played as it is will not play either, until a version
    // that plays is read; one still being written may.
    return (image.state == State::Failed &&
            image.error != Vantor_Cart_Routines::kAudioStillWritten) ||
           (image.state == State::Ready && image.bytes && image.bytes->empty());
}

bool SplitPlayerAdapter::CartAudioBeingRead(int32_t CartNumber) {
    return Vantor_Cart_Routines::CartAudioImage(CartNumber).reading;
}

SplitAudioFile SplitPlayerAdapter::CartAudioFile(int32_t CartNumber) {
    using Platform::FileImages::State;
    SplitAudioFile file;
    Vantor_Cart_Routines::CartAudioFileInMemory(CartNumber, file.file);
    const Platform::FileImages::Image image = Vantor_Cart_Routines::CartAudioImage(CartNumber);
    const bool ready = image.state == State::Ready && image.bytes;
    file.inMemory = ready && !image.bytes->empty();
    if (image.state == State::Failed) file.error = image.error;
    if (ready)
        file.error = image.bytes->empty() ? Vantor_Cart_Routines::kAudioEmpty : image.lookError;
    // A version still being written is no trouble yet.
    file.writing = file.error == Vantor_Cart_Routines::kAudioStillWritten;
    if (file.writing) file.error = 0;
    if (file.error != 0) file.cause = Vantor_Cart_Routines::AudioTroubleText(image, file.error);
    file.unplayable = Vantor_Cart_Routines::AudioUnplayable(file.error);
    file.changed = file.inMemory && image.changed;
    if (file.error != 0) file.folderError = image.folderError;
    return file;
}

bool SplitPlayerAdapter::CartAudioReady(int32_t CartNumber) {
    return AudioInMemory(0, CartNumber);
}

void SplitPlayerAdapter::ReadAheadCartAudio(const std::vector<int32_t>& Carts, bool Again) {
    using Platform::FileImages::State;
    std::vector<std::string> kept;
    for (int32_t cart : Carts) {
        if (Again || Vantor_Cart_Routines::CartAudioImage(cart).state == State::None)
            Vantor_Cart_Routines::RequestCartAudio(cart, Again);
        std::string audio;
        if (Vantor_Cart_Routines::CartAudioFileInMemory(cart, audio) && !audio.empty())
            kept.push_back(audio);
    }
    Platform::FileImages::Keep("split", kept);
    // Until they play, each is asked for again and looked at when its last look is old.
    watched_ = Carts;
    if (watch_.isActive()) return;
    watch_.setInterval(static_cast<int>(Vantor_Cart_Routines::kWatchMs));
    QObject::connect(&watch_, &QTimer::timeout, [this] { WatchTick(); });
    watch_.start();
}

void SplitPlayerAdapter::WatchTick() {
    for (int32_t cart : watched_)
        Vantor_Cart_Routines::RequestCartAudio(cart);
}

Platform::FileImages::Bytes SplitPlayerAdapter::PlayerAudio(int16_t PlayerNumber) {
    if (!IsPlayer(PlayerNumber) || Record(PlayerNumber).Status == Empty ||
        !Record(PlayerNumber).Player)
        return nullptr;
    return Record(PlayerNumber).Player->AudioImage();
}

AudioVersion SplitPlayerAdapter::AudioVersionOf(int32_t CartNumber,
                                                const Platform::FileImages::Bytes& held) {
    using Platform::FileImages::State;
    const Platform::FileImages::Image image = Vantor_Cart_Routines::CartAudioImage(CartNumber);
    if (!held || image.state == State::None) return AudioVersion::Current;
    if (image.state == State::Ready && image.bytes != held) return AudioVersion::Newer;
    return image.state == State::Ready && !image.changed ? AudioVersion::Current
                                                         : AudioVersion::Changed;
}

AudioVersion SplitPlayerAdapter::PlayerAudioVersion(int16_t PlayerNumber) {
    return AudioVersionOf(PlayerCartNumber(PlayerNumber), PlayerAudio(PlayerNumber));
}

void SplitPlayerAdapter::LookAtCartAudio(int32_t CartNumber) {
    Vantor_Cart_Routines::RequestCartAudio(CartNumber, true);
}

int16_t SplitPlayerAdapter::TotalNumberCartPlayers() {
    return static_cast<int16_t>(
        std::max<int32_t>(MainSettings::Settings().Audio.TotalNumberCartPlayers, 0));
}

bool SplitPlayerAdapter::EjectPlayer(int16_t PlayerNumber) {
    return Audio_Player_FN::EjectPlayer(PlayerNumber);
}

int32_t SplitPlayerAdapter::PlayerCartNumber(int16_t PlayerNumber) {
    return IsPlayer(PlayerNumber) ? Record(PlayerNumber).CartNumber : 0;
}

void SplitPlayerAdapter::ShowPlayerControls(int16_t PlayerNumber, bool Show) {
    Audio_Player_FN::ShowPlayerControls(PlayerNumber, Show);
}

void SplitPlayerAdapter::SetPlayerDescription(int16_t PlayerNumber, const std::string& Title) {
    if (!IsPlayer(PlayerNumber)) return;
    Record(PlayerNumber).Cart.Description3 =
        VB::FixedLength(Title, static_cast<int>(Vantor_Cart_Routines::kDescriptionLength));
    if (OnDescriptionChanged) OnDescriptionChanged(PlayerNumber);
}

void SplitNoticeListener::PlayerStatusNotice(int32_t& NoticeCode, int16_t& PlayerNumber,
                                             int32_t& Data) {
    engine_.PlayerStatusNotice(NoticeCode, PlayerNumber, Data);
}

} // namespace CartPlayers
