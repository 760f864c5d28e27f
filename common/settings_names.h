#pragma once
// Where the user's settings live: the key and the names of its five values.

// Both spellings of the key occur; the store compares key names without regard to case, so
// they name one key.
inline constexpr char kSettingsKeyMixedCase[] = "Software\\Varno\\VARNO Digital Camera";
inline constexpr char kSettingsKeyUpperCase[] = "Software\\VARNO\\VARNO Digital Camera";

inline constexpr char kCommPortValue[] = "CommPort";
inline constexpr char kBaudRateValue[] = "BaudRate";
inline constexpr char kConnectOnStartupValue[] = "ConnectOnStartup";
inline constexpr char kPhotoFolderValue[] = "PhotoFolder";
inline constexpr char kColorCorrectionValue[] = "Color Correction";
