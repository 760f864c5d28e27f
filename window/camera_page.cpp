#include "window/camera_page.h"

#include <QComboBox>
#include <QVBoxLayout>

#include "window/page_widgets.h"

CameraPage::CameraPage(QWidget* parent) : PhotoPage(parent) {
    open_ = MakeButton(this, ctl::kOpenCamera, tr("&Open Camera"));
    close_ = MakeButton(this, ctl::kCloseCamera, tr("&Close Camera"));
    folders_ = new QComboBox(this);
    folders_->setObjectName(ControlName(ctl::kCameraFolders));
    TopButtons()->addWidget(open_);
    TopButtons()->addWidget(close_);
    TopButtons()->addWidget(folders_);
    close_->hide();
    folders_->hide();
}

void CameraPage::ShowConnected(bool connected) {
    open_->setVisible(!connected);
    close_->setVisible(connected);
}
