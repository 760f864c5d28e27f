/*
 * Grid page controller over a folder photo source: GetSource gives the shared grid code the
 * folder, and Folder exposes its folder-only calls.
 */
#pragma once
#include "ui/folder_photo_source.h"
#include "ui/photo_page_controller.h"

class FolderPageController : public GridPageController {
public:
    FolderPageController(NPDataSource& dataSource, ProgressHub& hub, FolderPhotoSource& source)
        : GridPageController(dataSource, hub), source_(source) {}
    PhotoSource& GetSource() override { return source_; }
    FolderPhotoSource& Folder() { return source_; }

private:
    FolderPhotoSource& source_;
};
