#include "breaks/BreaksDone.h"

#include "breaks/BreaksState.h"
#include "breaks/ZEL_Common.h"
#include "core/GeneralFunctions.h"
#include "core/KeptLines.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/VB.h"

#include <QTimer>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <future>
#include <optional>
#include <sstream>
#include <utility>

namespace BreaksDone {
namespace {

constexpr char kTab = '\t';
// A break of the same adverts this close to a done one whose time is gone is that break,
// moved by a re-sent log.
constexpr int32_t kMovedBreakSeconds = 900;
const std::string kPassedWhileDown = "passed while down";
const std::string kAdvert = "advert ";
const std::string kOnAir = kAdvert + "on air";
const std::string kEnded = "ended";
const std::string kStarted = "started";
// The last field of every line: a line without it was cut short (a power cut) and is not read,
// however much of it looks like a line.
const std::string kLineEnd = ".";

int32_t WholeSeconds(float time) {
    return static_cast<int32_t>(std::lround(time));
}

bool Digits(const std::string& text, size_t from, size_t count) {
    if (text.size() < from + count) return false;
    for (size_t i = from; i < from + count; ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

int Number(const std::string& text, size_t from, size_t count) {
    return std::atoi(text.substr(from, count).c_str());
}

// "hh:mm:ss" at from, -1 when it is not one.
int32_t TimeAt(const std::string& text, size_t from) {
    if (!Digits(text, from, 2) || !Digits(text, from + 3, 2) || !Digits(text, from + 6, 2) ||
        text[from + 2] != ':' || text[from + 5] != ':')
        return -1;
    const int hours = Number(text, from, 2), minutes = Number(text, from + 3, 2),
              seconds = Number(text, from + 6, 2);
    if (hours > 23 || minutes > 59 || seconds > 59) return -1;
    return hours * 3600 + minutes * 60 + seconds;
}

// "dd/mm/yyyy" at the start, the day's serial; none when it is not a date.
std::optional<int32_t> DateAt(const std::string& text) {
    if (!Digits(text, 0, 2) || !Digits(text, 3, 2) || !Digits(text, 6, 4) || text[2] != '/' ||
        text[5] != '/')
        return std::nullopt;
    const int day = Number(text, 0, 2), month = Number(text, 3, 2), year = Number(text, 6, 4);
    if (day < 1 || day > 31 || month < 1 || month > 12 || year < 1900) return std::nullopt;
    const int32_t serial = VB::DateSerial(year, month, day);
    if (VB::ShortDate(serial) != text.substr(0, 10)) return std::nullopt; // 31/02
    return serial;
}

// "dd/mm/yyyy hh:nn:ss": the moment's serial with its fraction.
std::optional<double> MomentAt(const std::string& text) {
    const std::optional<int32_t> day = DateAt(text);
    const int32_t seconds = text.size() == 19 && text[10] == ' ' ? TimeAt(text, 11) : -1;
    if (!day || seconds < 0) return std::nullopt;
    return *day + seconds / 86400.0;
}

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, kTab);)
        fields.push_back(field);
    return fields;
}

// A record line: the log day and the break's time, what was done, when, then what it concerns.
std::string RecordLine(int32_t logDate, int32_t time, const std::string& how,
                       const AdvertKeys& adverts) {
    const Platform::Clock::Moment now = Platform::Clock::Now();
    std::string line =
        VB::ShortDate(logDate) + " " + GeneralFunctions::FormatDuration(time, 2) + kTab + how +
        kTab + VB::FormatDate(now.day + std::floor(now.seconds) / 86400.0, "dd/mm/yyyy hh:nn:ss");
    for (const auto& [cart, reference] : adverts)
        line += kTab + std::to_string(cart) + kTab + GeneralFunctions::EscapeNetText(reference);
    return line + kTab + kLineEnd;
}

// A cart number as the record holds it; a damaged one stays inside the type.
int32_t CartNumber(const std::string& field) {
    const double number = VB::Val(field);
    return std::isnan(number)
               ? 0
               : static_cast<int32_t>(std::clamp<double>(number, INT32_MIN, INT32_MAX));
}

AdvertKeys Adverts(const std::vector<std::string>& fields) {
    AdvertKeys adverts;
    for (size_t i = 3; i + 1 < fields.size(); i += 2)
        adverts.emplace_back(CartNumber(fields[i]),
                             GeneralFunctions::UnescapeNetText(fields[i + 1]));
    return adverts;
}

// The break's time of a line of logDate's record, -1 when the line is another day's or cannot
// be read (a line cut short by a power cut, say). A line of the earlier form, without its day,
// is taken for the day it was written on, or the day either side.
int32_t LineTime(const std::vector<std::string>& fields, int32_t logDate,
                 std::optional<double> when) {
    const std::string& first = fields.front();
    if (first.size() == 8) {
        const bool near = when && std::abs(std::floor(*when) - logDate) <= 1.0;
        return near ? TimeAt(first, 0) : -1;
    }
    if (first.size() != 19 || first[10] != ' ' || DateAt(first) != logDate) return -1;
    return TimeAt(first, 11);
}

void Add(Breaks::DoneDay& day, int32_t logDate, const std::string& line) {
    std::vector<std::string> fields = Fields(line);
    // The earlier form (a time without its day) had no end field.
    const bool earlier = !fields.empty() && fields.front().size() == 8;
    if (!earlier) {
        if (fields.empty() || fields.back() != kLineEnd) return;
        fields.pop_back();
    }
    if (fields.size() < 3) return;
    const std::optional<double> when = MomentAt(fields[2]);
    const int32_t time = LineTime(fields, logDate, when);
    if (time < 0) return;
    const std::string& how = fields[1];
    if (how == kStarted) {
        day.startedFrom = day.startedFrom < 0 ? time : std::min(day.startedFrom, time);
        return;
    }
    Breaks::DoneBreak& done = day.breaks[time];
    if (when) day.lastRecorded = std::max(day.lastRecorded, *when);
    // The earlier form noted no adverts one by one: what its breaks played is not known.
    if (earlier) done.ended = true;
    if (how != kPassedWhileDown || earlier) done.forClock = true;
    if (how == kEnded) {
        done.ended = true;
    } else if (how == kOnAir) {
        for (const auto& advert : Adverts(fields))
            done.onAir.emplace_back(advert, when.value_or(-1.0));
    } else if (how.rfind(kAdvert, 0) == 0) {
        const AdvertKeys advert = Adverts(fields);
        done.dealt.insert(done.dealt.end(), advert.begin(), advert.end());
    } else {
        done.started = done.started || how == "played";
        if (done.adverts.empty()) done.adverts = Adverts(fields);
    }
}

// How long a first look at a day's record waits for its file (at a start, say).
constexpr int kReadWaitMs = 1000;
constexpr int kReadAgainMs = 5000;

void TakeIn(Breaks::DoneDay& day, int32_t logDate, const std::string& text) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        Add(day, logDate, line);
    }
}

