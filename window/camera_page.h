#pragma once
// The Camera page: "&Open Camera" and "&Close Camera" in one place, and the camera's folder list
// for the models that have folders.
#include <memory>

#include "ui/camera_page_model.h"
#include "window/photo_page.h"

class CameraPage : public PhotoPage {
public:
    CameraPage(QWidget* parent, const PageContext& context);
    ~CameraPage() override;

    CameraPageModel& Model() override { return *model_; }

private:
    std::unique_ptr<CameraPageModel> model_;
};
