#include "breaks/LogEditing.h"

#include "breaks/AdvertLog_FN.h"
#include "breaks/BreaksState.h"
#include "breaks/LogFetcher.h"
#include "breaks/ZEL_Common.h"
#include "breaks/ZEL_Specific.h"
#include "carts/Vantor_Cart_Routines.h"
#include "core/GeneralFunctions.h"
#include "platform/FileImages.h"
#include "platform/MessageBox.h"
#include "platform/VB.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace ZEL_Common {

namespace {

CartChooser chooser;

// A line of the file with its own line end, so that untouched bytes are copied exactly.
struct RawLine {
    std::string text;
    std::string ending; // "\r\n", "\n" or "" (the last line)
    int32_t start = 0;  // 1-based position of its first byte
    int32_t Next() const { return start + static_cast<int32_t>(text.size() + ending.size()); }
    bool Empty() const { return VB::Trim(text).empty(); }
    std::string Whole() const { return text + ending; }
};

std::vector<RawLine> SplitLines(const std::string& bytes) {
    std::vector<RawLine> lines;
    size_t at = 0;
    while (at < bytes.size()) {
        RawLine line;
        line.start = static_cast<int32_t>(at) + 1;
        const size_t lf = bytes.find('\n', at);
        const size_t end = lf == std::string::npos ? bytes.size() : lf;
        const bool cr = end > at && bytes[end - 1] == '\r' && lf != std::string::npos;
        line.text = bytes.substr(at, end - at - (cr ? 1 : 0));
        line.ending = lf == std::string::npos ? "" : (cr ? "\r\n" : "\n");
        lines.push_back(line);
        at = lf == std::string::npos ? bytes.size() : lf + 1;
    }
    return lines;
}

bool OfSplit(int16_t Split, const RawLine& line) {
    return ZEL_Common::LineMatchesSplit(Split, VB::Trim(line.text));
}

void Problem(const std::string& text, const std::string& description) {
    Platform::MsgBox(text + "\nThe error was : " + description, Platform::vbInformation);
}

bool MayEdit(int16_t Split, int32_t FilePos) {
    const Breaks::BreaksState& state = Breaks::State();
    const SplitRecord* split = Breaks::Split(Split);
    return split && FilePos > 0 && split->LogFileNumber != 0 && !state.BreakRunning &&
           !state.LogCopyInProgress;
}

// The edits of each working log not yet written, each with its number, in the order made.
struct Edits {
    uint64_t made = 0;
    std::vector<std::pair<uint64_t, std::string>> unwritten;
};
std::map<std::string, Edits>& EditsOf() {
    static std::map<std::string, Edits> edits; // on the event loop
    return edits;
}

// The program ends before the edits are written: each is said lost, in the error file too.
void EditsLost(int16_t Split, const std::string& working) {
    for (const auto& [number, edit] : EditsOf()[working].unwritten) {
        const std::string problem = "The edit of the Log file " + working + " (" + edit +
                                    ") lost: the program ended before it was written";
        ZEL_Specific::WriteErrorLog(Split, problem);
        GeneralFunctions::TellProblem(problem);
    }
    EditsOf().erase(working);
}

// The end of edit number's write, on the event loop: a failure is said once until a write
// works, and the edit, kept in memory, is written again at the next look of the log or edit.
void EditWritten(int16_t Split, const std::string& working, uint64_t number, int error) {
    GeneralFunctions::FailureEpisode& episode = Breaks::State().editWrites;
    if (error == 0) {
        auto& unwritten = EditsOf()[working].unwritten;
        std::erase_if(unwritten, [number](const auto& edit) { return edit.first <= number; });
        if (episode.Worked())
            GeneralFunctions::TellProblem("The edited Log file " + working + " was written again");
        return;
    }
    if (!episode.Failed()) return;
    const std::string cause = GeneralFunctions::CauseText(error);
    const std::string problem = "There was a problem writing the edited Log file " + working;
    ZEL_Specific::WriteErrorLog(Split, "[Code:E" +
                                           std::to_string(Platform::ErrorNumberOfErrno(error)) +
                                           "]" + problem + ": " + cause);
    GeneralFunctions::TellProblem(problem + ": " + cause);
    Problem(problem + "; it is kept and written again.", cause);
}

// The edited bytes become the working log: at once in memory, where the split reads it, and
// whole on disk on the log's store lane, after any delivery or edit made before; the log is
// reopened.
bool ReplaceWorkingLog(int16_t Split, const std::string& bytes, const std::string& edit) {
    SplitRecord& split = *Breaks::Split(Split);
    bool& copying = Breaks::State().LogCopyInProgress;
    const std::string working = split.WorkingLogPath;
    Edits& edits = EditsOf()[working];
    const uint64_t number = ++edits.made;
    edits.unwritten.emplace_back(number, edit);
    copying = true;
    CloseLogFile(Split);
    LogFetcher::Store(
        working, std::make_shared<const std::string>(bytes),
        [Split, working, number](int error) { EditWritten(Split, working, number, error); },
        [Split, working] { EditsLost(Split, working); });
    OpenLogFile(Split, working);
    copying = false;
    return true;
}

// The working log as the split reads it: its image.
bool WorkingBytes(int16_t Split, std::string& bytes) {
    const Platform::FileImages::Image image =
        Platform::FileImages::Find(Breaks::Split(Split)->WorkingLogPath);
    if (image.state != Platform::FileImages::State::Ready || !image.bytes) return false;
    bytes = *image.bytes;
    return true;
}

} // namespace

