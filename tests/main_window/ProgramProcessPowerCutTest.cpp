// The program as a process killed at random moments through its breaks, its files' last lines
// cut part way as a power cut leaves them, and started again at once: no advert is reconciled
// twice, every line it writes is whole and on a line of its own, and every advert of a break
// whose time came is reconciled or said lost.
#include "main_window/ProgramProcessRecordFixture.h"

#include <iostream>
#include <random>
#include <regex>

using namespace ProcessTests;

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> fields;
    std::istringstream in(text);
    for (std::string field; std::getline(in, field, separator);)
        fields.push_back(field);
    if (!text.empty() && text.back() == separator) fields.emplace_back();
    return fields;
}

std::string Trimmed(std::string text) {
    text.erase(0, text.find_first_not_of(' '));
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// The log's lines of the split and its breaks, by reference and cart and by time.
struct LogIndex {
    explicit LogIndex(const std::string& text) : breaks(SplitBreaks(text)) {
        for (const std::string& line : TextLines(text))
            if (!line.empty() && AdvertLog_FN::GetLineChainCode(line) == "NE")
                lines[{AdvertLog_FN::GetLineReference(line),
                       AdvertLog_FN::GetLineCartNumber(line)}] = line;
    }
    const LogBreak* At(int time) const {
        for (const LogBreak& b : breaks)
            if (b.times.front() == time) return &b;
        return nullptr;
    }
    std::vector<LogBreak> breaks;
    std::map<std::pair<std::string, int32_t>, std::string> lines;
};

int TimeOf(const std::string& text) {
    static const std::regex time(R"(([01]\d|2[0-3]):[0-5]\d:[0-5]\d)");
    if (!std::regex_match(text, time)) return -1;
    return static_cast<int>(
        QTime::fromString(QString::fromStdString(text), "hh:mm:ss").msecsSinceStartOfDay() / 1000);
}

// A reconciliation line as the program writes it: the chain and cart of one of the log's
// adverts, with its reference, the time it started, its title and the seconds it played.
bool WholeReconciliation(const std::string& line, const LogIndex& log) {
    const std::vector<std::string> fields = Split(line, '|');
    if (fields.size() != 6 || TimeOf(fields[0]) < 0) return false;
    const auto in = log.lines.find({fields[5], std::atoi(fields[2].c_str())});
    if (in == log.lines.end()) return false;
    const std::vector<std::string> logged = Split(in->second, '|');
    const std::string seconds = Trimmed(fields[4]);
    return fields[1] == logged[1] && fields[2] == logged[2] &&
           fields[3].size() == logged[3].size() && fields[4].size() == logged[4].size() &&
           !seconds.empty() && seconds.find_first_not_of("0123456789") == std::string::npos;
}

// An error line of a break or an advert lost or played late, whole.
bool WholeError(const std::string& line) {
    static const std::regex whole(
        R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d \[Code:(ADC2\] Cart \d+ \([^()]*, reference D\d+-\d+\) of the \d\d:\d\d:\d\d advert break of \d\d/\d\d/\d{4} (did not play because the program stopped during the break|was cut short because the program stopped during the break: it went on air at \d\d:\d\d:\d\d and aired for (part|\d+\.\d s) of (its \d+\.\d s|it))|ADC3\] Cart \d+ \([^()]*\): its audio file \S+ (is missing|cannot be read \([^()]+\))(: the \d\d:\d\d:\d\d advert break passes it over unless it (comes back|can be read again)| since it was read: the \d\d:\d\d:\d\d advert break plays it from memory)|ADC4\] Cart \d+ \([^()]*\): its audio file \S+ is there again: the \d\d:\d\d:\d\d advert break plays it|ADT3\] Passed over \d\d:\d\d:\d\d advert break of \d\d/\d\d/\d{4} because its time passed while the program was stopped|ADT4\] Playing \d\d:\d\d:\d\d advert break of \d\d/\d\d/\d{4} late because its time passed while the program was stopped|ADT1\] Automatically dumped \d\d:\d\d:\d\d advert break because not told to play within time allowed|ADC1\] Cart \d+ \(.+\) passed over in the \d\d:\d\d:\d\d advert break because (its audio could not be played|its audio file \S+ (is missing|cannot be read \([^()]+\)|was not read in time)|its cart is not in the audiowall|its cart has no length in the audiowall)))");
    return std::regex_match(line, whole);
}