std::string Moment(double serial) {
    return VB::FormatDate(serial, "dd/mm/yyyy hh:nn:ss");
}

void ReadRecord(const std::string& path, int32_t logDate);

// The answer of read `reading` of the day's record, when it did not come in time: the day
// becomes its text and what was recorded since, or is read again later.
void Answered(const std::string& path, int32_t logDate, uint64_t reading,
              const KeptLines::FileText& read) {
    auto& days = Breaks::State().doneBreaks;
    const auto at = days.find({path, logDate});
    if (at == days.end() || at->second.taken || at->second.reading != reading) return;
    if (read.error != 0) {
        if (!std::exchange(at->second.told, true))
            GeneralFunctions::TellProblem(
                "The record of breaks done " + path + " cannot be read (" +
                GeneralFunctions::CauseText(read.error) + "): it is read again");
        QTimer::singleShot(kReadAgainMs, [path, logDate] { ReadRecord(path, logDate); });
        return;
    }
    Breaks::DoneDay day;
    TakeIn(day, logDate, read.text);
    for (const std::string& line : at->second.since)
        Add(day, logDate, line);
    day.taken = true;
    const bool told = at->second.told;
    at->second = std::move(day);
    if (told)
        GeneralFunctions::TellProblem("The record of breaks done " + path +
                                      " is read: every break is known again");
}

// Asks for the day's record again; what is recorded from now on is in the text it gets.
void ReadRecord(const std::string& path, int32_t logDate) {
    auto& days = Breaks::State().doneBreaks;
    const auto at = days.find({path, logDate});
    if (at == days.end() || at->second.taken) return;
    at->second.since.clear();
    const uint64_t reading = ++at->second.reading;
    KeptLines::Read(
        path, [=](const KeptLines::FileText& read) { Answered(path, logDate, reading, read); });
}

