#pragma once
// Lines of the day files the scheduling side reads (reconciliation, errors) and of small record
// files: appended whole, in order, on a writer lane of their file (Platform::FileWork), never on
// the event loop; kept in memory, in order, while the file refuses them or another program holds
// its lock, until it takes lines again. Each failure and return is told once
// (GeneralFunctions::TellProblem).
#include <cstddef>
#include <functional>
#include <future>
#include <string>
#include <vector>

namespace KeptLines {

// What is kept for one file at the most (lines waiting for its writer too); past it its lines are
// lost, counted and told.
constexpr size_t kLimitBytes = size_t{1} << 20;

// How long a write waits for another program's lock on the file before it gives up for this
// try (the lines stay kept).
constexpr int kLockWaitMs = 2000;

// How long the program's end waits for lines and syncs still under way.
constexpr int kEndWaitMs = 3000;

// Appends line and CR LF to fileName (the path chosen when the line was made), after the file's
// kept lines. The writer appends every line waiting in one write, under an exclusive lock, once
// their place in the file (its size before the write) is on this machine's disk
// (KeepOnThisMachine), or at once where that disk cannot take it; a line counts as written once
// it is whole in the file, where the program and any reader find it after a kill. It is then put
// on disk (fdatasync, and a new file's folder entry) on a lane of its own, and a failed sync is
// told; only then does this machine's disk count it written, so that a power cut leaves it in
// its file or kept there. Lines a file refuses are tried again about each second while the event
// loop runs. Lines keep their order within a file; a line waits for an older line of another
// file until that one is written or on this machine's disk (so a file that hangs holds no other
// back; without that disk none waits). While this machine's disk takes no records, a line it
// holds waits there (its count could not follow, and a collector emptying its file would leave
// the next start to write it again), and the later lines, on no disk, go in before it. What the
// file holds is looked at under its lock, so a write of a copy that ended while that write hung
// lands first. Never throws.
void Append(const std::string& fileName, const std::string& line);

// How a read of a file with its lines went: the file's bytes, then its lines asked to be
// appended before the read and not yet in it; error 0, or the errno of a failed read (a missing
// file reads as empty).
struct FileText {
    int error = 0;
    std::string text;
};
using TextReader = std::function<void(const FileText& read)>;
// Reads fileName on its writer lane, in order with its lines; done, when given, runs on the
// event loop with the answer, which the future holds too as soon as it is read (a caller may
// wait a bounded time for it). Never throws.
std::shared_future<FileText> Read(const std::string& fileName, TextReader done = {});

// The lines kept for fileName now, not yet in it, with their CR LF.
std::string Waiting(const std::string& fileName);

// Keeps every line not yet in its file in a file of this machine's own disk at path as well
// (KeptFile.h), held open and locked for the program's life, with each line's place before it is
// written. Every record goes to it on one lane, in order; lines one file holds back go to others
// once this file holds them on disk. The lines path holds from an earlier run (killed, or ended
// with lines not written) are queued again first, in order, each written only where its file does
// not hold it from its place on (one that may have gone in since, where the file no longer shows
// it, is told before it goes in again); lines past the limit are told lost with their count once
// the file no longer holds it, a damaged record is left out alone, told with its line, and the
// file is rewritten to what it still holds (and emptied once every line is written). A file that
// cannot be written is read all the same, its lines waiting there. Call once at start-up, before
// the first line or read. An empty path lets go of it and keeps no such file from now on. Returns
// why the start must stop, empty when it goes on: a running copy of the program holds the file
// (it is not read); one that has ended its run while a thread of it waits on a hung share does
// not, and its file is taken. The kept files at the earlier places (an earlier build's, the
// settings' earlier folder) are read too, each within a few seconds (one that does not answer is
// told, and read at a later start), their lines queued before path's; each is removed once path
// holds its lines on disk, and path records it taken until then, so no start reads them twice.
std::string KeepOnThisMachine(const std::string& path,
                              const std::vector<std::string>& earlier = {});

// Lets go of the lines kept for files that keep() refuses (files the settings no longer name)
// once their file refuses them, each file's told once with their count.
void LetGoUnless(const std::function<bool(const std::string& fileName)>& keep);

// Lines waiting or kept in all.
size_t Count();

// Sends each file's kept lines to its writer now.
void RetryNow();

// The last try as the program ends: waits at most kEndWaitMs for the lines and their syncs,
// whatever a disk does; what is still not written is told, with its count, for each file: kept
// on this machine for the next start, inside a write that has not ended, or lost where this
// machine's file did not take it.
void WriteBeforeEnd();

// The run ends: no writer puts a line in from now on (one inside its write ends it), and this
// machine's file is let go, so that the next start takes it at once, whatever a hung share still
// holds here. After WriteBeforeEnd, as the program ends.
void EndOfRun();

} // namespace KeptLines
