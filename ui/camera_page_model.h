#pragma once
#include "ui/camera_page_controller.h"
#include "ui/photo_page_model.h"

class CameraPageModel : public PhotoPageModel {
public:
    CameraPageModel(PageControls& controls, PromptService& prompts,
                    std::function<std::string()> applicationName, NPDataSource& dataSource,
                    ProgressHub& hub, CameraPhotoSource& camera);
    ~CameraPageModel() override;

    CameraPageController& Controller() override { return controller_; }
    intptr_t HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    void OnActivate() override;

    // "&Open Camera"; true when the camera is open with its pictures.
    bool OpenCamera();
    // "&Close Camera".
    void CloseCamera();
    // A folder chosen in the camera folder list.
    void OnFolderListSelection();
    bool Connected() const { return connected_; }

protected:
    int DefaultFocus() override;

private:
    CameraPageController controller_;
    int portIndex_ = 0;
    int speedIndex_ = 0;
    bool connected_ = false;
};
