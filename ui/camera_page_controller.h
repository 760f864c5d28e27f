/*
 * Grid page controller over a camera photo source: GetSource gives the shared grid code the
 * camera, and Camera exposes its camera-only calls.
 */
#pragma once
#include "camera/camera_photo_source.h"
#include "ui/photo_page_controller.h"

class CameraPageController : public GridPageController {
public:
    CameraPageController(NPDataSource& dataSource, ProgressHub& hub, CameraPhotoSource& source)
        : GridPageController(dataSource, hub), source_(source) {}
    PhotoSource& GetSource() override { return source_; }
    CameraPhotoSource& Camera() { return source_; }

private:
    CameraPhotoSource& source_;
};
