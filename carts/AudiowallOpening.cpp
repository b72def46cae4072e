#include "carts/AudiowallOpening.h"

#include "carts/AudioSettingsLoader.h"
#include "carts/CartsState.h"
#include "carts/Vantor_Cart_Routines.h"
#include "core/GeneralFunctions.h"
#include "platform/Clock.h"
#include "platform/FileImages.h"
#include "platform/FileWork.h"
#include "platform/Files.h"
#include "platform/VB.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <set>
#include <vector>

namespace Vantor_Cart_Routines {
namespace {

using Steady = std::chrono::steady_clock;

// What a worker read and opened once the share answered.
struct Opening {
    AudioSettings::AudiowallFile file;
    PartsOpened parts;
};

// Why no part was connected.
std::string WhyNotConnected(const PartsOpened& opened, const std::vector<std::string>& locations) {
    if (opened.unset > 0)
        return std::to_string(opened.unset) + " of its locations have not been set";
    for (size_t p = 1; p < opened.parts.size(); ++p)
        if (opened.parts[p].status == PartMissing)
            return "the folder " + locations[p] + " could not be found";
    return "no part was found";
}

void Connected(Opening& opening, const std::vector<std::string>& locations, double seconds) {
    Carts::CartsState& carts = Carts::State();
    if (!carts.ConnectingOnWorker) return; // closed meanwhile
    carts.ConnectingOnWorker = false;
    AudioSettings::ApplyAudiowallSettings(opening.file);
    ResetCartData();
    const std::string took = std::to_string(static_cast<int64_t>(seconds)) + " s";
    const std::string wall = "The audiowall " + locations[1] + " answers after " + took;
    if (TakeOpenedParts(opening.parts) == 0)
        GeneralFunctions::TellProblem(wall + ": it is connected, and its adverts play");
    else
        GeneralFunctions::TellProblem(wall + ", but it cannot be connected (" +
                                      WhyNotConnected(opening.parts, locations) +
                                      "): its adverts are passed over");
}

} // namespace

std::string AudiowallNotAnswering(int milliseconds) {
    namespace Images = Platform::FileImages;
    const std::vector<std::string> locations = PartLocations();
    std::vector<std::string> files;
    if (!VB::Trim(locations[1]).empty())
        files.push_back(AudioSettings::AudiowallFilePath(locations[1]));
    std::set<std::string> folders;
    for (int p = 1; p <= kPartCount; ++p) {
        const std::string& location = locations[static_cast<size_t>(p)];
        if (!VB::Trim(location).empty() && folders.insert(VB::Trim(location)).second)
            files.push_back(Platform::JoinPath(location, PartListFileName(p)));
    }
    for (const std::string& file : files)
        Images::Request(file);
    const auto until = Steady::now() + std::chrono::milliseconds(milliseconds);
    for (const std::string& file : files) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Steady::now());
        if (!Images::WaitFor(file, static_cast<int>(std::max<int64_t>(0, left.count()))))
            return file;
    }
    // Connecting reads the lists afresh.
    for (const std::string& file : files)
        Images::Forget(file);
    return "";
}

void ConnectAudiowallWhenItAnswers(const std::string& unanswered) {
    Carts::CartsState& carts = Carts::State();
    carts.ConnectingOnWorker = true;
    AudioSettings::ApplyAudiowallSettings({}); // until it is read
    ResetCartData();
    const std::vector<std::string> locations = PartLocations();
    const ListEntryBytes blank = EncodeListEntry(carts.BlankListEntry);
    const int32_t day = Platform::Clock::Today();
    GeneralFunctions::TellProblem(
        "The audiowall does not answer: " + unanswered + " is not read after " +
        std::to_string(kAnswerWaitMs / 1000) +
        " s. Start-up goes on without it: adverts whose audio is not read are passed over, and "
        "the audiowall is connected once it answers");
    auto opening = std::make_shared<Opening>();
    const Steady::time_point asked = Steady::now();
    // In turn behind the reads waiting on the share, on their lane.
    Platform::FileWork::Post(
        Platform::FileImages::LaneOf(unanswered), "Connecting the audiowall " + locations[1],
        [opening, locations, blank, day] {
            opening->file = AudioSettings::ReadAudiowallSettings(locations[1]);
            if (opening->file.located && opening->file.located->OlderThanLists)
                AudioSettings::UpgradeAudiowallFile(locations[1], locations, day);
            opening->parts = OpenPartsHere(locations, opening->file.NoCarts, blank);
        },
        [opening, locations, asked] {
            Connected(*opening, locations,
                      std::chrono::duration<double>(Steady::now() - asked).count());
        });
}

} // namespace Vantor_Cart_Routines
