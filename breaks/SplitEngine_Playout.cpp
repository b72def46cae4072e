#include "breaks/BreakAdverts.h"
#include "breaks/BreaksDone.h"
#include "breaks/LogSupport.h"
#include "breaks/SplitEngine.h"
#include "breaks/ZEL_Specific.h"
#include "carts/HardwareLines.h"
#include "core/MainSettings.h"
#include "core/SettingsReader.h"
#include "platform/VB.h"

#include <chrono>
#include <cmath>

namespace {

const char* YesNo(bool value) {
    return value ? "Yes" : "No";
}

// Seconds from the settings file in milliseconds, held within range before converting.
int IntervalMs(float seconds) {
    return MainSettings::ToLong(static_cast<double>(seconds) * 1000.0);
}

// Milliseconds on the clock service (whole days included, so midnight does not wrap).
double ClockMilliseconds() {
    const Platform::Clock::Moment now = Platform::Clock::Now();
    return (now.day * 86400.0 + now.seconds) * 1000.0;
}

} // namespace

SplitEngine::TickHold::TickHold(SplitEngine& engine) : engine_(engine) {
    ++engine_.tickHeld_;
    engine_.tmradBreak_.stop();
}

SplitEngine::TickHold::~TickHold() {
    if (--engine_.tickHeld_ == 0 && engine_.tickWanted_) engine_.tmradBreak_.start();
}

void SplitEngine::SetBreakTickEnabled(bool enabled) {
    tickWanted_ = enabled;
    if (!enabled)
        tmradBreak_.stop();
    else if (tickHeld_ == 0 && !tmradBreak_.isActive())
        tmradBreak_.start();
}

void SplitEngine::OnBreakTimer() {
    if (!BreakTickEnabled()) return;
    TickHold hold(*this);
    BreakTick();
}

void SplitEngine::SendVantor(const std::string& text) {
    if (sender_) sender_->SendMessageToVantor(text);
}

int16_t SplitEngine::PlayerCount() {
    return players_ ? players_->TotalNumberCartPlayers() : 0;
}

void SplitEngine::SetSourceLine(int32_t mode) {
    const MainSettings::GeneralSettings& general = MainSettings::Settings().General;
    if (general.SourceLine < 1 || general.AdvertSourceMute == 0) return;
    int16_t line = general.SourceLine;
    HardwareAPI::SetHardwareLine(line, mode);
}

void SplitEngine::PlayBreak(bool NotifyNetwork) {
    Trace(std::string("PlayBreak:NotifyNetwork:") + YesNo(NotifyNetwork));
    // The clock's play a cart group holds: its slaves hear the break start, not the asking.
    if (NotifyNetwork && !(clockWords_ && HoldPlayForSlaves())) Send("AD_PLAY");
    waitTraced_.clear();
    if (RefuseLaterDaysBreak()) return;
    StartCuedBreak();
}

bool SplitEngine::OfALaterDay(int32_t LogDate, float Time) {
    return Time >= 0 && LogDate > Platform::Clock::Today() &&
           SecondsLate(LogDate, Time) < -kLaterDayLead;
}

bool SplitEngine::CuedOfALaterDay() const {
    const ZEL_Common::SplitRecord& split = *Breaks::Split(kSplit);
    return OfALaterDay(split.CuedBreakDate, split.CuedBreakTime);
}

void SplitEngine::SayCoded(const std::string& line) {
    ZEL_Specific::WriteErrorLog(kSplit, line);
    GeneralFunctions::TellProblem(line.substr(line.find(']') + 2));
}

bool SplitEngine::RefuseLaterDaysBreak() {
    const ZEL_Common::SplitRecord& split = Split();
    if (!CuedOfALaterDay()) return false;
    const std::pair<int32_t, int32_t> cued{split.CuedBreakDate,
                                           static_cast<int32_t>(std::lround(split.CuedBreakTime))};
    if (std::exchange(laterDaySaid_, cued) != cued) {
        const std::string line = "[Code:ADT9] Did not play the " +
                                 BreakName(split.CuedBreakDate, split.CuedBreakTime) +
                                 " at a word to play more than an hour before its time: a break "
                                 "airs on its own day";
        SayCoded(line);
    }
    SendVantor("AD_BREAK_COMPLETED");
    return true;
}

