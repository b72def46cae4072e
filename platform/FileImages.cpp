#include "platform/FileImages.h"

#include "platform/Clock.h"
#include "platform/FileWork.h"
#include "platform/WholeFile.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace Platform::FileImages {
namespace {

// A file still changing after this many reads is not read whole.
constexpr int kReadsOfAChangingFile = 3;

struct Entry {
    Image image;
    uint64_t used = 0;       // when last found
    uint64_t generation = 0; // of the read or put that made the image; a stale read is dropped
    uint32_t readAt = 0;     // TickCount when the image's bytes were read
    FileFingerprint refused; // the version the check refused last; size -1 for none
    struct Pending {
        Bytes bytes;
        FileFingerprint print;
        uint32_t readAt = 0;
    };
    std::optional<Pending> pending; // a version read whole, taken once its file stays steady
};

struct Store {
    std::mutex mutex;
    std::condition_variable ended;
    std::map<std::string, Entry> entries;
    uint64_t clock = 0;
    uint64_t generations = 0;
    size_t diskBytes = 0; // of images read from disk
    std::map<int, Listener> listeners;
    int nextListener = 1;
    size_t mostBytes = kMostBytes;
    std::map<std::string, std::set<std::string>> kept; // by holder: keys never dropped for room
};

ReadHook& TheReadHook() {
    static ReadHook* hook = new ReadHook;
    return *hook;
}

Store& TheStore() {
    // Never destroyed: a worker may still end its read after the program's end.
    static Store* store = new Store;
    return *store;
}

// The same file contents as far as a look can tell: size and modification time. Identity and
// change time are left out: a share may give a new inode at each look.
bool SameContents(const FileFingerprint& a, const FileFingerprint& b) {
    return a.size == b.size && a.modified == b.modified;
}

// The same version of a file the check refused: its change time too, as a version renamed over
// it with the same size and time has another.
bool SameRefused(const FileFingerprint& refused, const FileFingerprint& now) {
    return refused.size >= 0 && SameContents(refused, now) && refused.changed == now.changed;
}

struct ReadResult {
    bool read = false;         // bytes hold the file
    bool unchanged = false;    // the file is as known: nothing read
    bool refusedAgain = false; // the file is the version the check refused: nothing read
    bool refused = false;      // the check refused the bytes read (error, why)
    bool onceSteady = false;   // the check takes the bytes read once the file stays steady
    std::string why;
    std::string bytes;
    FileFingerprint print;
    int error = 0;
    int folderError = 0;
    bool changing = false; // it changed under every read: still being written
    uint32_t at = 0; // TickCount: when the look that found it unchanged began, or the read ended
};

// On the worker: the file open for reading, under its name as it is on disk when the exact name
// is not there.
struct OpenFollowingCase {
    explicit OpenFollowingCase(const std::string& key) : exact(key) {
        if (exact.fd >= 0 || errno != ENOENT) return;
        const std::string path = ResolveExisting(key);
        if (path != key)
            found.emplace(path);
        else
            errno = ENOENT;
    }
    int fd() const { return found ? found->fd : exact.fd; }
    FileToRead exact;
    std::optional<FileToRead> found;
};

// On the worker: every byte of the file, checked against what the file system says of it before
// and after the read, handed to take before the file is closed (a share's close is a round trip
// too). A file known is looked at first, and not read while it is as known; seenChanged is told
// when it is not. A failure looks at the file's folder too; one whose folder answers is read once
// more, as a folder coming back answers a read begun while it failed.
void ReadFile(const std::string& key, const FileFingerprint& known, const FileFingerprint& refused,
              const std::function<void(ReadResult)>& take,
              const std::function<void()>& seenChanged = {}, bool again = true) {
    ReadResult result;
    const auto fail = [&](int error) {
        result.error = error ? error : EIO;
        result.folderError = FolderErrorOf(key);
        if (again && result.folderError == 0 && result.error != ENOENT && !result.changing)
            return ReadFile(key, known, refused, take, {}, false);
        take(result);
    };
    bool changed = false;
    for (int read = 0; read < kReadsOfAChangingFile; ++read) {
        FileFingerprint before, after;
        if (known.size >= 0 || refused.size >= 0) {
            result.at = Clock::TickCount();
            if (!FileFingerprintOf(key, before)) return fail(errno);
            if (known.size >= 0 && SameContents(known, before)) {
                result.unchanged = true;
                result.print = before;
                return take(result);
            }
            if (SameRefused(refused, before)) {
                result.refusedAgain = true;
                return take(result);
            }
            if (read == 0 && known.size >= 0 && seenChanged) seenChanged();
        }
        const OpenFollowingCase file(key);
        std::string bytes;
        if (file.fd() < 0 || !FileFingerprintOfOpen(file.fd(), before)) return fail(errno);
        bool whole = ReadOpenFile(file.fd(), before.size, bytes);
        int cause = errno ? errno : EIO;
        if (const ReadHook& hook = TheReadHook(); whole && hook) {
            if (const int error = hook(key, bytes.size())) whole = false, cause = error;
        }
        if (!FileFingerprintOfOpen(file.fd(), after)) return fail(errno);
        changed = !SameContents(before, after);
        // A read cut short by a writer is read again; one the share cut short is a failure.
        if (!whole && SameContents(before, after)) return fail(cause);
        if (whole && SameContents(before, after) &&
            static_cast<int64_t>(bytes.size()) == after.size) {
            result.read = true;
            result.bytes = std::move(bytes);
            result.print = after;
            result.at = Clock::TickCount();
            return take(std::move(result));
        }
    }
    // It changed at every read, or the share gave fewer bytes than it said the file has.
    result.changing = changed;
    fail(EIO);
}

size_t DiskSize(const Image& image) {
    return image.state == State::Ready && !image.put && image.bytes ? image.bytes->size() : 0;
}

bool Kept(const Store& store, const std::string& key) {
    for (const auto& [holder, keys] : store.kept)
        if (keys.count(key)) return true;
    return false;
}

// Under the lock: images read from disk are dropped, least recently found first, past the most.
void DropOldest(Store& store, const std::string& keep) {
    while (store.diskBytes > store.mostBytes) {
        auto oldest = store.entries.end();
        for (auto at = store.entries.begin(); at != store.entries.end(); ++at) {
            if (at->first == keep || DiskSize(at->second.image) == 0 || at->second.image.reading ||
                Kept(store, at->first))
                continue;
            if (oldest == store.entries.end() || at->second.used < oldest->second.used) oldest = at;
        }
        if (oldest == store.entries.end()) return;
        store.diskBytes -= DiskSize(oldest->second.image);
        store.entries.erase(oldest);
    }
}

// Under the lock: the image of key becomes image.
void Replace(Store& store, Entry& entry, const std::string& key, Image image) {
    store.diskBytes -= DiskSize(entry.image);
    entry.image = std::move(image);
    store.diskBytes += DiskSize(entry.image);
    DropOldest(store, key);
}

// On the worker: the read's result goes in, unless the image was put or dropped since.
void TakeRead(const std::string& key, uint64_t generation, bool keep, ReadResult result) {
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    const auto at = store.entries.find(key);
    if (at == store.entries.end() || at->second.generation != generation) return;
    Entry& entry = at->second;
    Image image = entry.image;
    image.reading = false;
    if (result.refusedAgain) {
        // Still the version refused: as it was.
    } else if (result.unchanged && entry.pending) {
        // A version that may still grow is taken once a look a while after its read finds it
        // as read.
        if (result.at - entry.pending->readAt >= kSteadyMs) {
            image = {State::Ready, entry.pending->bytes, 0, entry.pending->print, false, false, 0};
            entry.readAt = entry.pending->readAt;
            entry.pending.reset();
        }
    } else if (result.unchanged) {
        image.print = result.print;
        image.lookError = image.folderError = 0;
        image.changed = false;
    } else if (result.read && result.onceSteady) {
        entry.pending = Entry::Pending{std::make_shared<const std::string>(std::move(result.bytes)),
                                       result.print, result.at};
        if (keep && image.state == State::Ready) {
            image.changed = true;
            image.lookError = EBUSY;
            image.folderError = 0;
            image.why.clear();
        } else {
            image = {State::Failed, nullptr, EBUSY, {}, false, false, 0};
        }
    } else if (result.read) {
        image = {State::Ready,
                 std::make_shared<const std::string>(std::move(result.bytes)),
                 0,
                 result.print,
                 false,
                 false,
                 0};
        entry.readAt = result.at;
        entry.refused = {};
    } else if (!keep || image.state != State::Ready) {
        image = {State::Failed, nullptr, result.error, {}, false, false, 0};
        image.folderError = result.folderError;
        image.why = result.why;
    } else {
        image.lookError = result.error;
        image.folderError = result.folderError;
        image.why = result.why;
    }
    if (result.refused) entry.refused = result.print;
    if (!result.unchanged && !result.onceSteady && !result.refusedAgain) entry.pending.reset();
    image.endedAt = Clock::TickCount();
    Replace(store, entry, key, std::move(image));
    store.ended.notify_all();
}

// On the worker: a look found the file changed since its image was read, before its read.
void SeenChanged(const std::string& key, uint64_t generation) {
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    const auto at = store.entries.find(key);
    if (at != store.entries.end() && at->second.generation == generation &&
        at->second.image.state == State::Ready)
        at->second.image.changed = true;
}

void TellListeners(const std::string& key) {
    std::vector<Listener> listeners;
    {
        Store& store = TheStore();
        std::lock_guard lock(store.mutex);
        for (const auto& [id, listener] : store.listeners)
            listeners.push_back(listener);
    }
    const Image image = Find(key);
    if (image.state != State::Ready && image.state != State::Failed) return;
    for (const Listener& listener : listeners)
        listener(key, image);
}

} // namespace

