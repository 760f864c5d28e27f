#pragma once
// The property sheet that fills the acquisition frame: the Camera, Folder, Setup and Version
// pages as tabs, Camera first. It tells each page when it becomes active and when it is left.
#include <QTabWidget>

class CameraPage;
class FolderPage;
class SetupPage;
class VersionPage;
struct PageContext;

class KT40Sheet : public QTabWidget {
public:
    KT40Sheet(QWidget* parent, const PageContext& context);

    CameraPage* Camera() const { return camera_; }
    FolderPage* Folder() const { return folder_; }
    SetupPage* Setup() const { return setup_; }

    // Tells the page shown first that it is active; the sheet does so itself afterwards.
    void ActivateFirstPage();

    static constexpr int kCameraTab = 0;
    static constexpr int kFolderTab = 1;
    static constexpr int kSetupTab = 2;
    static constexpr int kVersionTab = 3;

private:
    void Activate(int tab);
    void Leave(int tab);

    CameraPage* camera_;
    FolderPage* folder_;
    SetupPage* setup_;
    VersionPage* version_;
    int active_ = -1;
};
