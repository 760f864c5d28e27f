/*
 * Drives the camera page: opening connects the camera with the stored port and speed, loads its
 * pictures and fills the folder list, while closing and folder changes stop thumbnail work and
 * empty the grid first. Picture work goes through the owned controller, and connected_ records
 * whether the Close button is the one showing.
 */
#include "ui/camera_page_model.h"

#include <cstring>

#include "camera/camera_models.h"
#include "common/name_list.h"
#include "ui/page_messages.h"
#include "ui/settings.h"

CameraPageModel::CameraPageModel(PageControls& controls, PromptService& prompts,
                                 std::function<std::string()> applicationName,
                                 NPDataSource& dataSource, ProgressHub& hub,
                                 CameraPhotoSource& camera)
    : PhotoPageModel(controls, prompts, std::move(applicationName)),
      controller_(dataSource, hub, camera) {}

// Runs in the body, so thumbnails stop before the controller member itself is destroyed.
CameraPageModel::~CameraPageModel() {
    controller_.StopThumbnails();
}

intptr_t CameraPageModel::HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // The page-update request is answered with 0 whether or not the camera opened.
    if (message == kPageUpdate && wParam == kUpdateOpenCamera) {
        OpenCamera();
        return 0;
    }
    return PhotoPageModel::HandleMessage(message, wParam, lParam);
}

void CameraPageModel::OnActivate() {
    // Reloaded at every activation, so OpenCamera connects with the last saved port and speed.
    CameraPageSettings settings = ReadCameraPageSettings();
    portIndex_ = settings.portIndex;
    speedIndex_ = settings.speedIndex;
    connectAtStart_ = settings.connectOnStartup;
    PhotoPageModel::OnActivate();
}

int CameraPageModel::DefaultFocus() {
    return controls_.IsControlEnabled(kIdOpenCamera) ? kIdOpenCamera : kIdCloseCamera;
}

bool CameraPageModel::OpenCamera() {
    controls_.SetWaitCursor(true);
    CameraSettings settings{portIndex_, speedIndex_};
    controller_.Camera().SetConnection(&settings, sizeof settings);
    bool opened = controller_.OpenSource() == kSourceOk;
    if (opened) {
        opened = controller_.LoadPictures() == kSourceOk;
        // A camera that opened but could not list its pictures is closed again rather than left
        // open with no pictures.
        if (!opened) controller_.CloseSource();
    }
    if (opened) {
        connected_ = true;
        controls_.ShowControl(kIdOpenCamera, false);
        controls_.ShowControl(kIdCloseCamera, true);
        CameraInfo info;
        controller_.Camera().GetInfo(info);
        // Emptied first so a reopen does not append to the previous camera's names.
        controls_.ClearList(kIdCameraFolderList);
        if (HasFolders(info.identity[1])) {
            std::vector<std::string> names = NameListOf(info.informationBlock);
            for (const std::string& name : names)
                controls_.AddListEntry(kIdCameraFolderList, name);
            if (!names.empty()) {
                // folderName may fill its array with no terminator, so its length is bounded by
                // the array.
                std::string current(info.folderName,
                                    strnlen(info.folderName, sizeof info.folderName));
                for (size_t i = 0; i < names.size(); ++i)
                    if (names[i] == current) controls_.SelectListEntry(kIdCameraFolderList, int(i));
                controls_.ShowControl(kIdCameraFolderList, true);
            }
        }
    } else {
        controls_.SetFocus(kIdOpenCamera);
    }
    controls_.SetWaitCursor(false);
    return opened;
}

void CameraPageModel::CloseCamera() {
    controller_.StopThumbnails();
    controller_.CloseSource();
    controller_.ClearPictures();
    controller_.Relayout();
    connected_ = false;
    controls_.ShowControl(kIdOpenCamera, true);
    controls_.ShowControl(kIdCloseCamera, false);
    controls_.ShowControl(kIdCameraFolderList, false);
    controls_.ClearList(kIdCameraFolderList);
}

void CameraPageModel::OnFolderListSelection() {
    controls_.SetWaitCursor(true);
    controller_.StopThumbnails();
    // The grid is emptied before the folder changes, so a failed change leaves an empty, redrawn
    // grid instead of the old folder's pictures.
    controller_.ClearPictures();
    std::string folder = controls_.SelectedListEntry(kIdCameraFolderList);
    if (!folder.empty() && controller_.Camera().ChangeFolder(folder.c_str()) == kSourceOk)
        controller_.LoadPictures();
    else
        controller_.Relayout();
    controls_.SetWaitCursor(false);
}
