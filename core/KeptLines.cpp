#include "core/KeptLines.h"

#include "core/FailureEpisode.h"
#include "core/GeneralFunctions.h"

#include "platform/FileWork.h"
#include "platform/Files.h"
#include "platform/WholeFile.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <sstream>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace KeptLines {
namespace {

constexpr int kRetryMs = 1000;
// How long the end waits past kEndWaitMs for this machine's file of lines to be emptied.
constexpr std::chrono::milliseconds kJournalEndWait{1000};

// A file's lines not yet in it: the first `writing` are with its writer.
struct Line {
    uint64_t order;        // of every file's lines, as appended
    uint64_t number;       // of the file's lines, from 1
    std::string bytes;     // with its CR LF
    bool restored = false; // queued again from this machine's file: the file may hold it
};

struct File {
    std::deque<Line> lines;
    size_t writing = 0;
    bool refusing = false; // a write failed, and none worked since
    size_t written = 0;    // lines written since it refused
    size_t lost = 0;       // lines not kept, over the limit, since it refused
};

// A file's lines as numbered and as written (up to; read on its writer lane).
struct Numbers {
    uint64_t next = 1;
    std::shared_ptr<std::atomic<uint64_t>> written = std::make_shared<std::atomic<uint64_t>>(0);
};

struct Store {
    std::map<std::string, File> files;
    std::map<std::string, Numbers> numbers; // by file
    size_t bytes = 0;                       // of every line not yet written
    uint64_t nextOrder = 1;
    QPointer<QTimer> retries;
    std::map<std::string, GeneralFunctions::FailureEpisode> unsynced; // by file
    std::string journal;    // this machine's file of the lines not yet written, empty when none
    bool restoring = false; // lines queued again from it are not added to it
    GeneralFunctions::FailureEpisode unjournaled;
};

// Process-wide: lines belong to files, whichever instance made them.
Store& Kept() {
    static Store* store = new Store; // never destroyed: answers may come as the program ends
    return *store;
}

// A sync of the file's lines came to error (0: on disk). A failure is told when it starts and
// when it ends: the lines are in the file, and writing them again could put them there twice.
void Synced(const std::string& fileName, int error) {
    auto& episode = Kept().unsynced[fileName];
    if (error != 0 && episode.Failed())
        GeneralFunctions::TellProblem("Cannot put the lines of " + fileName + " on disk (" +
                                      GeneralFunctions::CauseText(error) +
                                      "): a power cut may lose them");
    if (error == 0 && episode.Worked())
        GeneralFunctions::TellProblem("The lines of " + fileName + " go on disk again");
}

// " lost: more than 1 MB kept"
std::string OverLimit() {
    return " lost: more than " + std::to_string(kLimitBytes >> 20) + " MB kept";
}

std::string Cause(int error) {
    return error == EWOULDBLOCK ? "another program holds its lock"
                                : GeneralFunctions::CauseText(error);
}

void StartRetries(Store& store) {
    if (!store.retries && QCoreApplication::instance()) {
        store.retries = new QTimer(QCoreApplication::instance());
        store.retries->setInterval(kRetryMs);
        QObject::connect(store.retries, &QTimer::timeout, [] { RetryNow(); });
    }
    if (store.retries && !store.retries->isActive()) store.retries->start();
}

void Send(const std::string& fileName, File& file);
void SendAll(Store& store, bool refusingToo = false);

// This machine's file of lines not yet written holds records, one a line, each ended by "\n"; a
// record cut short is not read:
//   "+\tFILE\tLENGTH\tLINE": a line kept for FILE (without its CR LF);
//   "=\tFILE\tCOUNT\t.": the first COUNT lines kept for FILE are in it.
std::string AddedRecord(const std::string& fileName, const std::string& bytes) {
    const std::string line = bytes.substr(0, bytes.size() - 2);
    return "+\t" + fileName + "\t" + std::to_string(line.size()) + "\t" + line + "\n";
}

std::string WrittenRecord(const std::string& fileName, size_t count) {
    return "=\t" + fileName + "\t" + std::to_string(count) + "\t.\n";
}

// The lines of the records not in their files, in the order they were kept: file and line.
std::vector<std::pair<std::string, std::string>> Unwritten(const std::string& records) {
    std::vector<std::pair<std::string, std::string>> lines; // a written line's file is cleared
    std::map<std::string, std::deque<size_t>> waiting;      // by file, its lines' places
    std::istringstream in(records);
    for (std::string record; std::getline(in, record);) {
        const size_t name = record.find('\t', 2), rest = record.find('\t', name + 1);
        if (record.size() < 2 || record[1] != '\t' || name == std::string::npos ||
            rest == std::string::npos)
            continue;
        const std::string fileName = record.substr(2, name - 2);
        const std::string number = record.substr(name + 1, rest - name - 1);
        const std::string text = record.substr(rest + 1);
        if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) continue;
        const size_t count = std::stoul(number);
        if (record[0] == '+' && text.size() == count) {
            waiting[fileName].push_back(lines.size());
            lines.emplace_back(fileName, text);
        } else if (record[0] == '=' && text == ".") {
            auto& places = waiting[fileName];
            for (size_t i = 0; i < count && !places.empty(); ++i, places.pop_front())
                lines[places.front()].first.clear();
        }
    }
    return lines;
}

