/*
 * Drives the folder page: the folder is read from settings on activation, offered as the file
 * dialog's start and written back on deactivation. OpenFolder turns the picked file into its
 * folder, and LoadFolder writes that into the source's settings record, opens the source and loads
 * its pictures.
 */
#include "ui/folder_page_model.h"

#include <cstring>

#include "resources/string_table.h"
#include "ui/page_messages.h"
#include "ui/settings.h"

namespace {

constexpr char kFolderFilter[] = "Image File Formats (*.cam;*.bmp;*.jpg;*.tif)";
constexpr char kDefaultFileName[] = "ZTC00000";

// The path up to and including its last separator.
std::string FolderOf(const std::string& path) {
    // For "/a/b/c.jpg" this keeps "/a/b/"; a path with no '/' gives an empty folder.
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

FolderPageModel::FolderPageModel(PageControls& controls, PromptService& prompts,
                                 std::function<std::string()> applicationName,
                                 NPDataSource& dataSource, ProgressHub& hub,
                                 FolderPhotoSource& folder)
    : PhotoPageModel(controls, prompts, std::move(applicationName)),
      controller_(dataSource, hub, folder) {}

FolderPageModel::~FolderPageModel() {
    controller_.StopThumbnails();
}

void FolderPageModel::OnActivate() {
    folder_ = ReadPhotoFolder();
    PhotoPageModel::OnActivate();
}

void FolderPageModel::OnDeactivate() {
    WritePhotoFolder(folder_);
}

int FolderPageModel::DefaultFocus() {
    return kIdOpenFolder;
}

void FolderPageModel::UpdateButtons() {
    controls_.EnableControl(kIdOpenFolder, true);
    controls_.EnableControl(kIdGetPicture, false);
    PhotoPageModel::UpdateButtons();
}

bool FolderPageModel::OpenFolder() {
    FileChoiceRequest request;
    request.title = std::string(LoadResourceString(kIdsTitleOpenFolder));
    request.filter = kFolderFilter;
    request.defaultName = kDefaultFileName;
    request.folder = folder_;
    std::string chosen;
    bool loaded = false;
    if (controls_.ChooseFile(request, chosen)) loaded = LoadFolder(FolderOf(chosen));
    // Focus returns to the button whether the dialog was cancelled or the load failed.
    controls_.SetFocus(kIdOpenFolder);
    return loaded;
}

bool FolderPageModel::LoadFolder(const std::string& folder) {
    FolderSettings settings;
    // The current record is read first so only its folder changes and the extension table stays.
    controller_.Folder().GetConnection(&settings, sizeof settings);
    // One byte must stay for the terminator: 259 characters fit, 260 are refused.
    if (folder.size() >= sizeof settings.folder) return false;
    std::memset(settings.folder, 0, sizeof settings.folder);
    std::memcpy(settings.folder, folder.data(), folder.size());
    // Kept even if opening fails, so the next dialog starts there and deactivation saves it.
    folder_ = folder;
    controller_.Folder().SetConnection(&settings, sizeof settings);
    bool loaded = controller_.OpenSource() == kSourceOk && controller_.LoadPictures() == kSourceOk;
    controls_.SetControlText(kIdFolderField, loaded ? folder : std::string());
    controls_.ShowControl(kIdFolderField, loaded);
    return loaded;
}
