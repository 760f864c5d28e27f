/*
 * Holds the page-side logic that sits between a Camera or Folder page's controls and its grid
 * controller. HandleMessage turns the controller's page messages into control updates, prompts and
 * printer page calls, and hands transfer messages back to the controller. Activation attaches the
 * controller and lays it out, and posts the first button update only once. The button rules and
 * the single-picture details read the controller's selection and the chosen item's document
 * description.
 */
#include "ui/photo_page_model.h"

#include <cstdio>
#include <strings.h>

#include "codec/cam_image_doc_file.h"
#include "codec/photo_image_doc_file.h"
#include "docfile/bmp_doc_file.h"
#include "docfile/jpeg_doc_file.h"
#include "raster/dib_raster.h"
#include "ui/page_messages.h"

namespace {

// The type code that FileFormatText reports as TIFF.
constexpr uint32_t kTiffTypeCode = 0x10001;
// Compared without regard to case against the name the applicationName callback returns.
constexpr char kOwnCameraApplication[] = "VARNO Digital Camera Application";

// These controls are shown or hidden together with the single-picture details.
constexpr int kDetailControls[] = {kIdPictureNoLabel,  kIdPictureNoValue,   kIdPictureSizeLabel,
                                   kIdPictureSizeValue, kIdDetailsSeparator1, kIdDetailsSeparator2};
// Shown or hidden only on pages where ShowsFileDetails is true.
constexpr int kFileDetailControls[] = {kIdFilenameLabel, kIdFilenameValue, kIdFileFormatLabel,
                                       kIdFileFormatValue};

}  // namespace

std::string PictureSizeText(int width, int height, bool turned) {
    char text[32];
    // A turned picture swaps its sides: 640 x 480 turned gives "480 x 640".
    std::snprintf(text, sizeof text, "%d x %d", turned ? height : width, turned ? width : height);
    return text;
}

std::string FileFormatText(uint32_t typeCode) {
    switch (typeCode) {
        case kTiffTypeCode: return "TIFF";
        case kJpegTypeCode: return "JPEG";
        case kBmpTypeCode: return "BMP";
    }
    // Any type code other than the three listed is shown as CAM.
    return "CAM";
}

bool IsOwnCameraApplication(const std::string& name) {
    return strcasecmp(name.c_str(), kOwnCameraApplication) == 0;
}

PhotoPageModel::PhotoPageModel(PageControls& controls, PromptService& prompts,
                               std::function<std::string()> applicationName)
    : controls_(controls), prompts_(prompts), applicationName_(std::move(applicationName)) {}

intptr_t PhotoPageModel::SendPageMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    return HandleMessage(message, wParam, lParam);
}

void PhotoPageModel::InvalidateRect(const Rect& rect) {
    controls_.InvalidateRect(rect);
}

Rect PhotoPageModel::CellRect(int cell) {
    return controls_.ControlRect(kIdFirstCell + cell);
}

intptr_t PhotoPageModel::HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
        case kPageTransfer:
            // lParam carries the raster to fill; the controller's result is returned as the
            // message result.
            if (wParam == kTransferLoadNext)
                return Controller().TransferNext(reinterpret_cast<DibRaster*>(lParam));
            // Any other transfer code ends the transfer and moves the focus back to the Get
            // Picture button.
            Controller().EndPhotoTransfer();
            controls_.SetFocus(kIdGetPicture);
            return 1;
        case kPageUpdate:
            if (wParam == kUpdateButtons) UpdateButtons();
            if (wParam == kUpdateDetails) ShowDetails(reinterpret_cast<PhotoItem*>(lParam));
            return 0;
        case kPageScroll:
            if (wParam == kScrollRange) controls_.SetScrollRange(int(lParam));
            if (wParam == kScrollPosition) controls_.SetScrollPosition(int(lParam));
            if (wParam == kScrollArrows) controls_.EnableScrollArrows(int(lParam));
            return 0;
        case kPageOverwrite:
            // The answer from the overwrite prompt is returned as the message result.
            return prompts_.AskOverwrite(reinterpret_cast<const char*>(lParam));
        case kPagePrint: {
            auto* printer = reinterpret_cast<PrinterDevice*>(lParam);
            // Without a printer the message returns 0; otherwise it returns the printer's own
            // StartPage or EndPage result.
            if (!printer) return 0;
            return wParam == kPrintStartPage ? printer->StartPage() : printer->EndPage();
        }
    }
    return 0;
}

void PhotoPageModel::OnActivate() {
    // Attach and Relayout run on every activation; the work below runs only on the first.
    Controller().Attach(*this);
    Controller().Relayout();
    if (!firstActivation_) return;
    controls_.PostPageMessage(kPageUpdate, kUpdateButtons, 0);
    if (connectAtStart_) controls_.PostPageMessage(kPageUpdate, kUpdateOpenCamera, 0);
    firstActivation_ = false;
}

void PhotoPageModel::UpdateButtons() {
    GridPageController& controller = Controller();
    int selected = controller.CountSelected();
    int count = controller.PictureCount();
    std::string application = applicationName_ ? applicationName_() : std::string();
    // Get Picture needs at least one selected picture, and it stays disabled when the application
    // using the source is the camera application itself.
    controls_.EnableControl(kIdGetPicture, selected > 0 && !IsOwnCameraApplication(application));
    // Select All is enabled only while some picture is still unselected.
    controls_.EnableControl(kIdSelectAll, count > 0 && selected < count);
    if (!controls_.FocusInsidePage()) controls_.SetFocus(DefaultFocus());
}

void PhotoPageModel::ShowDetails(PhotoItem* item) {
    bool shown = item && item->Document();
    if (shown) {
        PictureDescription description;
        item->Document()->Describe(description);
        // A description counts as turned when its extra field is neither 0 nor a space.
        bool turned = description.extra != 0 && description.extra != ' ';
        // Picture numbers are shown counting from 1.
        controls_.SetControlText(kIdPictureNoValue, std::to_string(item->Index() + 1));
        controls_.SetControlText(kIdPictureSizeValue,
                                 PictureSizeText(description.width, description.height, turned));
        if (ShowsFileDetails()) {
            controls_.SetControlText(kIdFilenameValue, description.name);
            controls_.SetControlText(kIdFileFormatValue, FileFormatText(description.typeCode));
        }
    }
    // The controls are shown or hidden even when no item is given, so passing nullptr hides every
    // detail control.
    for (int id : kDetailControls) controls_.ShowControl(id, shown);
    if (ShowsFileDetails())
        for (int id : kFileDetailControls) controls_.ShowControl(id, shown);
}

void PhotoPageModel::OnSelectAll() {
    Controller().SelectAll();
}

void PhotoPageModel::OnGetPicture() {
    // Acts only while the button is enabled, so the rule in UpdateButtons also applies to this
    // command.
    if (controls_.IsControlEnabled(kIdGetPicture)) Controller().BeginTransferSelected();
}

void PhotoPageModel::OnDestroy() {
    // The thumbnail thread is stopped before the source is closed, so the thread is not working on
    // a source that is closing.
    Controller().StopThumbnails();
    Controller().CloseSource();
}