bool SplitEngine::HoldPlayForSlaves() {
    if (!CartGroupHolds()) return false;
    slavesHearStart_ = true;
    return true;
}

bool SplitEngine::CartGroupHolds() {
    return cartQueue_ && cartQueue_->QueueCount() > 0 &&
           MainSettings::Settings().General.AllowBreaksDuringCarts == 0;
}

void SplitEngine::TraceWait(const std::string& text) {
    if (text == waitTraced_) return;
    waitTraced_ = text;
    Trace(text);
}

void SplitEngine::StopPlayout() {
    stopping_ = true;
    SetBreakTickEnabled(false);
}

void SplitEngine::StartCuedBreak() {
    if (!LogOpen()) CueNextBreak(false, false);
    if (!LogOpen()) return;
    if (CartGroupHolds()) {
        TraceWait("PlayBreak:CartGroup running so ignoring");
        // Asked to play, it starts as the cart group ends: the scheduler tries it again.
        const ZEL_Common::SplitRecord& split = Split();
        playAsked_ = {split.CuedBreakDate, split.CuedBreakPos};
        cartsHeld_ = {split.CuedBreakDate, static_cast<int32_t>(std::lround(split.CuedBreakTime))};
        return;
    }
    AdBreak& b = Break();
    if (b.AdvertCount < 1) {
        TraceWait("PlayBreak:No Adverts in current break so calling CueNextBreak");
        CueNextBreak(false, false);
        return;
    }
    if (Breaks::State().BreakRunning) {
        TraceWait("PlayBreak:Ad Break Running so ignoring");
        return;
    }
    if (!players_) return;
    // The first advert that plays starts the break; one that cannot be played is passed over.
    // Adverts passed over at an earlier try are not tried again.
    int16_t start = 1;
    while (passedOver_.count(start))
        ++start;
    int16_t player = 0;
    for (; start <= b.AdvertCount; ++start) {
        BreakAdverts::TimeAgainIfUnread(b.Advert(start));
        const AdvertEntry& advert = b.Advert(start);
        if (!advert.Playable()) {
            PassOverAdvert(start);
            continue;
        }
        player = players_->FindPlayerWithCart(advert.CartNumber, 0);
        if (player <= 0) player = players_->FindPlayer(CartPlayers::Empty, -1, -1, 0);
        if (player <= 0) {
            TraceWait("PlayBreak:No free player so waiting");
            return;
        }
        SetSourceLine(HardwareAPI::OutputOff);
        int16_t volume = MainSettings::Settings().Audio.AdvertVolume;
        if (players_->PlayPlayer(player, advert.CartNumber, volume)) break;
        // Nothing plays: the source must not stay muted.
        SetSourceLine(HardwareAPI::OutputOn);
        PassOverAdvert(start);
    }
    if (start > b.AdvertCount) {
        EndBreakWithoutAdverts();
        return;
    }
    MarkCuedBreakDone("played");
    firstCueWanted_ = false;
    const AdvertEntry first = b.Advert(start);
    PutOnAir(player, first);
    players_->ShowPlayerControls(player, false);
    if (sender_) sender_->SetNowZOZInformation(first.CartNumber, 4, first.Title);
    players_->SetPlaySource(player, first.Reference);
    players_->SetPlayerDescription(player, first.Title);
    b.PlayingPlayer = player;
    b.CurrentAdvert = start;
    cueFailed_ = false;
    cuedInPlace_ = false;
    Breaks::State().BreakRunning = true;
    breakStartedAt_ = Platform::Clock::NowInstant();
    // Played: a later command for the same break is a new one.
    playAsked_ = {0, 0};
    waitTraced_.clear();
    // Each advert's file is looked at again as the break starts.
    players_->ReadAheadCartAudio(readAhead_, true);
    SetBreakTickEnabled(true);
    emit logDisplayChanged();
}

