#pragma once
// Control ids of the acquisition window's pages and dialogs. Each widget carries its id as its
// object name, so page messages and tests find controls the way the dialog resources name them.
#include <QString>

namespace ctl {
inline constexpr int kCorrections = 1000;
inline constexpr int kCameraFolders = 1001;
inline constexpr int kSelectAll = 1002;
inline constexpr int kSetupPort = 1006;
inline constexpr int kSetupSpeed = 1007;
inline constexpr int kSetupFolder = 1009;
inline constexpr int kBrowse = 1010;
inline constexpr int kFolderField = 1015;
inline constexpr int kProgressText = 1025;
inline constexpr int kProgressBar = 1026;
inline constexpr int kProgressPercent = 1027;
inline constexpr int kFileNameValue = 1028;
inline constexpr int kFileFormatValue = 1029;
inline constexpr int kPictureSizeValue = 1030;
inline constexpr int kFileNameLabel = 1031;
inline constexpr int kFileFormatLabel = 1032;
inline constexpr int kPictureSizeLabel = 1033;
inline constexpr int kSeparatorTop = 1034;
inline constexpr int kSeparatorBottom = 1035;
inline constexpr int kPictureNumberLabel = 1036;
inline constexpr int kPictureNumberValue = 1044;
inline constexpr int kVersionText = 1045;
inline constexpr int kFirstCell = 1174;
inline constexpr int kGridFrame = 1200;
inline constexpr int kScrollBar = 1201;
inline constexpr int kMessageText = 1291;
inline constexpr int kMessageButton1 = 1292;
inline constexpr int kMessageButton2 = 1293;
inline constexpr int kMessageButton3 = 1294;
inline constexpr int kMessageButton4 = 1295;
inline constexpr int kMessageIcon = 1296;
inline constexpr int kMessageButton5 = 1297;
inline constexpr int kGetPicture = 1320;
inline constexpr int kOpenFolder = 1321;
inline constexpr int kSavePicture = 1322;
inline constexpr int kOpenCamera = 1323;
inline constexpr int kCloseCamera = 1324;
}  // namespace ctl

inline QString ControlName(int id) { return QString::number(id); }
