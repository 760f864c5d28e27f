#pragma once
// The user's five settings as the acquisition window's pages read and write them. Each page
// reads afresh when it becomes active and writes when the user leaves it; a value that cannot
// be read takes its default and a failed write is skipped silently.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/settings_names.h"

inline constexpr char kDefaultPhotoFolder[] = "C:\\ZT";
// Longest folder text a reader accepts; a longer stored text cannot be read.
inline constexpr std::size_t kMaxPhotoFolderLength = 259;

// Positions of the Setup page's speed list ("Auto Detect", "9600" ... "115200"). A speed
// outside the list maps to position 6, beyond the last entry; a position outside the list
// maps back to 230400.
int SpeedToListPosition(uint32_t speed);
uint32_t ListPositionToSpeed(int position);

struct CameraPageSettings {
    int portIndex = 0;   // 0 Auto Detect, 1 to 4 COM1 to COM4
    int speedIndex = 5;  // speed list position
    bool connectOnStartup = false;
};
CameraPageSettings ReadCameraPageSettings();

struct SetupPageSettings {
    int portPosition = 0;   // the stored port as it is; a value beyond the list selects nothing
    int speedPosition = 4;  // speed list position
    std::string photoFolder = kDefaultPhotoFolder;
    bool colorCorrection = false;
};
SetupPageSettings ReadSetupPageSettings();
// Stores the page's choices: port, speed, colour correction and folder, in this order.
void WriteSetupPageSettings(const SetupPageSettings& settings);

std::string ReadPhotoFolder();
void WritePhotoFolder(std::string_view folder);
