#pragma once
// The loader of the audio, cart and player settings: it fills the settings record, the cart
// players' devices and colours and the audiowall part folders.
#include "core/AudioSettings.h"
#include "core/SaveReport.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace AudioSettings {

// Reads every audio, cart and player setting: from IniFile, or with an empty name from the
// registry under HKEY_LOCAL_MACHINE\RegistryKey; then, with audiowallFile, Audwall.ini of
// audiowall part 1. Chooses the players' wave-out devices. Missing files and keys give the
// defaults.
void LoadAudioSettings(const std::string& IniFile, const std::string& RegistryKey,
                       bool audiowallFile = true);

// Audwall.ini's settings read only for a part 1 that has a folder.
struct AudiowallLocated {
    int16_t AllowAudioFileLinking = 0;
    int16_t UseCopyrightInCartChunk = 0;
    bool OlderThanLists = false; // a version before 2.6: the lists are backed up first
    int16_t AskBeforeProcess = 0;
    int16_t NormaliseAudioPercent = 63;
    int16_t AutoTopAudio = 1;
    int16_t AllowCDDB = 0;
    std::string ServerAddress;
    std::string EmailAddress;
    int16_t AllowSubmit = 0;
};

// The audiowall's own settings (Audwall.ini, kept with part 1); the defaults when it is missing.
struct AudiowallFile {
    int32_t NoCarts = 9999;
    std::string PictureFileExtension = "JPG";
    using Located = AudiowallLocated;
    std::optional<Located> located;
};
// Audwall.ini in location.
std::string AudiowallFilePath(const std::string& location);
// Reads Audwall.ini in location, on any thread.
AudiowallFile ReadAudiowallSettings(const std::string& location);
// An Audwall.ini older than the lists: the lists of the parts' folders backed up under day's
// date, then the file marked 2.6. On any thread.
void UpgradeAudiowallFile(const std::string& location,
                          const std::vector<std::string>& partLocations, int32_t day);
// The settings read go into the settings record (the event loop).
void ApplyAudiowallSettings(const AudiowallFile& file);
// Reads Audwall.ini of part 1 here, upgrading it when it is older than the lists.
void ReadAudiowallFile();
// The start-up read: from MainIniFile (the file the settings dialog saves to).
void LoadStartupAudioSettings();
// Writes the keys the audio setup dialog edits to IniFile.
// What the save met: a failure and its cause.
GeneralFunctions::SaveReport SaveAudioSettings(const std::string& IniFile);

// The number after "/PLAYERS=" on the command line, rounded; false without the switch.
bool PlayersSwitch(int32_t& count);

} // namespace AudioSettings