WholeRead ReadChecked(const std::string& path) {
    WholeRead whole;
    ReadFile(KeyOf(path), FileFingerprint{}, FileFingerprint{}, [&](ReadResult result) {
        whole = {result.read, std::move(result.bytes), result.print, result.error, result.changing};
    });
    return whole;
}

std::string LaneOf(const std::string& path) {
    return "read:" + std::filesystem::path(KeyOf(path)).parent_path().string();
}

std::string KeyOf(const std::string& path) {
    try {
        return std::filesystem::path(HostPath(path)).lexically_normal().string();
    } catch (const std::exception&) {
        return HostPath(path);
    }
}

void Request(const std::string& path, Again again, Order order, Check check) {
    const std::string key = KeyOf(path);
    Store& store = TheStore();
    uint64_t generation = 0;
    FileFingerprint known; // size -1: read whatever the file is
    FileFingerprint refused;
    {
        std::lock_guard lock(store.mutex);
        Entry& entry = store.entries[key];
        Image& image = entry.image;
        const bool stale = again != Again::No && image.state == State::Ready && !image.put;
        if (image.reading || !(image.state == State::None || image.state == State::Failed || stale))
            return;
        if (stale) known = image.print;
        // A version waiting to be taken is looked at, not read again.
        if (entry.pending) known = entry.pending->print;
        refused = entry.refused;
        if (image.state == State::None) image.state = State::Reading;
        image.reading = true;
        generation = entry.generation = ++store.generations;
    }
    FileWork::Post(
        LaneOf(key), "Reading " + key,
        [key, known, refused, generation, keep = again == Again::IfChangedKeeping, check] {
            ReadFile(
                key, known, refused,
                [&](ReadResult result) {
                    const int error = result.read && check ? check(result.bytes, result.why) : 0;
                    if (error == kOnceSteady) {
                        result.onceSteady = true;
                    } else if (error != 0) {
                        result.read = false;
                        result.refused = true;
                        result.error = error;
                        result.bytes.clear();
                    }
                    TakeRead(key, generation, keep, std::move(result));
                },
                [&] {
                    if (keep) SeenChanged(key, generation);
                });
        },
        [key] { TellListeners(key); },
        FileWork::Turn{order == Order::InTurn                 ? 0
                       : known.size >= 0 || refused.size >= 0 ? kLooksAtOnce
                                                              : kReadsAtOnce});
}

