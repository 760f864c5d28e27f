/*
 * Names the string resource ids for LoadResourceString. Each value must equal an id in the table;
 * nothing enforces this, and an unmatched id just yields an empty view.
 */
#pragma once
// The library's string resources, looked up by their resource id.
#include <string_view>

// Ids below 1000 are the product strings and button captions, plus, at 12, a save filter whose
// fields are separated by '|'.
constexpr int kIdsManufacturer = 0;
constexpr int kIdsProductFamily = 1;
constexpr int kIdsProductName = 2;
constexpr int kIdsVersionInfo = 3;
constexpr int kIdsOkButton = 4;
constexpr int kIdsNoButton = 5;
constexpr int kIdsYesButton = 6;
constexpr int kIdsHelpButton = 7;
constexpr int kIdsEraseAllButton = 8;
constexpr int kIdsSaveFilter = 12;
// Titles start at 1000, progress texts at 1500, messages at 2000 and questions at 3000; gaps such
// as 1009 have no text.
constexpr int kIdsTitleOperation = 1000;
constexpr int kIdsTitleConnect = 1001;
constexpr int kIdsTitleTransfer = 1002;
constexpr int kIdsTitleThumbnails = 1003;
constexpr int kIdsTitleErase = 1004;
constexpr int kIdsTitleSave = 1005;
constexpr int kIdsTitleUpload = 1006;
constexpr int kIdsTitleDownload = 1007;
constexpr int kIdsTitleOpenFolder = 1008;
constexpr int kIdsTitlePrint = 1010;
constexpr int kIdsProgressProcessing = 1500;
constexpr int kIdsProgressOpenFolder = 1501;
constexpr int kIdsProgressConnect = 1502;
constexpr int kIdsProgressTransfer = 1503;
constexpr int kIdsProgressThumbnail = 1504;
constexpr int kIdsProgressErase = 1505;
constexpr int kIdsProgressSave = 1506;
constexpr int kIdsProgressUpload = 1507;
constexpr int kIdsProgressCanceling = 1508;
constexpr int kIdsProgressDownload = 1509;
constexpr int kIdsProgressPrint = 1510;
// 2001 and 2002 differ only in speaking of one photo or of several.
constexpr int kIdsTransferLimitOne = 2001;
constexpr int kIdsTransferLimitMany = 2002;
constexpr int kIdsPhotoNotSaved = 2003;
constexpr int kIdsPhotoCorrupt = 2004;
constexpr int kIdsNoMemory = 2005;
constexpr int kIdsCameraNotResponding = 2008;
constexpr int kIdsNotInPlayMode = 2009;
constexpr int kIdsCameraBusy = 2010;
constexpr int kIdsUnknownError = 2011;
constexpr int kIdsConfirmErase = 3000;
constexpr int kIdsReplaceFile = 3001;

// The text of a string resource; empty for an id the table does not have.
std::string_view LoadResourceString(int id);