bool SplitEngine::AdvertFinished(const SplitPlayerInfo& info, int16_t advert) const {
    const AdBreak& b = Break();
    if (info.Status == CartPlayers::Empty || info.CartNumber != b.Advert(advert).CartNumber)
        return true;
    if (info.SecondsPlayed <= 0) return false;
    bool last = advert >= b.AdvertCount;
    return info.ReachedExtro() || (!last && info.Fading);
}

bool SplitEngine::NextAdvertNeedsCue(const SplitPlayerInfo& info, int16_t advert) const {
    if (info.Status == CartPlayers::Empty || info.CartNumber != Break().Advert(advert).CartNumber)
        return true;
    return info.SecondsPlayed > 0 && (info.SecondsToExtro < kSegueWarning || info.Fading);
}

void SplitEngine::BreakTick() {
    AdBreak& b = Break();
    if (!Breaks::State().BreakRunning || b.PlayingPlayer <= 0 || !players_) return;
    UpdateBreakTimeInformation();
    // Each pass over an advert that cannot be cued goes on with the one after it at once.
    while (BreakStep()) {
    }
}

bool SplitEngine::BreakStep() {
    AdBreak& b = Break();
    SplitPlayerInfo info = players_->PlayerInfo(b.PlayingPlayer);
    if (b.CurrentAdvert >= b.AdvertCount) {
        if (!AdvertFinished(info, b.CurrentAdvert)) return false;
        SetBreakTickEnabled(false);
        CompleteBreak();
        return false;
    }
    const int16_t volume0 = MainSettings::Settings().Audio.AdvertVolume;
    const int16_t next = static_cast<int16_t>(b.CurrentAdvert + 1);
    BreakAdverts::TimeAgainIfUnread(b.Advert(next));
    if (!b.Advert(next).Playable()) {
        // Never cued: passed over at its turn.
        cueFailed_ = true;
    } else if (b.CuedPlayer == 0 && NextAdvertNeedsCue(info, b.CurrentAdvert)) {
        b.CuedPlayer = players_->FindPlayer(CartPlayers::Empty, -1, -1, 0);
        if (b.CuedPlayer > 0 && cueFailed_ && CueTooLate(info)) {
            // Its audio came too late to be cued ahead: it is passed over at its segue point
            // rather than started late, and the advert after it is cued in its place.
            const int16_t after = static_cast<int16_t>(next + 1);
            cuedInPlace_ = after <= b.AdvertCount && b.Advert(after).Playable() &&
                           CueAdvertOn(b.CuedPlayer, after);
            if (!cuedInPlace_) b.CuedPlayer = 0;
        } else if (b.CuedPlayer > 0) {
            const bool failedBefore = cueFailed_;
            cueFailed_ = !CueAdvertOn(b.CuedPlayer, next);
            if (cueFailed_) {
                // Tried again while it counts in the break's time, unless its file is gone.
                AdvertAudioMissing(next);
                b.CuedPlayer = 0;
                if (!failedBefore)
                    Trace("BreakTick:Cue of cart " + std::to_string(b.Advert(next).CartNumber) +
                          " failed, tried again while the advert before it plays");
            }
        }
        // A cue may have run notices that moved the playing player on.
        info = players_->PlayerInfo(b.PlayingPlayer);
    }
    if (b.CuedPlayer < 1) {
        // The next advert could not be cued while this one ran: once it has ended, the break
        // goes on without it.
        if (!cueFailed_ || !AdvertFinished(info, b.CurrentAdvert)) return false;
        return GoOnPast(next);
    }
    if (!AdvertFinished(info, b.CurrentAdvert)) return false;
    if (cuedInPlace_) {
        // The advert given up goes at its segue point; the one cued in its place follows.
        cuedInPlace_ = false;
        return GoOnPast(next);
    }
    const AdvertEntry advert = b.Advert(next);
    int16_t volume = volume0;
    if (!players_->PlayPlayer(b.CuedPlayer, advert.CartNumber, volume)) return false;
    PutOnAir(b.CuedPlayer, advert);
    players_->ShowPlayerControls(b.CuedPlayer, false);
    if (sender_) sender_->SetNowZOZInformation(advert.CartNumber, 4, advert.Title);
    b.PlayingPlayer = b.CuedPlayer;
    b.CuedPlayer = 0;
    b.CurrentAdvert = next;
    players_->SetPlaySource(b.PlayingPlayer, advert.Reference);
    players_->SetPlayerDescription(b.PlayingPlayer, advert.Title);
    UpdateBreakListing(b.CurrentAdvert);
    return false;
}

