#include "window/kt40_sheet.h"

#include "window/camera_page.h"
#include "window/folder_page.h"
#include "window/setup_page.h"
#include "window/version_page.h"

KT40Sheet::KT40Sheet(QWidget* parent) : QTabWidget(parent) {
    camera_ = new CameraPage(this);
    folder_ = new FolderPage(this);
    setup_ = new SetupPage(this);
    version_ = new VersionPage(this);
    // The page captions keep their spaces: they make the tabs wide.
    addTab(camera_, "       Camera      ");
    addTab(folder_, "       Folder       ");
    addTab(setup_, "          Setup          ");
    addTab(version_, "          Version          ");
    setCurrentIndex(kCameraTab);
    QObject::connect(this, &QTabWidget::currentChanged, this, [this](int index) {
        if (active_ == index) return;
        if (active_ >= 0 && leave_) leave_(active_);
        active_ = index;
        if (activate_) activate_(index);
    });
}

void KT40Sheet::SetPageHandlers(std::function<void(int)> leave,
                                std::function<void(int)> activate) {
    leave_ = std::move(leave);
    activate_ = std::move(activate);
}

void KT40Sheet::ActivateFirstPage() {
    if (active_ >= 0) return;
    active_ = currentIndex();
    if (activate_) activate_(active_);
}
