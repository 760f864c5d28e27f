#pragma once
// The property sheet that fills the acquisition frame: the Camera, Folder, Setup and Version
// pages as tabs, Camera first. It tells each page when it becomes active and when it is left.
#include <QTabWidget>
#include <functional>

class CameraPage;
class FolderPage;
class SetupPage;
class VersionPage;

class KT40Sheet : public QTabWidget {
public:
    explicit KT40Sheet(QWidget* parent);

    CameraPage* Camera() const { return camera_; }
    FolderPage* Folder() const { return folder_; }
    SetupPage* Setup() const { return setup_; }

    // Called with the tab index when a page is left and when a page becomes active.
    void SetPageHandlers(std::function<void(int)> leave, std::function<void(int)> activate);
    // Tells the first page it is active; the sheet does so itself afterwards.
    void ActivateFirstPage();

    static constexpr int kCameraTab = 0;
    static constexpr int kFolderTab = 1;
    static constexpr int kSetupTab = 2;
    static constexpr int kVersionTab = 3;

private:
    CameraPage* camera_;
    FolderPage* folder_;
    SetupPage* setup_;
    VersionPage* version_;
    std::function<void(int)> leave_;
    std::function<void(int)> activate_;
    int active_ = -1;
};