// The day's record, read on its writer lane in order with its lines; a first look waits for it
// at most kReadWaitMs. A record not read by then leaves the breaks before now in doubt: they
// count as done, so that no advert plays twice, and that is told once; later breaks play. The
// lines still kept for it count at once, whatever its file does.
Breaks::DoneDay& Day(const std::string& path, int32_t logDate) {
    auto& days = Breaks::State().doneBreaks;
    const auto key = std::make_pair(path, logDate);
    auto found = days.find(key);
    if (found != days.end()) return found->second;
    Breaks::DoneDay& day = days[key];
    const uint64_t reading = day.reading = 1;
    std::shared_future<KeptLines::FileText> answer = KeptLines::Read(
        path, [=](const KeptLines::FileText& read) { Answered(path, logDate, reading, read); });
    const bool came =
        answer.wait_for(std::chrono::milliseconds(kReadWaitMs)) == std::future_status::ready;
    if (day.taken) return day; // its answer ran here (no event loop)
    if (came && answer.get().error == 0) {
        TakeIn(day, logDate, answer.get().text);
        day.taken = true;
        return day;
    }
    const Platform::Clock::Moment now = Platform::Clock::Now();
    day.doubtBefore = now.day + now.seconds / 86400.0;
    TakeIn(day, logDate, KeptLines::Waiting(path));
    // A day not begun has no break that old: none is in doubt, its read is told as it fails.
    if (logDate > now.day) return day;
    day.told = true;
    GeneralFunctions::TellProblem(
        "The record of breaks done " + path + " cannot be read (" +
        (came ? GeneralFunctions::CauseText(answer.get().error) : std::string("no answer")) +
        "): the day's breaks before " + Moment(day.doubtBefore) +
        " count as done, later breaks play");
    return day;
}

// Asks for the day's record ahead of its first look, and never waits for it. Until it is read,
// only what was recorded before this moment is unknown, and no break of a later day is that old.
void AskAhead(const std::string& path, int32_t logDate) {
    auto& days = Breaks::State().doneBreaks;
    const auto key = std::make_pair(path, logDate);
    if (days.count(key)) return;
    Breaks::DoneDay& day = days[key];
    const Platform::Clock::Moment now = Platform::Clock::Now();
    day.doubtBefore = now.day + now.seconds / 86400.0;
    TakeIn(day, logDate, KeptLines::Waiting(path));
    const uint64_t reading = day.reading = 1;
    KeptLines::Read(
        path, [=](const KeptLines::FileText& read) { Answered(path, logDate, reading, read); });
}

// Writes a line of the day's record and takes it in.
void Record(int16_t split, int32_t logDate, float time, const std::string& how,
            const AdvertKeys& adverts) {
    const std::string path = DoneFile(split, logDate);
    if (path.empty() || time < 0) return;
    const std::string line = RecordLine(logDate, WholeSeconds(time), how, adverts);
    Breaks::DoneDay& day = Day(path, logDate);
    Add(day, logDate, line);
    if (!day.taken) day.since.push_back(line);
    KeptLines::Append(path, line);
}

bool Referenced(const AdvertKeys& adverts) {
    return std::any_of(adverts.begin(), adverts.end(),
                       [](const auto& advert) { return !VB::Trim(advert.second).empty(); });
}

// The done break's adverts are the log break's: carts and references, carts alone where the
// log's break carries no references.
bool SameAdverts(const AdvertKeys& done, const AdvertKeys& log) {
    if (done.size() != log.size() || log.empty()) return false;
    const bool references = Referenced(log);
    for (size_t i = 0; i < log.size(); ++i) {
        if (done[i].first != log[i].first) return false;
        if (references && VB::Trim(done[i].second) != VB::Trim(log[i].second)) return false;
    }
    return true;
}

bool InLog(const LogBreaks& log, int32_t time) {
    return FindBreak(log, time) != log.end();
}

// The time of the break of the log that the break at time, with adverts, moved to; -1 when none.
int32_t MovedIn(const Breaks::DoneDay& day, int32_t time, const AdvertKeys& adverts,
                const LogBreaks& log) {
    if (adverts.empty() || InLog(log, time)) return -1;
    int32_t nearest = -1;
    for (const LogBreak& b : log) {
        const int32_t distance = std::abs(b.time - time);
        if (distance >= kMovedBreakSeconds || day.breaks.count(b.time) ||
            !SameAdverts(adverts, b.adverts))
            continue;
        const int32_t best = nearest < 0 ? INT32_MAX : std::abs(nearest - time);
        if (distance < best || (distance == best && b.time < nearest)) nearest = b.time;
    }
    return nearest;
}

} // namespace

LogBreaks::const_iterator FindBreak(const LogBreaks& Log, int32_t Time) {
    return std::find_if(Log.begin(), Log.end(), [&](const LogBreak& b) { return b.time == Time; });
}

std::string DoneFile(int16_t Split, int32_t LogDate) {
    const std::string log = ZEL_Common::GetDestinationLogPath(Split, LogDate, false);
    if (log.empty()) return "";
    return Platform::JoinPath(GeneralFunctions::GetDirectoryPart(log, false),
                              GeneralFunctions::GetFileTitle(log) + ".DONE");
}

