#pragma once
// The breaks of each day's log that are done: a break is done once any of its adverts started
// or it was dumped; one whose time passed while the program was not running is recorded too. The
// record lives in a small file per log beside the working logs, each line naming its log day and
// ending with an end field (a line a power cut left short is known and not read), written at once
// to disk, so that a restart (after a crash too), a reload, a new delivery or a clock set back
// never lets the clock play a done break again. The record also notes each advert of a started
// break that was reconciled or passed over, and the end of a break stopped on purpose, so that a
// break cut short by a crash is known at the next start.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace BreaksDone {

// Each of a break's lines for the split: its cart and its reference.
using AdvertKeys = std::vector<std::pair<int32_t, std::string>>;

// A break of a day's log: its time (whole seconds) and its adverts.
struct LogBreak {
    int32_t time = 0;
    AdvertKeys adverts;
};
using LogBreaks = std::vector<LogBreak>;
// The break of Log at Time (whole seconds), end() when none.
LogBreaks::const_iterator FindBreak(const LogBreaks& Log, int32_t Time);

// The record of a day's log: the working log's name with ".DONE".
std::string DoneFile(int16_t Split, int32_t LogDate);

// Reads the day's record now, waiting for nothing, so that its first look (a day that has not
// begun) never waits for a disk; a record read so is not in doubt once its day comes.
void ReadAhead(int16_t Split, int32_t LogDate);

// Records the break at Time of the day's log as done; How says what was done ("played",
// "dumped", "passed over", "passed while down").
void MarkDone(int16_t Split, int32_t LogDate, float Time, const AdvertKeys& Adverts,
              const std::string& How);
// Records one advert of the break at Time as dealt with: "played" once its reconciliation line
// is written, "passed over" or "cut short" with its error line; or, "on air", as it starts.
void MarkAdvert(int16_t Split, int32_t LogDate, float Time, int32_t Cart,
                const std::string& Reference, const std::string& How);
// Records that the break at Time stopped on purpose (dumped, killed, cued again) or that its
// adverts cut short were told: what it did not play is not a crash's.
void MarkEnded(int16_t Split, int32_t LogDate, float Time);

// The break is done for the clock: a break of that time was, or it is the break of Log (the
// day's log as it is now) that a done break was moved to (MovedTo). The same adverts are the
// same carts and references, or the same carts where Log's break carries no references. A break
// only recorded as passed while the program was down was never aired, and is not done: the
// clock that said so at a start may have run ahead.
bool IsDone(int16_t Split, int32_t LogDate, float Time, const AdvertKeys& Adverts,
            const LogBreaks& Log);
// The same, any line of the record counting: the break was done or told.
bool IsRecorded(int16_t Split, int32_t LogDate, float Time, const AdvertKeys& Adverts,
                const LogBreaks& Log);
// The record of the break at Time holds only its passing while the program was down.
bool OnlyPassedWhileDown(int16_t Split, int32_t LogDate, float Time);

// The time of the break of Log that the break at Time with Adverts was moved to by a re-sent
// log: its time is gone from Log, and that break is the nearest of Log less than a quarter of
// an hour from it with the same adverts that is not done; -1 when there is none.
int32_t MovedTo(int16_t Split, int32_t LogDate, int32_t Time, const AdvertKeys& Adverts,
                const LogBreaks& Log);

// An advert of a break cut short that has no line of its own: its cart and reference, and the
// moment it went on air (date serial), -1 when it never did.
struct LostAdvert {
    int32_t cart = 0;
    std::string reference;
    double onAir = -1.0;
};
// A started break that neither ended on purpose nor had every advert dealt with: its time and
// the adverts that have no line of their own.
struct CutShort {
    int32_t time = 0;
    std::vector<LostAdvert> missing;
};
std::vector<CutShort> CutShortBreaks(int16_t Split, int32_t LogDate);

// The latest moment (date serial with fraction) at which the program recorded anything of the
// day's breaks, -1 when the day's record holds nothing.
double LastRecorded(int16_t Split, int32_t LogDate);

// Records that the program started on the day, its breaks from Time on its own to say: a run
// that stops before the day's log is in leaves them to the next. A start is no break's record.
void MarkStarted(int16_t Split, int32_t LogDate, float Time);
// The earliest Time a start of the day recorded, -1 when none.
int32_t StartedFrom(int16_t Split, int32_t LogDate);

} // namespace BreaksDone
