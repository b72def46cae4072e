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
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace Vantor_Cart_Routines {
namespace {

using Steady = std::chrono::steady_clock;

// What a worker read and opened once the share answered, and whether it has.
struct Opening {
    AudioSettings::AudiowallFile file;
    PartsOpened parts;
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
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

// What the worker opened becomes the audiowall: 0 when a part is connected, -1 when none is.
int32_t TakeOpening(Opening& opening) {
    Carts::State().ConnectingOnWorker = false;
    AudioSettings::ApplyAudiowallSettings(opening.file);
    ResetCartData();
    return TakeOpenedParts(opening.parts);
}

void Connected(Opening& opening, const std::vector<std::string>& locations, double seconds) {
    if (!Carts::State().ConnectingOnWorker) return; // taken, or closed meanwhile
    const std::string took = std::to_string(static_cast<int64_t>(seconds)) + " s";
    const std::string wall = "The audiowall " + locations[1] + " answers after " + took;
    if (TakeOpening(opening) == 0)
        GeneralFunctions::TellProblem(wall + ": it is connected, and its adverts play");
    else
        GeneralFunctions::TellProblem(wall + ", but it cannot be connected (" +
                                      WhyNotConnected(opening.parts, locations) +
                                      "): its adverts are passed over");
}

// Start-up goes on without the audiowall, said once: until it is taken, no connect waits on the
// share here.
void GoOnWithout(const std::string& why) {
    Carts::State().ConnectingOnWorker = true;
    AudioSettings::ApplyAudiowallSettings({}); // until it is read
    ResetCartData();
    GeneralFunctions::TellProblem(
        "The audiowall " + why + " after " + std::to_string(kAnswerWaitMs / 1000) +
        " s. Start-up goes on without it: adverts whose audio is not read are passed over, and "
        "the audiowall is connected once it answers");
}

// Audwall.ini is read and every part opened (as a quiet connect does) by a worker in turn on
// lane; once it ends it is taken on the event loop, said with its outcome.
std::shared_ptr<Opening> OpenOnWorker(const std::string& lane, bool create) {
    const std::vector<std::string> locations = PartLocations();
    const ListEntryBytes blank = EncodeListEntry(Carts::State().BlankListEntry);
    const int32_t day = Platform::Clock::Today();
    auto opening = std::make_shared<Opening>();
    const Steady::time_point asked = Steady::now();
    Platform::FileWork::Post(
        lane, "Connecting the audiowall " + locations[1],
        [opening, locations, blank, day, create] {
            opening->file = AudioSettings::ReadAudiowallSettings(locations[1]);
            if (opening->file.located && opening->file.located->OlderThanLists)
                AudioSettings::UpgradeAudiowallFile(locations[1], locations, day);
            opening->parts = OpenPartsHere(locations, opening->file.NoCarts, blank, create);
            std::lock_guard lock(opening->mutex);
            opening->done = true;
            opening->ended.notify_all();
        },
        [opening, locations, asked] {
            Connected(*opening, locations,
                      std::chrono::duration<double>(Steady::now() - asked).count());
        });
    return opening;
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
    // In turn behind the reads waiting on the share, on their lane.
    Carts::State().ConnectingOnWorker = true;
    OpenOnWorker(Platform::FileImages::LaneOf(unanswered), true);
    GoOnWithout("does not answer: " + unanswered + " is not read");
}

AudiowallOpened OpenAudiowallWithin(int milliseconds) {
    const std::string settings = AudioSettings::AudiowallFilePath(PartLocations()[1]);
    Carts::State().ConnectingOnWorker = true;
    // A part missing is left to the connect here, which asks.
    const std::shared_ptr<Opening> opening =
        OpenOnWorker(Platform::FileImages::LaneOf(settings), false);
    std::unique_lock lock(opening->mutex);
    if (!opening->ended.wait_for(lock, std::chrono::milliseconds(std::max(0, milliseconds)),
                                 [&] { return opening->done; })) {
        lock.unlock();
        GoOnWithout(settings + " answers slowly: it is not connected");
        return AudiowallOpened::Later;
    }
    if (!EveryPartOpened(opening->parts)) {
        Carts::State().ConnectingOnWorker = false;
        return AudiowallOpened::NotConnected;
    }
    return TakeOpening(*opening) == 0 ? AudiowallOpened::Connected : AudiowallOpened::NotConnected;
}

} // namespace Vantor_Cart_Routines
