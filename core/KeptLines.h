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
// (KeepOnThisMachine), or at once where that disk cannot take it; a line counts as written once it
// is whole in the file, where the program and any reader find it after a kill. It is then put on
// disk (fdatasync, and a new file's folder entry) on a lane of its own for a power cut, and a
// failed sync is told. Lines a file refuses are tried again about each second while the event loop
// runs. Lines keep their order within a file; a line waits for an older line of another file until
// that one is written or on this machine's disk (so a file that hangs holds no other back). Never
// throws.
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
// not hold it from its place on; lines past the limit are told lost with their count, a damaged
// record is left out alone, told with its line, and the file is rewritten to what it still holds
// (and emptied once every line is written). A file that cannot be written is read all the same.
// Call once at start-up, before the first line or read. An empty path lets go of it and keeps no
// such file from now on. Returns why the start must stop, empty when it goes on: another copy
// of the program holds the file (it is not read).
std::string KeepOnThisMachine(const std::string& path);

// Lets go of the lines kept for files that keep() refuses (files the settings no longer name)
// once their file refuses them, each file's told once with their count.
void LetGoUnless(const std::function<bool(const std::string& fileName)>& keep);

// Lines waiting or kept in all.
size_t Count();

// Sends each file's kept lines to its writer now.
void RetryNow();

// The last try as the program ends: waits at most kEndWaitMs for the lines and their syncs,
// whatever a disk does; what is still not written is told, with its count, for each file: kept
// on this machine for the next start, or lost where this machine's file did not take it.
void WriteBeforeEnd();

} // namespace KeptLines
