#pragma once
// The messages between a photo page and its controller, and the ids of the page's controls.
#include <cstdint>

// 0x410: wParam 0 loads the next selected picture into the image in lParam (a DibRaster*),
// answering 0 when it is ready; wParam 1 ends the transfer and answers 1.
constexpr uint32_t kPageTransfer = 0x410;
constexpr uintptr_t kTransferLoadNext = 0;
constexpr uintptr_t kTransferEnd = 1;

// 0x411: wParam 0 updates the buttons; 1 runs "&Open Camera" (Camera page); 2 shows the
// details of the item in lParam (a PhotoItem*), or hides them for 0.
constexpr uint32_t kPageUpdate = 0x411;
constexpr uintptr_t kUpdateButtons = 0;
constexpr uintptr_t kUpdateOpenCamera = 1;
constexpr uintptr_t kUpdateDetails = 2;

// 0x412: wParam 0 sets the scroll range 0..lParam, 1 the position lParam, 2 the arrows
// (lParam 0 both enabled, 1 up disabled, 2 down disabled, 3 both disabled).
constexpr uint32_t kPageScroll = 0x412;
constexpr uintptr_t kScrollRange = 0;
constexpr uintptr_t kScrollPosition = 1;
constexpr uintptr_t kScrollArrows = 2;
constexpr intptr_t kArrowsBothEnabled = 0;
constexpr intptr_t kArrowsUpDisabled = 1;
constexpr intptr_t kArrowsDownDisabled = 2;
constexpr intptr_t kArrowsBothDisabled = 3;

// 0x413: lParam is the file name (const char*); answers the "Save Photo" prompt.
constexpr uint32_t kPageOverwrite = 0x413;

// 0x414: wParam 0 starts a printed page, 1 ends it, on the PrinterDevice* in lParam; an
// answer above 0 means go on.
constexpr uint32_t kPagePrint = 0x414;
constexpr uintptr_t kPrintStartPage = 0;
constexpr uintptr_t kPrintEndPage = 1;

// Controls of the Camera and Folder pages.
constexpr int kIdOpenCamera = 1323;
constexpr int kIdCloseCamera = 1324;
constexpr int kIdCameraFolderList = 1001;
constexpr int kIdGetPicture = 1320;
constexpr int kIdSelectAll = 1002;
constexpr int kIdSavePicture = 1322;
constexpr int kIdOpenFolder = 1321;
constexpr int kIdFolderField = 1015;
constexpr int kIdGridFrame = 1200;
constexpr int kIdFirstCell = 1174;  // cells 1174..1193, row-major, five a row
constexpr int kIdScrollBar = 1201;
constexpr int kIdPictureNoLabel = 1036;
constexpr int kIdPictureNoValue = 1044;
constexpr int kIdPictureSizeLabel = 1033;
constexpr int kIdPictureSizeValue = 1030;
constexpr int kIdDetailsSeparator1 = 1034;
constexpr int kIdDetailsSeparator2 = 1035;
constexpr int kIdFilenameLabel = 1031;
constexpr int kIdFilenameValue = 1028;
constexpr int kIdFileFormatLabel = 1032;
constexpr int kIdFileFormatValue = 1029;
