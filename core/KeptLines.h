#pragma once
// Lines of the day files the scheduling side reads (reconciliation, errors) and of small record
// files: each written whole, and kept in order while its file refuses it, until the file takes
// lines again. Each failure and return is told once (GeneralFunctions::TellProblem).
#include <cstddef>
#include <string>

namespace KeptLines {

// What is kept in all, at the most; past it lines are lost, counted and told.
constexpr size_t kLimitBytes = size_t{1} << 20;

// Appends line and CR LF to fileName (the path chosen when the line was made): after the
// file's kept lines, and kept behind them when it refuses it. A line counts as written once it
// is whole in the file, where the program and any reader find it after a kill; it is then put
// on disk (fdatasync, and a new file's folder entry) off this thread, in order, for a power
// cut, and a failed sync is told. Kept lines are tried again at the next line for their file
// and about each second while the event loop runs. Never throws.
void Append(const std::string& fileName, const std::string& line);

// Lines kept in all.
size_t Count();

// Writes each file's kept lines now, as far as it takes them.
void RetryNow();

// The last try as the program ends, waiting for every sync: what is still kept is told lost,
// for each file.
void WriteBeforeEnd();

} // namespace KeptLines