enum class Journaling { Add, Empty, Replace };

// Adds records to this machine's file, empties it or replaces its records, on a lane of its
// own, in order; a failure is told once, and its end.
void Journal(Journaling how, std::string records = {}) {
    Store& store = Kept();
    if (store.journal.empty() || (store.restoring && how == Journaling::Add)) return;
    const std::string path = store.journal;
    auto error = std::make_shared<int>(0);
    Platform::FileWork::Post(
        "kept " + path, "Keeping lines in " + path,
        [path, how, records = std::move(records), error] {
            const bool done = how == Journaling::Add ? Platform::AppendWhole(path, records)
                              : how == Journaling::Replace
                                  ? Platform::ReplaceWholeFile(path, records)
                                  : ::truncate(path.c_str(), 0) == 0 || errno == ENOENT;
            *error = done ? 0 : errno;
        },
        [path, error] {
            auto& episode = Kept().unjournaled;
            if (*error != 0 && episode.Failed())
                GeneralFunctions::TellProblem(
                    "Cannot keep lines in " + path + " (" + GeneralFunctions::CauseText(*error) +
                    "): lines not yet written are lost if the program is killed");
            if (*error == 0 && episode.Worked())
                GeneralFunctions::TellProblem("Lines are kept in " + path + " again");
        });
}

// Whether text holds bytes (a line with its CR LF) as a line of its own.
bool HoldsLine(const std::string& text, const std::string& bytes) {
    for (size_t at = text.find(bytes); at != std::string::npos; at = text.find(bytes, at + 1))
        if (at == 0 || text[at - 1] == '\n') return true;
    return false;
}

// The bytes of lines to append to the file at path: a line queued again from this machine's
// file is left out where the file holds it already. False, errno telling why, when the file
// cannot be read for that.
bool NotHeld(const std::string& path, const std::vector<Line>& lines, std::string& bytes) {
    std::string text;
    const bool restored =
        std::any_of(lines.begin(), lines.end(), [](const Line& line) { return line.restored; });
    if (restored && !Platform::ReadWholeFile(path, text) && errno != ENOENT) return false;
    for (const Line& line : lines)
        if (!line.restored || !HoldsLine(text, line.bytes)) bytes += line.bytes;
    return true;
}

// The writer's answer, on the event loop: the lines it had are written, or the file refused
// them (error) and they stay first.
void Written(const std::string& fileName, bool ok, int error) {
    Store& store = Kept();
    const auto at = store.files.find(fileName);
    if (at == store.files.end()) return;
    File& file = at->second;
    const size_t sent = std::exchange(file.writing, 0);
    if (!ok) {
        if (!std::exchange(file.refusing, true))
            GeneralFunctions::TellProblem("Cannot write to " + fileName + " (" + Cause(error) +
                                          "): its lines are kept and written when it takes "
                                          "them again");
        StartRetries(store);
        return SendAll(store); // the lines it held back
    }
    for (size_t i = 0; i < sent; ++i) {
        store.bytes -= file.lines.front().bytes.size();
        file.lines.pop_front();
    }
    if (store.bytes == 0) Journal(Journaling::Empty);
    if (file.refusing) file.written += sent;
    if (!file.lines.empty()) return SendAll(store);
    if (file.refusing) {
        if (file.lost > 0)
            GeneralFunctions::TellProblem(std::to_string(file.lost) + " lines for " + fileName +
                                          OverLimit());
        GeneralFunctions::TellProblem(fileName + " takes lines again: " +
                                      std::to_string(file.written) + " kept lines written");
    }
    store.files.erase(at);
    SendAll(store);
}

