#pragma once
// What a Camera or Folder page does apart from drawing its widgets: the button rules, the
// page messages between the page and its controller, activation, and the details of a
// single selected picture. The window forwards its events here and implements PageControls;
// the model is the controller's page window.
#include <cstdint>
#include <functional>
#include <string>

#include "common/prompt_service.h"
#include "ui/page_controls.h"
#include "ui/page_window.h"
#include "ui/photo_page_controller.h"

class PhotoPageModel : public PageWindow {
public:
    // `applicationName` tells the ProductName of the TWAIN application using the source.
    PhotoPageModel(PageControls& controls, PromptService& prompts,
                   std::function<std::string()> applicationName);
    ~PhotoPageModel() override = default;

    // PageWindow, for the controller.
    intptr_t SendPageMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    void InvalidateRect(const Rect& rect) override;
    Rect CellRect(int cell) override;

    virtual GridPageController& Controller() = 0;
    // Page messages, sent by the controller or the TWAIN side, or posted by the page itself.
    virtual intptr_t HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);
    // The page becomes active / stops being active.
    virtual void OnActivate();
    virtual void OnDeactivate() {}
    virtual void UpdateButtons();
    // The single-picture details; nullptr hides them.
    virtual void ShowDetails(PhotoItem* item);

    // Commands.
    void OnSelectAll();
    void OnGetPicture();
    // The page is going away: stop the thumbnails and disconnect the source.
    void OnDestroy();

protected:
    // Where the focus goes when it is outside the page.
    virtual int DefaultFocus() = 0;
    virtual bool ShowsFileDetails() const { return false; }

    PageControls& controls_;
    PromptService& prompts_;
    std::function<std::string()> applicationName_;
    bool firstActivation_ = true;
    bool connectAtStart_ = false;
};

// The Picture Size text: "%d x %d", the sides exchanged for a turned picture.
std::string PictureSizeText(int width, int height, bool turned);
// The File Format text for a document type code: "TIFF", "JPEG", "BMP" or "CAM".
std::string FileFormatText(uint32_t typeCode);
// Whether `name` is the application that must not take pictures through "&Get Picture".
bool IsOwnCameraApplication(const std::string& name);
