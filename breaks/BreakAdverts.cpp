#include "breaks/BreakAdverts.h"

#include "breaks/AdvertLog_FN.h"
#include "breaks/CartTiming.h"
#include "breaks/LogLines.h"
#include "breaks/ZEL_Common.h"
#include "core/MainSettings.h"
#include "platform/VB.h"

namespace BreakAdverts {
namespace {

void Time(AdvertEntry& advert) {
    BreakCarts::CartTiming timing;
    const int32_t cart = advert.CartNumber;
    advert.Why = Unplayable::None;
    const int16_t read = cart > MainSettings::Settings().Audio.NoCarts
                             ? int16_t{-1}
                             : BreakCarts::ReadCartTiming(cart, timing);
    if (read != 0) {
        // An error number: the list could not be read, which says nothing of the cart.
        advert.Why = read > 0 ? Unplayable::Unreadable : Unplayable::NoSuchCart;
        return;
    }
    advert.Length = timing.PlayLength;
    advert.SegueLength = timing.Extro;
    // A number no cart was ever recorded under reads as a cart of no length.
    if (timing.PlayLength <= 0)
        advert.Why = timing.TotalLength > 0 ? Unplayable::NoLength : Unplayable::NoSuchCart;
}

} // namespace

std::vector<AdvertEntry> Read(int16_t Split, const std::function<bool(std::string&)>& next,
                              bool timed) {
    std::vector<AdvertEntry> adverts;
    float time = -1.0f; // the break's: its first line's
    for (std::string line; adverts.size() < size_t{kMaxBreakAdverts} && next(line);) {
        if (line.empty()) break;
        // A later time without a blank line between is the next break.
        const float at = AdvertLog_FN::GetLineTime(line);
        if (time >= 0 && at > time) break;
        if (!ZEL_Common::LineMatchesSplit(Split, line)) continue;
        if (time < 0) time = at;
        // A line without a cart number (cut short, a blank column) is no advert.
        const int32_t cart = AdvertLog_FN::GetLineCartNumber(line);
        if (cart <= 0) continue;
        AdvertEntry& advert = adverts.emplace_back();
        advert.CartNumber = cart;
        advert.Title = AdvertLog_FN::GetLineTitle(line);
        advert.Reference = AdvertLog_FN::GetLineReference(line);
        if (timed) Time(advert);
    }
    return adverts;
}

std::vector<AdvertEntry> ReadAt(int16_t Split, int16_t FileNumber, int32_t FilePos, bool timed) {
    LogLines::Seek(FileNumber, FilePos);
    return Read(
        Split,
        [&](std::string& line) {
            if (LogLines::AtEnd(FileNumber)) return false;
            line = LogLines::ReadTrimmed(FileNumber);
            return true;
        },
        timed);
}

void TimeAgainIfUnread(AdvertEntry& advert) {
    if (advert.Why == Unplayable::Unreadable) Time(advert);
}

std::vector<std::pair<int32_t, std::string>> Keys(const std::vector<AdvertEntry>& adverts) {
    std::vector<std::pair<int32_t, std::string>> keys;
    for (const AdvertEntry& advert : adverts)
        keys.emplace_back(advert.CartNumber, advert.Reference);
    return keys;
}

std::string WhyText(const AdvertEntry& advert) {
    switch (advert.Why) {
    case Unplayable::NoSuchCart:
        return "its cart is not in the audiowall";
    case Unplayable::NoLength:
        return "its cart has no length in the audiowall";
    case Unplayable::Unreadable:
        return "the audiowall could not be read";
    case Unplayable::None:
        break;
    }
    return "its audio could not be played";
}

std::string Name(int32_t cart, const std::string& title, const std::string& reference) {
    std::string known = VB::Trim(title);
    const std::string ref = VB::Trim(reference);
    if (!ref.empty()) known += (known.empty() ? "" : ", ") + std::string("reference ") + ref;
    return "Cart " + std::to_string(cart) + (known.empty() ? "" : " (" + known + ")");
}

std::string Name(const AdvertEntry& advert) {
    return Name(advert.CartNumber, advert.Title, advert.Reference);
}

} // namespace BreakAdverts
