#pragma once
// The Camera page: "&Open Camera" and "&Close Camera" in one place, and the camera's folder list
// for the models that have folders.
#include "window/photo_page.h"

class QComboBox;

class CameraPage : public PhotoPage {
public:
    explicit CameraPage(QWidget* parent);

    QPushButton* OpenButton() const { return open_; }
    QPushButton* CloseButton() const { return close_; }
    QComboBox* FolderList() const { return folders_; }
    // Shows "&Open Camera" (disconnected) or "&Close Camera" (connected).
    void ShowConnected(bool connected);

private:
    QPushButton* open_;
    QPushButton* close_;
    QComboBox* folders_;
};