// The advert is passed over at its turn and the break goes on with the one after it.
bool SplitEngine::GoOnPast(int16_t advert) {
    PassOverAdvert(advert);
    Break().CurrentAdvert = advert;
    cueFailed_ = false;
    UpdateBreakListing(advert);
    return true;
}

bool SplitEngine::CueAdvertOn(int16_t player, int16_t advert) {
    AdvertEntry& entry = Break().Advert(advert);
    int16_t volume = MainSettings::Settings().Audio.AdvertVolume;
    if (!players_->CuePlayer(player, entry.CartNumber, volume)) return false;
    entry.AudioMissing = false;
    players_->PlayAtSegue(player, Break().PlayingPlayer);
    players_->ShowPlayerControls(player, false);
    players_->SetPlayerDescription(player, entry.Title);
    return true;
}

bool SplitEngine::CueTooLate(const SplitPlayerInfo& info) const {
    const AdBreak& b = Break();
    // After an advert passed over, or with nothing on air, the next one's segue point is now.
    if (passedOver_.count(b.CurrentAdvert) || info.Status == CartPlayers::Empty ||
        info.CartNumber != b.Advert(b.CurrentAdvert).CartNumber)
        return false;
    return info.SecondsPlayed > 0 && info.SecondsToExtro < kCueLead;
}

void SplitEngine::CompleteBreak() {
    // A break whose last adverts were passed over may end before the word went out: nothing is
    // left to play.
    SendNearEndOnce(0.0f);
    EndBreakAndCueNext(false, false, false);
    StartEndOfBreakSignal();
    SendVantor("AD_BREAK_COMPLETED");
    CatchUpWithMaster();
}

void SplitEngine::EndBreakWithoutAdverts() {
    Trace("PlayBreak:No advert of the break could be played so ending it");
    MarkCuedBreakDone("passed over");
    waitTraced_.clear();
    playAsked_ = {0, 0};
    CompleteBreak();
}

std::string SplitEngine::PassOverLine(const AdvertEntry& advert, int32_t BreakDate, float BreakTime,
                                      const std::string& because) {
    return PassOverLine(BreakAdverts::Name(advert), BreakDate, BreakTime,
                        because.empty() ? BreakAdverts::WhyText(advert) : because);
}

std::string SplitEngine::PassOverLine(const std::string& name, int32_t BreakDate, float BreakTime,
                                      const std::string& because) {
    return "[Code:ADC1] " + name + " passed over in the " + BreakName(BreakDate, BreakTime) +
           " because " + because;
}

void SplitEngine::PassOverAdvert(int16_t advert) {
    const ZEL_Common::SplitRecord& split = Split();
    passedOver_.insert(advert);
    const AdvertEntry& entry = Break().Advert(advert);
    const std::string line = PassOverLine(entry, split.CuedBreakDate, split.CuedBreakTime,
                                          entry.Playable() ? AudioWhy(entry) : "");
    ZEL_Specific::WriteErrorLog(kSplit, line);
    BreaksDone::MarkAdvert(kSplit, split.CuedBreakDate, split.CuedBreakTime, entry.CartNumber,
                           entry.Reference, "passed over");
    // Said where the operator looks too, whatever the trace level.
    GeneralFunctions::TellProblem(line);
}