Image Find(const std::string& path) {
    const std::string key = KeyOf(path);
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    const auto at = store.entries.find(key);
    if (at == store.entries.end()) return {};
    at->second.used = ++store.clock;
    return at->second.image;
}

void Put(const std::string& path, std::string bytes) {
    const std::string key = KeyOf(path);
    Store& store = TheStore();
    auto shared = std::make_shared<const std::string>(std::move(bytes));
    FileFingerprint print;
    print.size = -1;
    std::lock_guard lock(store.mutex);
    Entry& entry = store.entries[key];
    entry.generation = ++store.generations;
    entry.used = ++store.clock;
    // The program's own bytes: no version read before them waits or was refused.
    entry.pending.reset();
    entry.refused = {};
    Replace(store, entry, key, {State::Ready, std::move(shared), 0, print, true, false});
    store.ended.notify_all();
}

void Patch(const std::string& path, size_t offset, const std::string& bytes) {
    const std::string key = KeyOf(path);
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    const auto at = store.entries.find(key);
    if (at == store.entries.end()) return;
    Entry& entry = at->second;
    Image image = entry.image;
    if (image.state != State::Ready || image.put || !image.bytes) {
        store.diskBytes -= DiskSize(entry.image);
        store.entries.erase(at);
        store.ended.notify_all();
        return;
    }
    std::string patched = *image.bytes;
    if (patched.size() < offset + bytes.size()) patched.resize(offset + bytes.size(), '\0');
    patched.replace(offset, bytes.size(), bytes);
    image.bytes = std::make_shared<const std::string>(std::move(patched));
    image.print.size = -1; // no longer the file as last looked at
    image.reading = false; // a read running may have missed the write: it is dropped
    entry.generation = ++store.generations;
    Replace(store, entry, key, std::move(image));
    store.ended.notify_all();
}

