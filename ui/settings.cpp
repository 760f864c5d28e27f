/*
 * Reads and writes the pages' settings through SettingsKey, opening a key afresh on each call. The
 * Camera page reads the mixed-case key. The Setup page reads and writes the upper-case key. The
 * photo folder functions use the mixed-case key. Each value falls back to its own default when the
 * key cannot be opened or the value cannot be read.
 */
#include "ui/settings.h"

#include <algorithm>
#include <iterator>

#include "platform/settings_store.h"

namespace {

// Position 0 holds 0; positions 1 to 5 hold the listed speeds; kSpeedBeyondList is 6.
constexpr uint32_t kListSpeeds[] = {0, 9600, 19200, 38400, 57600, 115200};
constexpr int kSpeedBeyondList = static_cast<int>(std::size(kListSpeeds));
constexpr uint32_t kSpeedForPositionBeyondList = 230400;

constexpr uint32_t kCameraPageDefaultSpeed = 115200;
constexpr uint32_t kSetupPageDefaultSpeed = 57600;

uint32_t NumberOr(const SettingsKey& key, const char* name, uint32_t fallback) {
    uint32_t value = fallback;
    // Gives the fallback both when the key is not open and when this value cannot be read as a
    // number.
    return key.IsOpen() && key.ReadNumber(name, value) ? value : fallback;
}

std::string FolderOr(const SettingsKey& key, const char* fallback) {
    std::string folder;
    // A folder text longer than 259 characters is treated as unreadable, and the default is used.
    if (key.IsOpen() && key.ReadText(kPhotoFolderValue, folder) &&
        folder.size() <= kMaxPhotoFolderLength)
        return folder;
    return fallback;
}

}  // namespace

int SpeedToListPosition(uint32_t speed) {
    const auto* it = std::find(std::begin(kListSpeeds), std::end(kListSpeeds), speed);
    // A speed that is not listed gets end minus begin: 4800 gives 6.
    return static_cast<int>(it - std::begin(kListSpeeds));
}

uint32_t ListPositionToSpeed(int position) {
    // Position 6 writes 230400, which is itself unlisted and reads back as 6 again.
    return position >= 0 && position < kSpeedBeyondList ? kListSpeeds[position]
                                                        : kSpeedForPositionBeyondList;
}

CameraPageSettings ReadCameraPageSettings() {
    SettingsKey key;
    key.Open(kSettingsKeyMixedCase);
    CameraPageSettings s;
    uint32_t port = NumberOr(key, kCommPortValue, 0);
    // Stored ports above 3 collapse to index 4: both 4 and 7 give 4.
    s.portIndex = port <= 3 ? static_cast<int>(port) : 4;
    s.speedIndex = SpeedToListPosition(NumberOr(key, kBaudRateValue, kCameraPageDefaultSpeed));
    s.connectOnStartup = NumberOr(key, kConnectOnStartupValue, 0) != 0;
    return s;
}

SetupPageSettings ReadSetupPageSettings() {
    SettingsKey key;
    key.Open(kSettingsKeyUpperCase);
    SetupPageSettings s;
    // The Setup page keeps the stored port as it is, even a value past its list.
    s.portPosition = static_cast<int>(NumberOr(key, kCommPortValue, 0));
    s.speedPosition = SpeedToListPosition(NumberOr(key, kBaudRateValue, kSetupPageDefaultSpeed));
    s.photoFolder = FolderOr(key, kDefaultPhotoFolder);
    s.colorCorrection = NumberOr(key, kColorCorrectionValue, 0) != 0;
    return s;
}

void WriteSetupPageSettings(const SetupPageSettings& s) {
    SettingsKey key;
    // If the key cannot be created, no value is written.
    if (!key.Create(kSettingsKeyUpperCase)) return;
    key.WriteNumber(kCommPortValue, static_cast<uint32_t>(s.portPosition));
    key.WriteNumber(kBaudRateValue, ListPositionToSpeed(s.speedPosition));
    key.WriteNumber(kColorCorrectionValue, s.colorCorrection ? 1 : 0);
    key.WriteText(kPhotoFolderValue, s.photoFolder);
}

std::string ReadPhotoFolder() {
    SettingsKey key;
    key.Open(kSettingsKeyMixedCase);
    return FolderOr(key, kDefaultPhotoFolder);
}

void WritePhotoFolder(std::string_view folder) {
    SettingsKey key;
    // Only the folder is written; the port, speed and colour values stay as stored.
    if (key.Create(kSettingsKeyMixedCase)) key.WriteText(kPhotoFolderValue, folder);
}