// The order of the oldest line of another file that takes lines and has not taken it yet: the
// file's lines from it on wait, so that lines go into the files in the order they were made (a
// done line after the reconciliation line before it). A refusing file holds no other back.
uint64_t Before(const std::string& fileName) {
    uint64_t limit = UINT64_MAX;
    for (const auto& [other, file] : Kept().files)
        if (other != fileName && !file.refusing && !file.lines.empty())
            limit = std::min(limit, file.lines.front().order);
    return limit;
}

// Hands the file's lines to its writer, unless it has some already.
void Send(const std::string& fileName, File& file) {
    if (file.writing > 0 || file.lines.empty()) return;
    const uint64_t limit = Before(fileName);
    std::vector<Line> batch;
    for (const Line& line : file.lines) {
        if (line.order > limit) break;
        batch.push_back(line);
    }
    if (batch.empty()) return;
    file.writing = batch.size();
    Kept().unsynced[fileName]; // its syncs are waited for at the end
    auto result = std::make_shared<std::pair<bool, int>>(false, 0);
    const uint64_t last = batch.back().number;
    Platform::FileWork::Post(
        Platform::AppendLane(fileName), "Writing lines to " + fileName,
        [fileName, batch = std::move(batch), result, last, journal = Kept().journal,
         written = Kept().numbers[fileName].written] {
            const std::string path = Platform::ResolveExisting(fileName);
            std::string bytes;
            result->first = NotHeld(path, batch, bytes) &&
                            Platform::AppendWhole(
                                path, bytes, [fileName](int error) { Synced(fileName, error); },
                                std::chrono::milliseconds(kLockWaitMs));
            result->second = result->first ? 0 : errno;
            if (!result->first) return;
            written->store(last);
            // At once, so that a kill leaves no written line there as not written (a record
            // that comes before its lines' is harmless: its count never covers a later line).
            if (!journal.empty())
                Platform::AppendWhole(journal, WrittenRecord(fileName, batch.size()));
        },
        [fileName, result] { Written(fileName, result->first, result->second); });
}

// Keeps line behind the file's lines, or counts it lost past the limit (told at the first).
// A file with no line waiting takes its line whatever is kept for others.
void Keep(Store& store, const std::string& fileName, File& file, std::string line) {
    if (!file.lines.empty() && store.bytes + line.size() > kLimitBytes) {
        if (file.lost++ == 0) GeneralFunctions::TellProblem("Lines for " + fileName + OverLimit());
        return;
    }
    store.bytes += line.size();
    Journal(Journaling::Add, AddedRecord(fileName, line));
    file.lines.push_back(
        {store.nextOrder++, store.numbers[fileName].next++, std::move(line), store.restoring});
}

// Sends every file's lines that may go; a refusing file's only when refusingToo (its retry). A
// file may be gone once sent.
void SendAll(Store& store, bool refusingToo) {
    for (auto at = store.files.begin(); at != store.files.end();) {
        auto file = at++;
        if (refusingToo || !file->second.refusing) Send(file->first, file->second);
    }
}

// Whether a file's writer or sync still has work.
bool Busy(const std::string& fileName) {
    return Platform::FileWork::Pending(Platform::AppendLane(fileName)) +
               Platform::FileWork::Pending(Platform::SyncLane(fileName)) >
           0;
}

} // namespace

void Append(const std::string& fileName, const std::string& line) {
    try {
        Store& store = Kept();
        File& file = store.files[fileName];
        Keep(store, fileName, file, line + "\r\n");
        Send(fileName, file); // without an event loop it is written, and may be gone, here
    } catch (const std::exception&) {
        // Out of memory: the line is lost, the program runs on.
    }
}