void SplitEngine::PutOnAir(int16_t player, const AdvertEntry& advert) {
    TellOlderAudio(player, advert);
    const ZEL_Common::SplitRecord& split = Split();
    onAir_[player] = {
        split.CuedBreakDate, split.CuedBreakTime, advert.CartNumber,  advert.Title,
        advert.Reference,    advert.Length,       advert.SegueLength, Platform::Clock::NowSerial()};
    // A kill from now on leaves it told as cut short, not as never played.
    BreaksDone::MarkAdvert(kSplit, split.CuedBreakDate, split.CuedBreakTime, advert.CartNumber,
                           advert.Reference, "on air");
}

std::string SplitEngine::CutShortBecause(int16_t player, const SplitPlayerInfo& info) const {
    using CartPlayers::ShortEnd;
    switch (info.Ended) {
    case ShortEnd::ReadFailed:
        return "its audio could not be read";
    case ShortEnd::FileCut:
        return "its audio file " + info.AudioFile + " ends before its audio does";
    case ShortEnd::Undecodable:
        return "its audio file " + info.AudioFile +
               (info.LastSecondsPlayed > 0 ? " stops decoding" : " does not decode");
    case ShortEnd::None:
        break;
    }
    const auto at = onAir_.find(player);
    return stopping_ && at != onAir_.end() && info.LastSecondsPlayed < at->second.segue
               ? kStoppedDuringBreak
               : "";
}

void SplitEngine::NoteEject(int16_t player, const SplitPlayerInfo& info) {
    const auto at = onAir_.find(player);
    if (at == onAir_.end()) return;
    const std::string because = CutShortBecause(player, info);
    const OnAirAdvert advert = at->second;
    onAir_.erase(at);
    const std::string name = BreakAdverts::Name(advert.cart, advert.title, advert.reference);
    if (info.LastSecondsPlayed <= 0 && info.Ended != CartPlayers::ShortEnd::None) {
        // Its file gave nothing to air: passed over, with its line.
        const std::string line = PassOverLine(name, advert.date, advert.time, because);
        ZEL_Specific::WriteErrorLog(kSplit, line);
        GeneralFunctions::TellProblem(line);
        BreaksDone::MarkAdvert(kSplit, advert.date, advert.time, advert.cart, advert.reference,
                               "passed over");
        return;
    }
    if (!because.empty()) {
        const std::string line =
            CutShortLine(advert.date, static_cast<int32_t>(std::lround(advert.time)), name,
                         advert.since, info.LastSecondsPlayed, advert.length, because);
        ZEL_Specific::WriteErrorLog(kSplit, line);
        GeneralFunctions::TellProblem(line);
        BreaksDone::MarkAdvert(kSplit, advert.date, advert.time, advert.cart, advert.reference,
                               "cut short");
        return;
    }
    // Stopped before a second of it went out, it did not play.
    if (info.LastSecondsPlayed > 0)
        BreaksDone::MarkAdvert(kSplit, advert.date, advert.time, advert.cart, advert.reference,
                               "played");
}

bool SplitEngine::AdvertAudioMissing(int16_t advert) {
    AdvertEntry& entry = Break().Advert(advert);
    entry.AudioMissing =
        entry.Playable() && players_ && players_->CartAudioMissing(entry.CartNumber);
    return entry.AudioMissing;
}

int16_t SplitEngine::FirstPlayableAdvert() const {
    const AdBreak& b = Break();
    for (int16_t i = 1; i <= b.AdvertCount; ++i)
        if (b.Advert(i).Playable()) return i;
    return 0;
}

