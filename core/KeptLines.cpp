#include "core/KeptLines.h"

#include "core/FailureEpisode.h"
#include "core/GeneralFunctions.h"
#include "core/KeptFile.h"

#include "platform/AppendFile.h"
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
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace KeptLines {
namespace {

constexpr int kRetryMs = 1000;
// How long the end waits past kEndWaitMs for this machine's file to take its last records.
constexpr std::chrono::milliseconds kJournalEndWait{1000};
// How long a writer waits for its mark to be on this machine's disk before it writes all the
// same.
constexpr std::chrono::milliseconds kMarkWait{2000};

// A file's lines not yet in it: the first `writing` are with its writer.
struct Line {
    uint64_t order;          // of every file's lines, as appended
    uint64_t number;         // of the file's lines, from 1
    std::string bytes;       // with its CR LF
    uint64_t mark = kNoMark; // queued again from this machine's file: the file may hold it from
                             // this offset on
};

struct File {
    std::deque<Line> lines;
    size_t writing = 0;
    bool refusing = false; // a write failed, and none worked since
    size_t written = 0;    // lines written since it refused
    size_t lost = 0;       // lines not kept, over the limit, since it refused
};

// Lines queued again with a mark: how many times the file holds each as a whole line since the
// mark, counted once, on its writer lane, and taken from as its lines are found held there.
struct Held {
    uint64_t from = kNoMark;
    bool counted = false;
    std::map<std::string, size_t> counts; // by line, with its CR LF
};

// A file's lines as numbered and as written (up to; read on its writer lane), and what it held.
struct Numbers {
    uint64_t next = 1;
    std::shared_ptr<std::atomic<uint64_t>> written = std::make_shared<std::atomic<uint64_t>>(0);
    std::shared_ptr<Held> held = std::make_shared<Held>();
    // The last mark its writer asked for: a try again on a file that did not change needs none.
    std::shared_ptr<std::string> mark = std::make_shared<std::string>();
};

struct Store {
    std::map<std::string, File> files;
    std::map<std::string, Numbers> numbers; // by file
    size_t bytes = 0;                       // of every line not yet written
    uint64_t nextOrder = 1;
    uint64_t synced = 0; // every line up to this order is on this machine's disk, or written
    QPointer<QTimer> retries;
    std::map<std::string, GeneralFunctions::FailureEpisode> unsynced; // by file
    bool restoring = false; // lines queued again from this machine's file are not added to it
    GeneralFunctions::FailureEpisode unjournaled;
    std::thread::id eventLoop = std::this_thread::get_id();
    bool ended = false; // the program ends: no writer is started
};

// Process-wide: lines belong to files, whichever instance made them. Made on the event loop.
Store& Kept() {
    static Store* store = new Store; // never destroyed: answers may come as the program ends
    return *store;
}

// An answer that comes to a worker (the event loop gone as the program ends) is not taken: what
// it tells is for the event loop alone.
bool OnEventLoop() {
    return std::this_thread::get_id() == Kept().eventLoop;
}

// This machine's file of the lines not yet written, held open and locked for the program's
// life: the one owner of its records. Each is added, and the file emptied, on its lane alone, in
// the order asked, and put on disk there; writers ask from their own lanes too.
struct Journal {
    struct Op {
        bool empty = false; // else records to add
        std::string records;
        uint64_t order = 0;  // the last line's the records keep, 0 when none
        uint64_t number = 0; // as asked
    };
    // Closed once no job holds it.
    struct Open {
        explicit Open(int opened) : fd(opened) {}
        Open(const Open&) = delete;
        Open& operator=(const Open&) = delete;
        ~Open() { ::close(fd); }
        const int fd;
    };
    std::mutex mutex;
    std::condition_variable done;
    std::string path;
    std::shared_ptr<const Open> open;
    std::deque<Op> ops; // asked and not yet in: one that fails stays first, tried again
    size_t opBytes = 0;
    bool posted = false, failing = false;
    uint64_t asked = 0, finished = 0; // ops asked for, the last op in

    std::string Lane() const { return "kept " + path; }
};

Journal& TheJournal() {
    static Journal* journal = new Journal; // never destroyed, as the store
    return *journal;
}

void SendAll(Store& store, bool refusingToo = false);
void StartRetries(Store& store);

std::string Cause(int error) {
    return error == EWOULDBLOCK ? "another program holds its lock"
                                : GeneralFunctions::CauseText(error);
}

// A job's records on disk (error 0, every line up to order kept there), or not.
void Journaled(const std::string& path, int error, uint64_t order) {
    if (!OnEventLoop()) return;
    Store& store = Kept();
    auto& episode = store.unjournaled;
    if (error != 0 && episode.Failed())
        GeneralFunctions::TellProblem("Cannot keep lines in " + path + " (" +
                                      GeneralFunctions::CauseText(error) +
                                      "): lines not yet written are lost if the program is killed");
    if (error == 0 && episode.Worked())
        GeneralFunctions::TellProblem("Lines are kept in " + path + " again");
    if (error == 0) store.synced = std::max(store.synced, order);
    if (error != 0) StartRetries(store);
    SendAll(store); // lines of other files that waited for these to be kept
}

// Writes every byte, or takes back what went in and says why (errno).
bool AddWhole(int fd, const std::string& bytes) {
    struct stat before {};
    if (::fstat(fd, &before) != 0) return false;
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int cause = n < 0 ? errno : ENOSPC;
            static_cast<void>(::ftruncate(fd, before.st_size));
            errno = cause;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// The journal's job: every op asked so far, in order, then one sync. An op that fails stays
// first, with those after it, for the next job: none is ever left out.
void RunJournal(const std::shared_ptr<std::pair<int, uint64_t>>& result) {
    Journal& journal = TheJournal();
    std::deque<Journal::Op> ops;
    std::shared_ptr<const Journal::Open> open;
    std::string path;
    {
        std::lock_guard lock(journal.mutex);
        ops = std::exchange(journal.ops, {});
        journal.posted = false;
        open = journal.open;
        path = journal.path;
    }
    const int fd = open ? open->fd : -1;
    int error = fd < 0 ? EBADF : 0;
    uint64_t order = 0, finished = 0;
    while (error == 0 && !ops.empty()) {
        const Journal::Op& op = ops.front();
        if (!(op.empty ? ::ftruncate(fd, 0) == 0 : AddWhole(fd, op.records))) {
            error = errno;
            break;
        }
        order = std::max(order, op.order);
        finished = op.number;
        ops.pop_front();
    }
    if (error == 0) error = Platform::SyncNow(fd, path);
    *result = {error, error == 0 ? order : 0};
    std::lock_guard lock(journal.mutex);
    if (!journal.open) ops.clear(); // let go of meanwhile
    for (auto op = ops.rbegin(); op != ops.rend(); ++op)
        journal.ops.push_front(std::move(*op));
    journal.failing = error != 0;
    journal.finished = std::max(journal.finished, finished);
    journal.done.notify_all();
}

// Posts the journal's job unless one is queued; path, when it is not (under the lock).
std::string PostNeeded(Journal& journal) {
    if (journal.ops.empty() || std::exchange(journal.posted, true)) return "";
    return journal.path;
}

void PostJournal(const std::string& path) {
    if (path.empty()) return;
    auto result = std::make_shared<std::pair<int, uint64_t>>(0, 0);
    Platform::FileWork::Post(
        "kept " + path, "Keeping lines in " + path, [result] { RunJournal(result); },
        [path, result] { Journaled(path, result->first, result->second); });
}

// Asks for an op on the journal's lane; its number (0 when no journal is kept). From any thread.
// Ops that wait for a failing disk past the limit let go of the journal for the run: the lines
// are then kept in memory alone, as that failure told.
uint64_t Ask(Journal::Op op) {
    Journal& journal = TheJournal();
    std::string path;
    uint64_t asked;
    {
        std::lock_guard lock(journal.mutex);
        if (!journal.open) return 0;
        if (journal.failing && journal.opBytes > kLimitBytes) {
            journal.open.reset();
            journal.ops.clear();
            return 0;
        }
        journal.opBytes = journal.failing ? journal.opBytes + op.records.size() : 0;
        op.number = asked = ++journal.asked;
        journal.ops.push_back(std::move(op));
        path = PostNeeded(journal);
    }
    PostJournal(path);
    return asked;
}

uint64_t AddRecords(std::string records, uint64_t order = 0) {
    return Ask({false, std::move(records), order});
}

// Waits at most wait for op asked to be on disk (or to have failed).
void WaitJournaled(uint64_t asked, std::chrono::milliseconds wait) {
    Journal& journal = TheJournal();
    std::unique_lock lock(journal.mutex);
    journal.done.wait_for(lock, wait, [&] { return journal.finished >= asked || journal.failing; });
}

// Whether this machine's file takes its records (and holds every one asked when all).
bool Journaling(bool all = false) {
    std::lock_guard lock(TheJournal().mutex);
    const Journal& journal = TheJournal();
    return journal.open && !journal.failing && (!all || journal.ops.empty());
}

// Tries the journal's ops again after a failure.
void RetryJournal() {
    std::string path;
    {
        std::lock_guard lock(TheJournal().mutex);
        path = PostNeeded(TheJournal());
    }
    PostJournal(path);
}

// A sync of the file's lines came to error (0: on disk). A failure is told when it starts and
// when it ends: the lines are in the file, and writing them again could put them there twice.
void Synced(const std::string& fileName, int error) {
    if (!OnEventLoop()) return;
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

void StartRetries(Store& store) {
    if (!store.retries && QCoreApplication::instance()) {
        store.retries = new QTimer(QCoreApplication::instance());
        store.retries->setInterval(kRetryMs);
        QObject::connect(store.retries, &QTimer::timeout, [] { RetryNow(); });
    }
    if (store.retries && !store.retries->isActive()) store.retries->start();
}

// How many times each of counts' lines (with their CR LF) is a whole line of the file at path
// that starts at from or after (from its start when the file is shorter: cut or emptied since),
// read a piece at a time. False on a read error (errno); a missing file holds none.
bool CountSince(const std::string& path, uint64_t from, std::map<std::string, size_t>& counts) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT;
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0;
    if (from > static_cast<uint64_t>(info.st_size)) from = 0;
    size_t longest = 0;
    for (const auto& [line, count] : counts)
        longest = std::max(longest, line.size());
    // From the byte before: a line starts at from only after a line end.
    off_t at = from > 0 ? static_cast<off_t>(from - 1) : 0;
    bool skipping = from > 0;
    std::string chunk(1 << 16, '\0'), line;
    while (ok) {
        const ssize_t got = ::pread(fd, chunk.data(), chunk.size(), at);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        at += got;
        for (size_t i = 0, n = static_cast<size_t>(got); i < n;) {
            const char* end = static_cast<const char*>(std::memchr(&chunk[i], '\n', n - i));
            const size_t stop = end ? static_cast<size_t>(end - chunk.data()) + 1 : n;
            if (!skipping && line.size() <= longest)
                line.append(chunk, i, std::min(stop - i, longest + 1 - line.size()));
            i = stop;
            if (!end) continue;
            if (!skipping)
                if (const auto found = counts.find(line); found != counts.end()) ++found->second;
            line.clear();
            skipping = false;
        }
    }
    const int cause = errno;
    ::close(fd);
    errno = cause;
    return ok;
}

// The bytes of lines to append to the file at path: a line queued again from this machine's
// file is left out where the file holds it already since its mark, the n-th of n identical lines
// only where it holds that line n times. False, errno telling why, when the file cannot be read
// for that.
template <typename Lines>
bool NotHeld(const std::string& path, const Lines& lines, Held& held, std::string& bytes) {
    const bool marked = std::any_of(lines.begin(), lines.end(),
                                    [](const Line& line) { return line.mark != kNoMark; });
    if (marked && !held.counted) {
        if (!CountSince(path, held.from, held.counts)) return false;
        held.counted = true;
    }
    for (const Line& line : lines) {
        const auto found = line.mark == kNoMark ? held.counts.end() : held.counts.find(line.bytes);
        if (found != held.counts.end() && found->second > 0)
            --found->second;
        else
            bytes += line.bytes;
    }
    return true;
}

// The file's size now, 0 when it cannot be told.
uint64_t SizeOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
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
    if (store.bytes == 0) Ask({true, {}, 0});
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

// The order of the oldest line of another file that is neither written nor on this machine's
// disk: the file's lines from it on wait, so that lines go into the files in the order they were
// made (a done line after the reconciliation line before it) or the line before is kept where a
// power cut leaves it. Without such a disk a refusing file holds no other back.
uint64_t Before(const std::string& fileName) {
    const Store& store = Kept();
    const bool journaling = Journaling();
    uint64_t limit = UINT64_MAX;
    for (const auto& [other, file] : store.files) {
        if (other == fileName || (file.refusing && !journaling)) continue;
        const auto unkept =
            std::upper_bound(file.lines.begin(), file.lines.end(), store.synced,
                             [](uint64_t synced, const Line& line) { return synced < line.order; });
        if (unkept != file.lines.end()) limit = std::min(limit, unkept->order);
    }
    return limit;
}

// The writer's job: the mark on this machine's disk first, then the lines not held already;
// the count written goes to this machine's file after.
bool WriteBatch(const std::string& fileName, const std::vector<Line>& batch,
                const Numbers& numbers) {
    const std::string path = Platform::ResolveExisting(fileName);
    uint64_t offset = SizeOf(path);
    for (const Line& line : batch)
        offset = std::min(offset, line.mark);
    std::string mark = MarkRecord(fileName, offset, batch.size());
    if (mark != *numbers.mark)
        if (const uint64_t asked = AddRecords(*numbers.mark = std::move(mark)))
            WaitJournaled(asked, kMarkWait);
    Held& held = *numbers.held;
    std::string bytes;
    Held found = held; // taken from once the lines are in
    if (!NotHeld(path, batch, found, bytes)) return false;
    if (!bytes.empty() && !Platform::AppendWhole(
                              path, bytes, [fileName](int error) { Synced(fileName, error); },
                              std::chrono::milliseconds(kLockWaitMs)))
        return false;
    held = std::move(found);
    AddRecords(WrittenRecord(fileName, batch.size()));
    return true;
}

// Hands the file's lines to its writer, unless it has some already.
void Send(const std::string& fileName, File& file) {
    if (file.writing > 0 || file.lines.empty() || Kept().ended) return;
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
        [fileName, batch = std::move(batch), result, last, numbers = Kept().numbers[fileName]] {
            result->first = WriteBatch(fileName, batch, numbers);
            result->second = result->first ? 0 : errno;
            if (result->first) numbers.written->store(last);
        },
        [fileName, result] { Written(fileName, result->first, result->second); });
}

// Keeps line behind the file's lines, or counts it lost past the limit (told at the first).
// A file with no line waiting takes its line whatever is kept for others.
void Keep(Store& store, const std::string& fileName, File& file, std::string line, uint64_t mark) {
    if (!file.lines.empty() && store.bytes + line.size() > kLimitBytes) {
        if (file.lost++ == 0) GeneralFunctions::TellProblem("Lines for " + fileName + OverLimit());
        return;
    }
    store.bytes += line.size();
    const uint64_t order = store.nextOrder++;
    std::string record =
        store.restoring ? "" : AddedRecord(fileName, line.substr(0, line.size() - 2));
    file.lines.push_back({order, store.numbers[fileName].next++, std::move(line), mark});
    if (!record.empty()) AddRecords(std::move(record), order);
}

// Sends every file's lines that may go; a refusing file's only when refusingToo (its retry). A
// file may be gone once sent, and others with it where the writer runs here.
void SendAll(Store& store, bool refusingToo) {
    std::vector<std::string> names;
    for (const auto& [fileName, file] : store.files)
        names.push_back(fileName);
    for (const std::string& fileName : names) {
        const auto at = store.files.find(fileName);
        if (at != store.files.end() && (refusingToo || !at->second.refusing))
            Send(fileName, at->second);
    }
}

// Whether a file's writer or sync still has work.
bool Busy(const std::string& fileName) {
    return Platform::FileWork::Pending(Platform::AppendLane(fileName)) +
               Platform::FileWork::Pending(Platform::SyncLane(fileName)) >
           0;
}

void AppendKept(const std::string& fileName, const std::string& line, uint64_t mark) {
    Store& store = Kept();
    Keep(store, fileName, store.files[fileName], line + "\r\n", mark);
    // Without an event loop it is written, and may be gone, here.
    if (const auto at = store.files.find(fileName); at != store.files.end())
        Send(fileName, at->second);
}

// Lets go of this machine's file (its lock too) once its last job ends, waiting a little for
// the records asked for.
void CloseJournal() {
    Journal& journal = TheJournal();
    const auto until = std::chrono::steady_clock::now() + kJournalEndWait;
    while (Platform::FileWork::Pending(journal.Lane()) > 0 &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::lock_guard lock(journal.mutex);
    journal.open.reset();
    journal.path.clear();
}

// Opens this machine's file at path and locks it for the program's life; -1, told, when it
// cannot, or another copy of the program holds it.
int OpenJournal(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0 && Platform::LockForAppending(fd, std::chrono::milliseconds(0))) return fd;
    const int cause = errno;
    if (fd >= 0) ::close(fd);
    GeneralFunctions::TellProblem(
        cause == EWOULDBLOCK
            ? path + " is held by another copy of the program: its lines are left to it, and "
                     "this copy keeps none on this machine"
            : "Cannot keep lines in " + path + " (" + GeneralFunctions::CauseText(cause) +
                  "): lines not yet written are lost if the program is killed");
    return -1;
}

// What a start read in this machine's file is told: damage, lines lost past the limit, lines
// queued again.
void TellRead(const std::string& path, const KeptRead& read) {
    if (read.damaged == 1)
        GeneralFunctions::TellProblem("A damaged record of " + path + " at line " +
                                      std::to_string(read.firstDamaged) +
                                      " is left out: the others are read");
    if (read.damaged > 1)
        GeneralFunctions::TellProblem(std::to_string(read.damaged) + " damaged records of " + path +
                                      " are left out, the first at line " +
                                      std::to_string(read.firstDamaged) + ": the others are read");
    for (const LostLines& lost : read.lost)
        GeneralFunctions::TellProblem(std::to_string(lost.lines) + " lines for " + lost.fileName +
                                      OverLimit());
    std::map<std::string, size_t> counts;
    for (const KeptLine& line : read.lines)
        ++counts[line.fileName];
    for (const auto& [fileName, count] : counts)
        GeneralFunctions::TellProblem(std::to_string(count) + " lines for " + fileName +
                                      " held when the program stopped are written where it "
                                      "does not hold them");
}

} // namespace

void Append(const std::string& fileName, const std::string& line) {
    try {
        AppendKept(fileName, line, kNoMark);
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
            [fileName, answer, waiting = std::move(waiting), numbers = store.numbers[fileName]] {
                FileText read;
                try {
                    const std::string path = Platform::ResolveExisting(fileName);
                    if (!Platform::ReadWholeFile(path, read.text) && errno != ENOENT)
                        read.error = errno;
                    const uint64_t in = numbers.written->load();
                    std::vector<Line> unwritten;
                    for (const Line& line : waiting)
                        if (line.number > in) unwritten.push_back(line);
                    std::string more;
                    Held held = *numbers.held;
                    if (!NotHeld(path, unwritten, held, more) && read.error == 0)
                        read.error = errno;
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

std::string Waiting(const std::string& fileName) {
    std::string text;
    try {
        const auto at = Kept().files.find(fileName);
        if (at != Kept().files.end())
            for (const Line& line : at->second.lines)
                text += line.bytes;
    } catch (const std::exception&) {
        text.clear();
    }
    return text;
}

void KeepOnThisMachine(const std::string& path) {
    Store& store = Kept();
    CloseJournal();
    if (path.empty()) return;
    try {
        const int fd = OpenJournal(path);
        if (fd < 0) return;
        KeptRead read = ReadKeptFile(fd, kLimitBytes);
        if (read.error != 0) {
            ::close(fd);
            return GeneralFunctions::TellProblem(
                "Cannot read " + path + " (" + GeneralFunctions::CauseText(read.error) +
                "): the lines it holds stay there, and this run keeps none on this machine");
        }
        {
            std::lock_guard lock(TheJournal().mutex);
            TheJournal().open = std::make_shared<const Journal::Open>(fd);
            TheJournal().path = path;
        }
        TellRead(path, read);
        // The lines lost leave the file; those queued again count as kept once it is on disk.
        std::string lost;
        for (const LostLines& gone : read.lost)
            lost += LostRecord(gone.fileName, gone.first, gone.count);
        AddRecords(lost, store.nextOrder + read.lines.size() - 1);
        store.restoring = true;
        for (const KeptLine& line : read.lines) {
            if (line.mark == kNoMark) continue;
            Held& held = *store.numbers[line.fileName].held;
            held.from = std::min(held.from, line.mark);
            held.counts[line.line + "\r\n"] = 0;
        }
        for (const KeptLine& line : read.lines)
            AppendKept(line.fileName, line.line, line.mark);
        store.restoring = false;
        if (store.bytes == 0) Ask({true, {}, 0});
    } catch (const std::exception&) {
        store.restoring = false; // out of memory: what was not queued again stays in the file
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
        RetryJournal();
        if (store.bytes == 0 && store.retries && Journaling(true)) store.retries->stop();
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
        const std::string lane = TheJournal().Lane();
        while (Platform::FileWork::Pending(lane) > 0 && Clock::now() < until + kJournalEndWait)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // The answers taken now start no writer: it would run as the program ends.
        Kept().ended = true;
        Platform::FileWork::DeliverAnswers();
        Kept().ended = false;
        const bool kept = Journaling();
        for (const auto& [fileName, file] : Kept().files) {
            if (file.lines.empty()) continue;
            // Its lines are on this machine's disk.
            const bool onDisk = kept && file.lines.back().order <= Kept().synced;
            const std::string count = std::to_string(file.lines.size());
            GeneralFunctions::TellProblem(
                onDisk ? count + " lines for " + fileName +
                             " not yet written: kept on this machine and written at the next start"
                       : count + " kept lines for " + fileName +
                             " lost: the program ended before it took them");
        }
    } catch (const std::exception&) {
        // Out of memory for the text: nothing more can be said.
    }
}

} // namespace KeptLines