void SetCartChooser(CartChooser c) {
    chooser = std::move(c);
}

bool InsertAdvertIntoLogFile(int16_t Split, int32_t FilePos, int32_t CartNumber) {
    if (!MayEdit(Split, FilePos)) return false;
    if (CartNumber == 0 && chooser) CartNumber = chooser();
    Vantor_Cart_Routines::CartRecord rec;
    if (CartNumber <= 0 || Vantor_Cart_Routines::ReadCart(rec, CartNumber) != 0 ||
        rec.TotalLength <= 0)
        return false;
    std::string bytes;
    if (!WorkingBytes(Split, bytes)) return false;
    const std::vector<RawLine> lines = SplitLines(bytes);
    if (lines.empty()) return false;
    // The new line goes in before line k: the log's first line when FilePos is 1, else the
    // line after one that ends where FilePos starts (k = lines.size(): at the end).
    const auto goesBefore = [&](size_t k) {
        return k == 0 ? FilePos == 1
                      : lines[k - 1].Next() == FilePos && !lines[k - 1].ending.empty();
    };
    size_t k = 0;
    while (k <= lines.size() && !goesBefore(k))
        ++k;
    if (k > lines.size()) return false;
    // The time and chain come from the line above unless there is none, or it is empty or of
    // another chain (the new line must play in this split's break), else from the line at
    // FilePos.
    const bool above = k > 0 && !lines[k - 1].Empty() && OfSplit(Split, lines[k - 1]);
    const RawLine& model = above || k == lines.size() ? lines[k - 1] : lines[k];
    const std::string ending = k > 0                     ? lines[k - 1].ending
                               : lines[0].ending.empty() ? std::string("\r\n")
                                                         : lines[0].ending;
    std::string text;
    const std::string description = Vantor_Cart_Routines::GetCartDescription(rec, true, text);
    const bool shortForm = model.text.size() >= 6 && model.text[5] == '|';
    const size_t at = static_cast<size_t>(FilePos - 1);
    const std::string out =
        bytes.substr(0, at) +
        AdvertLog_FN::BuildLogLine(AdvertLog_FN::GetLineTime(model.text),
                                   AdvertLog_FN::GetLineChainCode(model.text), CartNumber,
                                   description, "", rec.PlayLength, shortForm) +
        ending + bytes.substr(at);
    return ReplaceWorkingLog(Split, out,
                             "cart " + std::to_string(CartNumber) + " inserted at byte " +
                                 std::to_string(FilePos));
}

bool RemoveAdvertFromLogFile(int16_t Split, int32_t FilePos) {
    if (!MayEdit(Split, FilePos)) return false;
    std::string bytes;
    if (!WorkingBytes(Split, bytes)) return false;
    const std::vector<RawLine> lines = SplitLines(bytes);
    size_t removed = 0;
    while (removed < lines.size() && lines[removed].start < FilePos)
        ++removed;
    if (removed >= lines.size()) return false;
    std::string out = bytes.substr(0, static_cast<size_t>(lines[removed].start - 1));
    size_t rest = removed + 1;
    const bool emptyBefore = removed > 0 && lines[removed - 1].Empty();
    if (rest < lines.size() && lines[rest].Empty() && emptyBefore) ++rest;
    if (rest < lines.size()) out += bytes.substr(static_cast<size_t>(lines[rest].start - 1));
    return ReplaceWorkingLog(Split, out,
                             "the line at byte " + std::to_string(lines[removed].start) +
                                 " removed: " + VB::Trim(lines[removed].text));
}

} // namespace ZEL_Common