// A line of the record of breaks done: the log day and a break of it, how, when, and the
// break's adverts (a break's line), one of them (an advert's) or none ("ended"), then its end.
bool WholeRecord(const std::string& line, const LogIndex& log, const std::string& day) {
    static const std::regex moment(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d)");
    std::vector<std::string> fields = Split(line, '\t');
    if (fields.empty() || fields.back() != ".") return false;
    fields.pop_back();
    if (fields.size() < 3 || fields[0].size() != 19 || fields[0].substr(0, 11) != day + " " ||
        !std::regex_match(fields[2], moment))
        return false;
    // A start's: no break's, no adverts.
    if (fields[1] == "started") return fields.size() == 3;
    const LogBreak* b = log.At(TimeOf(fields[0].substr(11)));
    if (!b) return false;
    std::vector<std::pair<int32_t, std::string>> adverts, logged;
    for (size_t i = 3; i + 1 < fields.size(); i += 2)
        adverts.emplace_back(std::atoi(fields[i].c_str()), fields[i + 1]);
    if ((fields.size() - 3) % 2 != 0) return false;
    for (int32_t cart : b->carts)
        logged.emplace_back(cart, b->reference);
    const std::string& how = fields[1];
    if (how == "ended") return adverts.empty();
    if (how == "advert played" || how == "advert passed over" || how == "advert on air" ||
        how == "advert cut short")
        return adverts.size() == 1 &&
               std::find(logged.begin(), logged.end(), adverts[0]) != logged.end() &&
               fields[3] == std::to_string(adverts[0].first);
    const std::set<std::string> breakHows = {"played", "dumped", "passed over",
                                             "passed while down"};
    return breakHows.count(how) && adverts == logged;
}

} // namespace

