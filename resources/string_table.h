#pragma once
// The library's string resources, looked up by their resource id.
#include <string_view>

constexpr int kIdsManufacturer = 0;
constexpr int kIdsProductFamily = 1;
constexpr int kIdsProductName = 2;
constexpr int kIdsVersionInfo = 3;
constexpr int kIdsOk = 4;
constexpr int kIdsNo = 5;
constexpr int kIdsYes = 6;
constexpr int kIdsHelp = 7;
constexpr int kIdsEraseAll = 8;
constexpr int kIdsSaveFilter = 12;
constexpr int kIdsOpenPhotoFolderTitle = 1008;
constexpr int kIdsCanceling = 1508;
constexpr int kIdsPhotoNotSaved = 2003;
constexpr int kIdsPhotoCorrupt = 2004;
constexpr int kIdsNoMemory = 2005;
constexpr int kIdsCameraNotResponding = 2008;
constexpr int kIdsNotInPlayMode = 2009;
constexpr int kIdsCameraBusy = 2010;
constexpr int kIdsUnknownError = 2011;

// The text of a string resource; empty for an id the table does not have.
std::string_view LoadResourceString(int id);