bool SplitEngine::AdvertCounts(int16_t advert) const {
    const AdvertEntry& a = Break().Advert(advert);
    return a.Playable() && !a.AudioMissing && a.Length > 0 && !passedOver_.count(advert);
}

float SplitEngine::SumAdvertLengths(int16_t First, int16_t Last) {
    const AdBreak& b = Break();
    if (First < 1) First = 1;
    if (Last == 0) Last = b.AdvertCount;
    float sum = 0.0f;
    for (int16_t i = First; i <= Last && i <= b.AdvertCount; ++i)
        if (AdvertCounts(i)) sum += PlayLength(b.Advert(i));
    return sum;
}

float SplitEngine::PlayLength(const AdvertEntry& advert) {
    return PlayerCount() > 1 ? advert.SegueLength : advert.Length;
}

float SplitEngine::LengthStillToPlay() {
    return SumAdvertLengths(static_cast<int16_t>(Break().CurrentAdvert + 1), 0);
}

float SplitEngine::RemainingOnAir() {
    const AdBreak& b = Break();
    float remaining = LengthStillToPlay();
    if (players_ && b.PlayingPlayer > 0) {
        const SplitPlayerInfo info = players_->PlayerInfo(b.PlayingPlayer);
        remaining += PlayerCount() < 2 ? info.SecondsRemain : info.SecondsToExtro;
    }
    return remaining;
}

void SplitEngine::SendNearEndOnce(float remaining) {
    AdBreak& b = Break();
    if (b.NearEndSent != 0) return;
    b.NearEndSent = -1;
    SendVantor("AD_BREAK_NEAREND " + LogSupport::SingleText(remaining));
}

void SplitEngine::UpdateBreakTimeInformation() {
    AdBreak& b = Break();
    if (Breaks::State().BreakRunning) {
        b.Elapsed = b.CurrentAdvert > 1
                        ? SumAdvertLengths(1, static_cast<int16_t>(b.CurrentAdvert - 1))
                        : 0.0f;
        b.Remaining = RemainingOnAir();
        if (b.Remaining < kNearEndWarning && b.NearEndSent == 0) {
            // Each advert still to play is looked at once more, now, for the word, which waits a
            // little for those looks: a file gone since the break's load is not counted, one
            // back or put right is.
            const auto now = std::chrono::steady_clock::now();
            const bool first = !nearEndLookSince_;
            if (first) nearEndLookSince_ = now;
            bool looking = false;
            for (int16_t i = static_cast<int16_t>(b.CurrentAdvert + 1); i <= b.AdvertCount; ++i) {
                AdvertEntry& entry = b.Advert(i);
                if (!entry.Playable() || !players_) continue;
                if (first) players_->LookAtCartAudio(entry.CartNumber);
                entry.AudioMissing = players_->CartAudioKnownMissing(entry.CartNumber);
                looking = looking ||
                          (entry.AudioMissing && players_->CartAudioBeingRead(entry.CartNumber));
            }
            b.Remaining = RemainingOnAir();
            const bool held = looking && now - *nearEndLookSince_ < kNearEndHold;
            if (b.Remaining < kNearEndWarning && !held) SendNearEndOnce(b.Remaining);
        }
    } else {
        b.Elapsed = 0.0f;
        b.Remaining = SumAdvertLengths(1, 0);
    }
    b.Total = b.Elapsed + b.Remaining;
    DisplayBreakTimeInformation();
}

void SplitEngine::DisplayBreakTimeInformation() {
    const AdBreak& b = Break();
    std::string text;
    int32_t colour = kButtonFace;
    if (Breaks::State().BreakRunning) {
        text = GeneralFunctions::FormatDuration(b.Remaining, 22);
        if (b.Remaining >= 0.0f && b.Remaining <= 5.0f)
            colour = 255;
        else if (b.Remaining > 5.0f && b.Remaining <= 9.0f)
            colour = 65535;
    } else {
        text = GeneralFunctions::FormatDuration(b.Total, 2);
    }
    bool changed = false;
    if (VB::Trim(text) != VB::Trim(timeRemainText_)) timeRemainText_ = text, changed = true;
    if (colour != timeRemainColour_) timeRemainColour_ = colour, changed = true;
    if (changed) emit breakTimesChanged();
}

