#pragma once
// The one reading of a break's adverts that every path asks: the player load, the break's
// length, the record of breaks done, the near-end word and the start-up's lines of adverts
// lost. A break is the split's lines from its first to the first blank line or the first line
// of a later time, at most 100 of them; a line without a cart number is no advert. A line that
// cannot be played (no such cart, no length) stays in it, marked with why, so that it is passed
// over at its turn.
#include "breaks/BreakRecord.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace BreakAdverts {

// The break's adverts from its first line on, each line given by next (trimmed; false at the
// end of the log). Timed: each cart's lengths read from the cart store, and whether it can be
// played; else carts, titles and references alone.
std::vector<AdvertEntry> Read(int16_t Split, const std::function<bool(std::string&)>& next,
                              bool timed);
// The same from the line at FilePos of the log open under FileNumber.
std::vector<AdvertEntry> ReadAt(int16_t Split, int16_t FileNumber, int32_t FilePos, bool timed);

// An advert whose cart could not be read at the break's load is read again (at its turn).
void TimeAgainIfUnread(AdvertEntry& advert);

// Each advert's cart and reference, as the record of breaks done keeps them.
std::vector<std::pair<int32_t, std::string>> Keys(const std::vector<AdvertEntry>& adverts);

// Why the advert cannot be played, as its error line says it ("its cart is not in the
// audiowall").
std::string WhyText(const AdvertEntry& advert);

// How every line names an advert: "Cart 6 (Blue Door Cafe, reference D1-3)", leaving out a
// blank title or reference.
std::string Name(int32_t cart, const std::string& title, const std::string& reference);
std::string Name(const AdvertEntry& advert);

} // namespace BreakAdverts