void ReadAhead(int16_t Split, int32_t LogDate) {
    const std::string path = DoneFile(Split, LogDate);
    if (!path.empty()) AskAhead(path, LogDate);
}

void MarkDone(int16_t Split, int32_t LogDate, float Time, const AdvertKeys& Adverts,
              const std::string& How) {
    Record(Split, LogDate, Time, How, Adverts);
}

void MarkAdvert(int16_t Split, int32_t LogDate, float Time, int32_t Cart,
                const std::string& Reference, const std::string& How) {
    Record(Split, LogDate, Time, kAdvert + How, {{Cart, Reference}});
}

void MarkEnded(int16_t Split, int32_t LogDate, float Time) {
    Record(Split, LogDate, Time, kEnded, {});
}

namespace {

// The break at time is done (for the clock alone when forClock), at its time or moved.
bool Done(int16_t split, int32_t logDate, float time, const AdvertKeys& adverts,
          const LogBreaks& log, bool forClock) {
    const std::string path = DoneFile(split, logDate);
    if (path.empty() || time < 0) return false;
    const Breaks::DoneDay& day = Day(path, logDate);
    const int32_t whole = WholeSeconds(time);
    // Unread: a break that could have been done before it was looked for is.
    if (!day.taken && logDate + whole / 86400.0 < day.doubtBefore) return true;
    auto counts = [&](const Breaks::DoneBreak& done) { return done.forClock || !forClock; };
    if (const auto at = day.breaks.find(whole); at != day.breaks.end() && counts(at->second))
        return true;
    for (const auto& [doneTime, done] : day.breaks) {
        if (counts(done) && SameAdverts(done.adverts, adverts) &&
            MovedIn(day, doneTime, done.adverts, log) == whole)
            return true;
    }
    return false;
}

} // namespace

bool IsDone(int16_t Split, int32_t LogDate, float Time, const AdvertKeys& Adverts,
            const LogBreaks& Log) {
    return Done(Split, LogDate, Time, Adverts, Log, true);
}

bool IsRecorded(int16_t Split, int32_t LogDate, float Time, const AdvertKeys& Adverts,
                const LogBreaks& Log) {
    return Done(Split, LogDate, Time, Adverts, Log, false);
}

bool OnlyPassedWhileDown(int16_t Split, int32_t LogDate, float Time) {
    const std::string path = DoneFile(Split, LogDate);
    if (path.empty() || Time < 0) return false;
    const Breaks::DoneDay& day = Day(path, LogDate);
    const auto at = day.breaks.find(WholeSeconds(Time));
    return at != day.breaks.end() && !at->second.forClock;
}

int32_t MovedTo(int16_t Split, int32_t LogDate, int32_t Time, const AdvertKeys& Adverts,
                const LogBreaks& Log) {
    const std::string path = DoneFile(Split, LogDate);
    return path.empty() ? -1 : MovedIn(Day(path, LogDate), Time, Adverts, Log);
}

std::vector<CutShort> CutShortBreaks(int16_t Split, int32_t LogDate) {
    const std::string path = DoneFile(Split, LogDate);
    std::vector<CutShort> cut;
    if (path.empty()) return cut;
    for (const auto& [time, done] : Day(path, LogDate).breaks) {
        if (!done.started || done.ended) continue;
        AdvertKeys dealt = done.dealt;
        auto onAir = done.onAir;
        std::vector<LostAdvert> missing;
        // Each line stands for one advert: a cart twice in the break needs two.
        for (const auto& advert : done.adverts) {
            const auto aired = std::find_if(onAir.begin(), onAir.end(),
                                            [&](const auto& on) { return on.first == advert; });
            const double since = aired == onAir.end() ? -1.0 : aired->second;
            if (aired != onAir.end()) onAir.erase(aired);
            const auto at = std::find(dealt.begin(), dealt.end(), advert);
            if (at != dealt.end())
                dealt.erase(at);
            else
                missing.push_back({advert.first, advert.second, since});
        }
        if (!missing.empty()) cut.push_back({time, std::move(missing)});
    }
    return cut;
}

double LastRecorded(int16_t Split, int32_t LogDate) {
    const std::string path = DoneFile(Split, LogDate);
    return path.empty() ? -1.0 : Day(path, LogDate).lastRecorded;
}

void MarkStarted(int16_t Split, int32_t LogDate, float Time) {
    Record(Split, LogDate, Time, kStarted, {});
}

int32_t StartedFrom(int16_t Split, int32_t LogDate) {
    const std::string path = DoneFile(Split, LogDate);
    return path.empty() ? -1 : Day(path, LogDate).startedFrom;
}

} // namespace BreaksDone