void SplitEngine::UpdateBreakListing(int16_t FromAdvert) {
    const AdBreak& b = Break();
    listing_.clear();
    for (int16_t i = std::max<int16_t>(FromAdvert, 1); i <= b.AdvertCount; ++i)
        listing_.emplace_back(b.Advert(i).Title, b.Advert(i).CartNumber);
    emit breakListingChanged(FromAdvert);
}

void SplitEngine::DumpBreak(bool NotifyNetwork) {
    Trace(std::string("DumpBreak:NotifyNetwork:") + YesNo(NotifyNetwork));
    // A break its slaves never heard named is not theirs to dump.
    if (NotifyNetwork && CuedIsNamed()) Send("AD_DUMP");
    MarkCuedBreakDone("dumped");
    EndBreakAndCueNext(true, NotifyNetwork, true);
    CatchUpWithMaster();
}

void SplitEngine::EndBreakAndCueNext(bool StopAudio, bool NotifyNetwork, bool ForceCueAudio) {
    const HeldCue held = heldCue_;
    const int32_t endedDate = Split().CuedBreakDate;
    const float endedTime = Split().CuedBreakTime;
    ClearAdvertBreak(StopAudio, true);
    CueNextBreak(NotifyNetwork, ForceCueAudio);
    FollowHeldCue(held, endedDate, endedTime);
}

void SplitEngine::FollowHeldCue(const HeldCue& held, int32_t endedDate, float endedTime) {
    if (held.openDay) return OpenDay(held.date);
    if (held.time < 0) return;
    const auto [date, time] = HeldCueBreak(held, endedDate, endedTime);
    // The master's break is followed wherever it is, unless played, dumped or passed over here.
    if (time < 0 && (!held.fromMaster || DoneBreakAt(held.date, held.time, true) >= 0)) {
        // A cue of the ended break or an earlier one would play the past again.
        Trace("AD_CUE:Dropped at break end(no break after " + VB::ShortDate(endedDate) + " " +
              GeneralFunctions::FormatDuration(endedTime, 2) + "):" + VB::ShortDate(held.date) +
              " " + GeneralFunctions::FormatDuration(held.time, 2));
        return;
    }
    if (!held.from.empty() && RefuseSlavesCue(held.date, held.time, held.from)) {
        // The slaves heard it relayed: they are cued back on this machine's next break.
        ClockWords words(*this);
        if (const std::string cue = NextBreakCueWord(); !cue.empty()) Send(cue);
        return;
    }
    const auto [cuedDate, cuedTime] =
        time < 0 ? std::pair{held.date, held.time} : std::pair{date, time};
    Trace("AD_CUE:Applied at break end:" + VB::ShortDate(cuedDate) + " " +
          GeneralFunctions::FormatDuration(cuedTime, 2));
    if (held.fromMaster) return MastersCue(held.date, held.time, held.named, false, held.onAir);
    SetCurrentAdBreakTime(date, time, false, true);
}

void SplitEngine::LogDumpByNetwork() {
    const ZEL_Common::SplitRecord& split = Split();
    if (split.CuedBreakTime < 0) return;
    ZEL_Specific::WriteErrorLog(kSplit, "[Code:ADT2] Dumped " +
                                            BreakName(split.CuedBreakDate, split.CuedBreakTime) +
                                            " because told to by another machine");
}