void Forget(const std::string& path) {
    const std::string key = KeyOf(path);
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    const auto at = store.entries.find(key);
    if (at == store.entries.end()) return;
    store.diskBytes -= DiskSize(at->second.image);
    store.entries.erase(at);
    store.ended.notify_all();
}

bool WaitFor(const std::string& path, int milliseconds) {
    const std::string key = KeyOf(path);
    Store& store = TheStore();
    std::unique_lock lock(store.mutex);
    return store.ended.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] {
        const auto at = store.entries.find(key);
        return at == store.entries.end() || !at->second.image.reading;
    });
}

void SetReadHook(ReadHook hook) {
    TheReadHook() = std::move(hook);
}

void SetMostBytes(size_t bytes) {
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    store.mostBytes = bytes ? bytes : kMostBytes;
}

void Keep(const std::string& holder, const std::vector<std::string>& paths) {
    std::set<std::string> keys;
    for (const std::string& path : paths)
        keys.insert(KeyOf(path));
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    if (keys.empty())
        store.kept.erase(holder);
    else
        store.kept[holder] = std::move(keys);
}

int Listen(Listener listener) {
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    const int id = store.nextListener++;
    store.listeners[id] = std::move(listener);
    return id;
}

void Unlisten(int id) {
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    store.listeners.erase(id);
}

} // namespace Platform::FileImages