TEST_F(RecordProcess, KilledAndCutAtRandomThroughBreaksItPlaysNoAdvertTwiceAndSaysWhatItLost) {
    const char* given = std::getenv("VNTZEL_TEST_SEED");
    const unsigned seed =
        given ? static_cast<unsigned>(std::strtoul(given, nullptr, 10)) : std::random_device{}();
    std::cout << "seed " << seed << " (VNTZEL_TEST_SEED replays it)" << std::endl;
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };

    // Breaks of two-second adverts every 20 s from 15 s on, alone in the day's log.
    const QDate day = kTestDay;
    const QDateTime from(day, kMorning);
    clock.Set(from);
    ASSERT_TRUE(MakeDemoStation({{"VNTZEL_DEMO_BREAK_SECONDS", "20"},
                                 {"VNTZEL_DEMO_FIRST_BREAK_SECONDS", "15"},
                                 {"VNTZEL_DEMO_BREAKS", "14"},
                                 {"VNTZEL_DEMO_CART_SECONDS", "2"}}));
    const int start = from.time().msecsSinceStartOfDay() / 1000;
    const std::string source = LogOf(day);
    const std::string text = KeptBreaks(TestSupport::ReadBytes(source), start, start + 300);
    TestSupport::WriteBytes(source, text);
    LogsTakenEarlier(first);
    const LogIndex log(text);
    ASSERT_EQ(log.breaks.size(), 14u);

    // Each file's last line cut part way, as a power cut leaves it: the part left, and the line.
    struct Cut {
        std::string left, line;
    };
    std::map<std::string, std::vector<Cut>> cuts;
    const QDir dest(QString::fromStdString(station + "/app/dest"));
    auto cutLastLines = [&] {
        for (const QString& name : dest.entryList({"*.REC", "*.ERR", "*.DONE"}, QDir::Files)) {
            const std::string path = dest.filePath(name).toStdString();
            const std::string bytes = TestSupport::ReadBytes(path);
            if (bytes.size() < 4 || bytes.compare(bytes.size() - 2, 2, "\r\n") != 0) continue;
            const size_t end = bytes.size() - 2, begin = bytes.rfind("\r\n", end - 1);
            const size_t at = begin == std::string::npos ? 0 : begin + 2;
            const std::string line = bytes.substr(at, end - at);
            if (line.size() < 2) continue;
            const size_t left = 1 + static_cast<size_t>(below(static_cast<int>(line.size()) - 1));
            fs::resize_file(path, at + left);
            cuts[path].push_back({line.substr(0, left), line});
        }
    };

    // Killed a moment after each start or a moment into a break, some 150 s long, and each
    // time started again at once.
    QElapsedTimer run;
    run.start();
    StartAt(from);
    size_t kills = 0, cutTimes = 0;
    while (run.elapsed() < 150000) {
        const uint16_t port = Ready(first);
        ASSERT_NE(port, 0) << first.errors << Trace();
        LoopbackPeer slave;
        ASSERT_TRUE(slave.Connect(port));
        if (below(3) != 0) {
            PumpUntil([&] { return CountLines(slave, "AD_PLAY") > 0; }, 25000);
            PumpUntil([] { return false; }, below(7000));
        } else {
            PumpUntil([] { return false; }, 300 + below(6000));
        }
        ASSERT_EQ(program.state(), QProcess::Running) << first.errors;
        KillHard();
        ++kills;
        if (below(2) == 0) {
            cutLastLines();
            ++cutTimes;
        }
        StartAgain();
    }
    ASSERT_NE(Ready(first), 0) << first.errors << Trace();
    const double cutoff = Seconds();
    std::vector<const LogBreak*> due;
    for (const LogBreak& b : log.breaks)
        if (b.times.front() <= cutoff) due.push_back(&b);
    ASSERT_GE(due.size(), 6u);
    std::cout << kills << " kills, files cut after " << cutTimes << ", " << due.size()
              << " breaks due" << std::endl;

    // The lines the test cut, whole, stand for what they said: a file's text and, each on a line
    // of its own (the file may end in a cut line), its cut lines whole.
    auto withCutLines = [&](const std::string& text, const char* extension) {
        std::string lines = text + "\r\n";
        for (const auto& [path, made] : cuts)
            if (path.size() > 4 && path.compare(path.size() - 4, 4, extension) == 0)
                for (const Cut& cut : made)
                    lines += cut.line + "\r\n";
        return lines;
    };
    // How often each advert of a break is reconciled or said lost, in whole lines.
    auto accounted = [&](const LogBreak& b, int32_t cart) {
        const std::string rec = withCutLines(Reconciliation(), ".REC");
        const std::string errors = withCutLines(ErrorText(), ".ERR");
        size_t times = 0;
        for (const std::string& line : TextLines(rec))
            if (line.size() > 9 && WholeReconciliation(line, log) &&
                AdvertLog_FN::GetLineReference(line) == b.reference &&
                AdvertLog_FN::GetLineCartNumber(line) == cart)
                ++times;
        const std::string time = ClockText(b.times.front()), cartText = std::to_string(cart);
        const size_t i =
            static_cast<size_t>(std::find(b.carts.begin(), b.carts.end(), cart) - b.carts.begin());
        const std::string cutShort =
            "[Code:ADC2] " + b.Named(i) + " of the " + time + " advert break of " + DayText(day);
        for (const std::string& line : TextLines(errors))
            if (WholeError(line) &&
                (line.find(cutShort) != std::string::npos ||
                 (line.find("[Code:ADC1] Cart " + cartText + " (") != std::string::npos &&
                  line.find(") passed over in the " + time + " advert break") !=
                      std::string::npos)))
                ++times;
        return times;
    };
    auto breakAccounted = [&](const LogBreak& b) {
        const std::string errors = withCutLines(ErrorText(), ".ERR");
        const std::string time = ClockText(b.times.front());
        if (errors.find("[Code:ADT1] Automatically dumped " + time + " advert break") !=
                std::string::npos ||
            errors.find("[Code:ADT3] Passed over " + time + " advert break of " + DayText(day)) !=
                std::string::npos)
            return true;
        for (int32_t cart : b.carts)
            if (accounted(b, cart) <
                static_cast<size_t>(std::count(b.carts.begin(), b.carts.end(), cart)))
                return false;
        return true;
    };
    // Once the breaks that came during the run are all reconciled or said lost, it shuts down.
    WaitUntil(
        [&] {
            return std::all_of(due.begin(), due.end(),
                               [&](const LogBreak* b) { return breakAccounted(*b); });
        },
        cutoff + 120);
    ShutDown();
    const std::string dump = "reconciliation:\n" + Reconciliation() + "\nerrors:\n" + ErrorText() +
                             "\nrecord:\n" + DoneText();
    for (const LogBreak* b : due) {
        std::string counts;
        for (int32_t cart : b->carts)
            counts += " cart " + std::to_string(cart) + ": " + std::to_string(accounted(*b, cart));
        EXPECT_TRUE(breakAccounted(*b))
            << b->reference << " at " << ClockText(b->times.front()) << counts << "\n"
            << dump;
    }

    // No advert reconciled twice.
    for (const LogBreak& b : log.breaks)
        for (int32_t cart : b.carts) {
            const auto logged = std::count(b.carts.begin(), b.carts.end(), cart);
            size_t lines = 0;
            for (const std::string& line : TextLines(withCutLines(Reconciliation(), ".REC")))
                if (line.size() > 9 && AdvertLog_FN::GetLineReference(line) == b.reference &&
                    AdvertLog_FN::GetLineCartNumber(line) == cart)
                    ++lines;
            EXPECT_LE(lines, static_cast<size_t>(logged))
                << "cart " << cart << " of " << b.reference << "\n"
                << dump;
        }

    // Every line whole and on a line of its own; the lines the test cut stay as they were, each
    // a line of its own.
    for (const QString& name : dest.entryList({"*.REC", "*.ERR", "*.DONE"}, QDir::Files)) {
        const std::string path = dest.filePath(name).toStdString();
        const std::string bytes = TestSupport::ReadBytes(path);
        std::vector<std::string> lines;
        size_t at = 0;
        for (size_t end; (end = bytes.find("\r\n", at)) != std::string::npos; at = end + 2)
            lines.push_back(bytes.substr(at, end - at));
        const std::string tail = bytes.substr(at);
        std::vector<std::string> made;
        for (const Cut& cut : cuts[path])
            made.push_back(cut.left);
        EXPECT_TRUE(tail.empty() || (!made.empty() && tail == made.back()))
            << path << " ends in " << tail;
        for (const std::string& line : lines) {
            const bool whole = name.endsWith(".REC")   ? WholeReconciliation(line, log)
                               : name.endsWith(".ERR") ? WholeError(line)
                                                       : WholeRecord(line, log, DayText(day));
            const bool cut = std::find(made.begin(), made.end(), line) != made.end();
            EXPECT_TRUE((whole || cut) && line.find_first_of("\r\n") == std::string::npos)
                << path << ": " << line << "\n"
                << bytes;
        }
        for (const std::string& left : made)
            EXPECT_TRUE(left == tail || std::find(lines.begin(), lines.end(), left) != lines.end())
                << path << ": the cut line " << left << " is not as it was\n"
                << bytes;
    }
}
