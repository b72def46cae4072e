// Audiowall parts: the part table, opening and closing the list files, start-up reset and
// dated backups.
#include "carts/PlayerTable.h"
#include "carts/Vantor_Cart_Routines.h"
#include "carts/Vantor_Cart_Routines_Internal.h"
#include "core/GeneralFunctions.h"
#include "platform/Clock.h"
#include "platform/FileImages.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/VB.h"

#include <algorithm>
#include <map>

namespace Vantor_Cart_Routines {

using namespace Internal;

int16_t GetCartPart(int32_t cartNumber) {
    if (cartNumber < 0 || cartNumber > 10 * kCartsPerPart) return kPartCount;
    if (cartNumber == 0) return 0;
    return static_cast<int16_t>((cartNumber - 1) / kCartsPerPart + 1);
}

namespace Internal {

int32_t RecordNumber(int32_t cartNumber) {
    return cartNumber - (GetCartPart(cartNumber) - 1) * kCartsPerPart;
}

int ReopenPartList(int part) {
    AudiowallPart& entry = Part(part);
    if (entry.FileNumber <= 0) return Platform::errBadFileNameOrNumber;
    int closeError = entry.ListFile.Close();
    entry.IsOpen = false;
    int openError = entry.ListFile.Open(entry.ListFilePath, kListEntryLength);
    entry.IsOpen = openError == Platform::errNone;
    return openError != Platform::errNone ? openError : closeError;
}

} // namespace Internal

bool ReopenPartListFile(int32_t partNumber) {
    if (partNumber < 1 || partNumber > kPartCount) return false;
    return ReopenPartList(partNumber) == Platform::errNone;
}

void CloseAudiowallParts() {
    Carts::State().ConnectingOnWorker = false;
    for (int p = 1; p <= kPartCount; ++p) {
        AudiowallPart& entry = Part(p);
        if (entry.FileNumber > 0) entry.ListFile.Close();
        entry.ListFileName.clear();
        entry.IsOpen = false;
        entry.Status = PartNotExamined;
    }
}

void ResetCartData() {
    Carts::CartsState& state = Carts::State();
    state.PlayerStateNames.fill(std::string(8, ' '));
    const std::pair<int, const char*> names[] = {
        {CartPlayers::Seeking, "Seeking"},   {CartPlayers::Playing, "Playing"},
        {CartPlayers::Paused, "Paused"},     {CartPlayers::Cued, "Cued"},
        {CartPlayers::Selected, "Selected"}, {CartPlayers::Empty, "Empty"}};
    for (const auto& [status, name] : names)
        state.PlayerStateNames[static_cast<size_t>(status)] = VB::FixedLength(name, 8);

    CartRecord blank;
    blank.TotalLength = -1;
    blank.PlayLength = -1;
    state.BlankCartRecord = blank;
    state.BlankListEntry = CartRecordToListEntry(blank);

    AudioSettings::AudioSettingsRecord& audio = MainSettings::Settings().Audio;
    audio.MaintainLegacyCartList = 1;
    audio.PlayCartsInstantly = -1;
    if (state.CartRangeFirst == 0) {
        state.CartRangeFirst = 1;
        state.CartRangeLast = 99999;
    }
}

void InitialiseCartData() {
    for (int player = 1; player <= CartPlayers::kMaxPlayers; ++player)
        CartPlayers::State().PlayerTable[static_cast<size_t>(player)].Status = CartPlayers::Empty;
    ResetCartData();
}

namespace {

int LastPartOf(int32_t noCarts) {
    return GetCartPart(noCarts);
}

int LastPart() {
    return LastPartOf(NoCarts());
}

int RecordsInPart(int part, int32_t noCarts) {
    return part == LastPartOf(noCarts) ? noCarts - (part - 1) * kCartsPerPart : kCartsPerPart;
}

// Marks every configured part that shares folder `location` found or missing.
void SetStatusOfFolder(const std::string& location, int32_t status) {
    for (int p = 1; p <= LastPart(); ++p)
        if (VB::Trim(Part(p).Location) == location) Part(p).Status = status;
}

void ExamineFolder(int part, bool quiet) {
    std::string location = VB::Trim(Part(part).Location);
    if (GeneralFunctions::DirectoryExists(location)) {
        SetStatusOfFolder(location, PartFound);
        return;
    }
    if (!quiet)
        GeneralFunctions::FormatErrorMessage(
            "connecting part(s) of the Audio Wall because the directory: "
            "\n\n\"" +
                location + "\"\n\n could not be found",
            0, false);
    SetStatusOfFolder(location, PartMissing);
}

// On any thread: fills records of the open list file from the last whole record up to records
// with the blank entry, then reopens the file; a half record at the end of the file is
// overwritten rather than left behind.
int PadList(Platform::RecordFile& file, const std::string& path, int records,
            const ListEntryBytes& blank) {
    int64_t length = file.Length();
    if (length < 0) return Platform::errDeviceIO;
    if (static_cast<double>(length) / kListEntryLength >= records) return Platform::errNone;
    for (int64_t r = length / static_cast<int64_t>(kListEntryLength) + 1; r <= records; ++r) {
        int error = file.Write(r, blank.data());
        if (error != Platform::errNone) return error;
    }
    int closeError = file.Close();
    int openError = file.Open(path, kListEntryLength);
    return openError != Platform::errNone ? openError : closeError;
}

ListEntryBytes BlankEntryBytes() {
    return EncodeListEntry(Carts::State().BlankListEntry);
}

// Cart records are read from the list's image (read by a worker): connecting reads it afresh.
void RequestListImage(const std::string& path) {
    Platform::FileImages::Forget(path);
    Platform::FileImages::Request(path);
}

// The same, waiting a little for it, as a start does.
void ReadListImage(const std::string& path) {
    constexpr int kConnectWaitMs = 3000;
    RequestListImage(path);
    Platform::FileImages::WaitFor(path, kConnectWaitMs);
}

// The part's list file open under its file number, from now on.
void TakeListFile(AudiowallPart& entry) {
    if (entry.FileNumber < 1) {
        entry.FileNumber = ++Carts::State().LastFileNumber;
    } else {
        entry.ListFile.Close();
        entry.IsOpen = false;
    }
}

int OpenPartList(int part) {
    AudiowallPart& entry = Part(part);
    TakeListFile(entry);
    int error = entry.ListFile.Open(entry.ListFilePath, kListEntryLength);
    if (error != Platform::errNone) return error;
    entry.Status = PartFound;
    entry.IsOpen = true;
    error = PadList(entry.ListFile, entry.ListFilePath, RecordsInPart(part, NoCarts()),
                    BlankEntryBytes());
    entry.IsOpen = entry.ListFile.IsOpen();
    ReadListImage(entry.ListFilePath);
    return error;
}

void TraceListError(int part, const std::string& path, int error) {
    if (error == Platform::errNone) return;
    GeneralFunctions::WriteDebugLine("ConnectAudiowallParts: part " + std::to_string(part) + " " +
                                         path + " error " + std::to_string(error),
                                     -1);
}

} // namespace

int32_t ConnectAudiowallParts(int16_t partNumber, bool quiet) {
    if (Carts::State().ConnectingOnWorker) return -1;
    ResetCartData();
    if (partNumber < 0 || partNumber > kPartCount) return -1;
    int first = partNumber == 0 ? 1 : partNumber;
    int last = partNumber == 0 ? LastPart() : partNumber;

    int missing = 0;
    for (int p = first; p <= last; ++p) {
        AudiowallPart& entry = Part(p);
        if (VB::Trim(entry.Location).empty()) {
            ++missing;
        } else {
            if (entry.ListFileName.empty()) entry.ListFileName = PartListFileName(p);
            entry.ListFilePath = Platform::JoinPath(entry.Location, entry.ListFileName);
        }
        entry.Status = PartNotExamined;
    }
    if (missing > 0) {
        if (!quiet)
            Platform::MsgBox(std::to_string(missing) +
                                 " locations of the AudioWall have not been set : Please check "
                                 "your configuration.",
                             Platform::vbExclamation | Platform::vbOKOnly);
        return -1;
    }

    for (int p = first; p <= last; ++p) {
        AudiowallPart& entry = Part(p);
        int answer = Platform::vbYes;
        if (entry.Status == PartNotExamined) ExamineFolder(p, quiet);
        if (entry.Status != PartFound) continue;
        if (GeneralFunctions::SafeFileLen(entry.ListFilePath) < 0 && !quiet) {
            answer = Platform::MsgBox("Part " + std::to_string(p) +
                                          " of the AudioWall has not been found.\nDo you wish to "
                                          "create it in :\n" +
                                          entry.ListFilePath,
                                      Platform::vbYesNoCancel | Platform::vbQuestion);
            if (answer == Platform::vbCancel) return -1;
        }
        if (answer != Platform::vbYes) continue;
        TraceListError(p, entry.ListFilePath, OpenPartList(p));
    }

    if (partNumber >= 1) return Part(partNumber).Status == PartFound ? 0 : -1;
    for (int p = 1; p <= LastPart(); ++p)
        if (Part(p).Status == PartFound) return 0;
    return -1;
}

std::string PartListFileName(int part) {
    return "Carts" + std::to_string(part) + ".lst";
}

std::vector<std::string> PartLocations() {
    std::vector<std::string> locations(kPartCount + 1);
    for (int p = 1; p <= kPartCount; ++p)
        locations[static_cast<size_t>(p)] = Part(p).Location;
    return locations;
}

void BackupAudiowallLists(bool force) {
    BackupAudiowallLists(PartLocations(), Platform::Clock::Today(), force);
}

void BackupAudiowallLists(const std::vector<std::string>& locations, int32_t day, bool force) {
    for (size_t p = 1; p < locations.size(); ++p) {
        const std::string& location = locations[p];
        if (location.empty()) continue;
        std::string listName = "Carts" + std::to_string(p) + ".LST";
        std::string source = Platform::JoinPath(location, listName);
        if (!Platform::FileExists(source)) continue;
        std::string dated =
            Platform::JoinPath(location, "Backups/" + VB::FormatDate(day, "yyyy-mm-dd"));
        if (Platform::FileExists(Platform::JoinPath(dated, listName)) && !force) continue;
        std::string title = "Backing up Audio Wall lists - Part " + std::to_string(p);
        // Into the folder, made when missing.
        if (GeneralFunctions::ShellFileOperation(source, dated + "/", title, 0, false, false) != 0)
            return;
    }
}

PartsOpened OpenPartsHere(const std::vector<std::string>& locations, int32_t noCarts,
                          const ListEntryBytes& blank, bool create) {
    PartsOpened opened;
    opened.noCarts = noCarts;
    const int last = std::min(LastPartOf(noCarts), kPartCount);
    for (int p = 1; p <= last; ++p)
        if (VB::Trim(locations.at(static_cast<size_t>(p))).empty()) ++opened.unset;
    if (opened.unset > 0) return opened;
    std::map<std::string, bool> folders; // found or not, by folder
    for (int p = 1; p <= last; ++p) {
        PartOpened& part = opened.parts[static_cast<size_t>(p)];
        const std::string location = VB::Trim(locations[static_cast<size_t>(p)]);
        part.path = Platform::JoinPath(locations[static_cast<size_t>(p)], PartListFileName(p));
        if (!folders.count(location)) folders[location] = Platform::DirectoryExists(location);
        part.status = folders[location] ? PartFound : PartMissing;
        if (part.status != PartFound) continue;
        part.existed = GeneralFunctions::SafeFileLen(part.path) >= 0;
        if (!part.existed && !create) continue;
        part.error = part.file.Open(part.path, kListEntryLength);
        if (part.error == Platform::errNone)
            part.error = PadList(part.file, part.path, RecordsInPart(p, noCarts), blank);
    }
    return opened;
}

bool EveryPartOpened(const PartsOpened& opened) {
    if (opened.unset > 0) return false;
    for (int p = 1; p <= std::min(LastPartOf(opened.noCarts), kPartCount); ++p) {
        const PartOpened& part = opened.parts[static_cast<size_t>(p)];
        if (part.status != PartFound || !part.existed || part.error != Platform::errNone)
            return false;
    }
    return true;
}

int32_t TakeOpenedParts(PartsOpened& opened) {
    if (opened.unset > 0) return -1;
    bool found = false;
    for (int p = 1; p <= std::min(LastPartOf(opened.noCarts), kPartCount); ++p) {
        AudiowallPart& entry = Part(p);
        PartOpened& part = opened.parts[static_cast<size_t>(p)];
        entry.ListFileName = PartListFileName(p);
        entry.ListFilePath = part.path;
        entry.Status = part.status;
        if (part.status != PartFound) continue;
        found = true;
        if (part.file.IsOpen()) {
            TakeListFile(entry);
            entry.ListFile = std::move(part.file);
            entry.IsOpen = true;
            RequestListImage(entry.ListFilePath);
        }
        TraceListError(p, entry.ListFilePath, part.error);
    }
    return found ? 0 : -1;
}

} // namespace Vantor_Cart_Routines