std::shared_future<FileText> Read(const std::string& fileName, TextReader done) {
    auto answer = std::make_shared<std::promise<FileText>>();
    std::shared_future<FileText> future = answer->get_future().share();
    try {
        Store& store = Kept();
        const auto at = store.files.find(fileName);
        std::vector<Line> waiting;
        if (at != store.files.end())
            waiting.assign(at->second.lines.begin(), at->second.lines.end());
        Platform::FileWork::Post(
            Platform::AppendLane(fileName), "Reading " + fileName,
            [fileName, answer, waiting = std::move(waiting),
             written = store.numbers[fileName].written] {
                FileText read;
                try {
                    if (!Platform::ReadWholeFile(Platform::ResolveExisting(fileName), read.text) &&
                        errno != ENOENT)
                        read.error = errno;
                    const uint64_t in = written->load();
                    std::string more;
                    for (const Line& line : waiting)
                        if (line.number > in &&
                            !(line.restored && HoldsLine(read.text, line.bytes)))
                            more += line.bytes;
                    read.text += more;
                } catch (const std::exception&) {
                    read = {ENOMEM, {}};
                }
                answer->set_value(std::move(read));
            },
            [future, done = std::move(done)] {
                if (done) done(future.get());
            });
    } catch (const std::exception&) {
        answer->set_value({ENOMEM, {}});
    }
    return future;
}

void KeepOnThisMachine(const std::string& path) {
    try {
        Store& store = Kept();
        store.journal.clear();
        std::string records;
        if (path.empty()) return;
        if (!Platform::ReadWholeFile(path, records) && errno != ENOENT)
            GeneralFunctions::TellProblem("Cannot read " + path + " (" +
                                          GeneralFunctions::CauseText(errno) +
                                          "): lines the program held when it stopped are lost");
        store.journal = path;
        std::string kept;
        std::map<std::string, size_t> counts;
        store.restoring = true;
        for (const auto& [fileName, line] : Unwritten(records)) {
            if (fileName.empty()) continue;
            kept += AddedRecord(fileName, line + "\r\n");
            ++counts[fileName];
            Append(fileName, line);
        }
        store.restoring = false;
        Journal(Journaling::Replace, kept);
        for (const auto& [fileName, count] : counts)
            GeneralFunctions::TellProblem(std::to_string(count) + " lines for " + fileName +
                                          " held when the program stopped are written where it "
                                          "does not hold them");
    } catch (const std::exception&) {
        Kept().restoring = false; // out of memory: what was not queued again is lost
    }
}

size_t Count() {
    size_t count = 0;
    for (const auto& [fileName, file] : Kept().files)
        count += file.lines.size();
    return count;
}

void RetryNow() {
    try {
        Store& store = Kept();
        SendAll(store, true);
        if (store.bytes == 0 && store.retries) store.retries->stop();
    } catch (const std::exception&) {
        // Out of memory: the next retry tries again.
    }
}

void WriteBeforeEnd() {
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + std::chrono::milliseconds(kEndWaitMs);
    RetryNow();
    auto busy = [] {
        for (const auto& [fileName, file] : Kept().files)
            if (!file.lines.empty() || Busy(fileName)) return true;
        for (const auto& [fileName, episode] : Kept().unsynced)
            if (Busy(fileName)) return true;
        return false;
    };
    while (busy() && Clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Platform::FileWork::DeliverAnswers();
        SendAll(Kept(), true); // a refusal answered: one more try within the wait
    }
    try {
        for (const auto& [fileName, file] : Kept().files)
            if (!file.lines.empty())
                GeneralFunctions::TellProblem(std::to_string(file.lines.size()) +
                                              " kept lines for " + fileName +
                                              " lost: the program ended before it took them");
        // Said lost, they are not written at the next start either.
        Journal(Journaling::Empty);
        const std::string lane = "kept " + Kept().journal;
        while (Platform::FileWork::Pending(lane) > 0 && Clock::now() < until + kJournalEndWait)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } catch (const std::exception&) {
        // Out of memory for the text: nothing more can be said.
    }
}

} // namespace KeptLines