void SplitEngine::KillAllOutput(bool NotifyNetwork) {
    Trace(std::string("KillAllOutput:NotifyNetwork:") + YesNo(NotifyNetwork));
    if (NotifyNetwork) Send("KILL");
    if (cartQueue_) cartQueue_->ClearQueue();
    // Every machine is killing its own break: a dump told to the network would skip the
    // next break along the chain.
    if (Breaks::State().BreakRunning) DumpBreak(false);
    const int16_t count = PlayerCount();
    for (int16_t p = 1; p <= count && players_; ++p)
        players_->EjectPlayer(p);
}

void SplitEngine::PlayerStatusNotice(int32_t NoticeCode, int16_t PlayerNumber, int32_t) {
    switch (NoticeCode) {
    case CartPlayers::pnEjectStarted: {
        if (!players_) return;
        const SplitPlayerInfo info = players_->PlayerInfo(PlayerNumber);
        // A reconciliation line says what the device played: the advert whole, or as far as its
        // file let it (its line says where and why); one a stop of the program cut has none.
        if (!VB::Trim(info.PlaySource).empty() && info.LastSecondsPlayed > 0 &&
            MainSettings::Settings().LoggingAllowed && !info.LogInhibited &&
            CutShortBecause(PlayerNumber, info) != kStoppedDuringBreak)
            ZEL_Specific::WriteReconcileEntry(kSplit, info.PlayStarted, info.CartNumber,
                                              players_->GetCartDescription(info.CartNumber),
                                              info.LastSecondsPlayed, info.PlaySource);
        // Noted once reconciled: a power cut between the two lines leaves the advert told as
        // cut short, never lost without a line.
        NoteEject(PlayerNumber, info);
        return;
    }
    case CartPlayers::pnEjectFinished:
    case CartPlayers::pnExtro:
    case CartPlayers::pnPosition:
        if (BreakTickEnabled()) {
            TickHold hold(*this);
            BreakTick();
        }
        if (cartQueue_) cartQueue_->RunQueueTick();
        return;
    default:
        return;
    }
}

void SplitEngine::StartEndOfBreakSignal() {
    const float wait = MainSettings::Settings().General.NumberSecondsWaitBeforeSignal;
    if (IntervalMs(wait) <= 0) {
        TriggerAdBreakEnd();
        return;
    }
    StartEndPulse(EndPulse::Waiting, IntervalMs(wait));
}

void SplitEngine::StartEndPulse(EndPulse stage, int milliseconds) {
    endPulse_ = stage;
    endPulseFrom_ = ClockMilliseconds();
    endPulseDue_ = endPulseFrom_ + milliseconds;
    tmrEndPulse_.start();
}

void SplitEngine::EndPulseTick() {
    if (endPulse_ == EndPulse::Off) return;
    const double now = ClockMilliseconds();
    // Due within half a millisecond; a clock set back ends the stage rather than stretching it.
    if (now < endPulseDue_ - 0.5 && now >= endPulseFrom_) return;
    if (endPulse_ == EndPulse::Waiting)
        TriggerAdBreakEnd();
    else
        ClearRunEnd();
}

void SplitEngine::TriggerAdBreakEnd() {
    endPulse_ = EndPulse::Off;
    tmrEndPulse_.stop();
    int16_t d1 = 2, d2 = 255, d3 = 255, d4 = 255, outputsOnly = 0;
    HardwareAPI::SetLinesByAction(kEndOfBreakAction, HardwareAPI::OutputOn, d1, d2, d3, d4,
                                  outputsOnly);
    const float length = MainSettings::Settings().General.NumberSecondsToSignal;
    if (IntervalMs(length) <= 0) {
        ClearRunEnd();
        return;
    }
    StartEndPulse(EndPulse::On, IntervalMs(length));
}

void SplitEngine::ClearRunEnd() {
    endPulse_ = EndPulse::Off;
    tmrEndPulse_.stop();
    int16_t d1 = 2, d2 = 255, d3 = 255, d4 = 255, outputsOnly = 0;
    HardwareAPI::SetLinesByAction(kEndOfBreakAction, HardwareAPI::OutputOff, d1, d2, d3, d4,
                                  outputsOnly);
}
