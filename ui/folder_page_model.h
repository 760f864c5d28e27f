#pragma once
#include "ui/folder_page_controller.h"
#include "ui/photo_page_model.h"

class FolderPageModel : public PhotoPageModel {
public:
    FolderPageModel(PageControls& controls, PromptService& prompts,
                    std::function<std::string()> applicationName, NPDataSource& dataSource,
                    ProgressHub& hub, FolderPhotoSource& folder);
    ~FolderPageModel() override;

    FolderPageController& Controller() override { return controller_; }
    void OnActivate() override;
    // Writes the page's folder to the settings.
    void OnDeactivate() override;
    void UpdateButtons() override;
    // "&Open Folder...": loads the folder of the chosen file; true when it loaded.
    bool OpenFolder();
    // Loads `folder` (ending with the separator) as the dialog's choice would.
    bool LoadFolder(const std::string& folder);
    const std::string& CurrentFolder() const { return folder_; }

protected:
    int DefaultFocus() override;
    bool ShowsFileDetails() const override { return true; }

private:
    FolderPageController controller_;
    std::string folder_;
};
