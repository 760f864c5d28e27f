#pragma once
// The Folder page: "&Open Folder...", the folder shown, file name and format among the details,
// and erasing pictures, which on this page deletes their files.
#include <memory>

#include "ui/folder_page_model.h"
#include "window/photo_page.h"

class FolderPage : public PhotoPage {
public:
    FolderPage(QWidget* parent, const PageContext& context);
    ~FolderPage() override;

    FolderPageModel& Model() override { return *model_; }
    // "Erase Selected": asks first.
    void EraseSelected();

protected:
    void AddPageCommands(QMenu& menu) override;

private:
    std::unique_ptr<FolderPageModel> model_;
};
