/*
 * Holds the four pages as tabs and reports to each page when it is entered and left. active_ stays
 * -1 until ActivateFirstPage, so tab changes before then are not reported. After that, every
 * change first calls Leave on the old tab and then Activate on the new one.
 */
#include "window/kt40_sheet.h"

#include "window/camera_page.h"
#include "window/folder_page.h"
#include "window/setup_page.h"
#include "window/version_page.h"

KT40Sheet::KT40Sheet(QWidget* parent, const PageContext& context) : QTabWidget(parent) {
    camera_ = new CameraPage(this, context);
    folder_ = new FolderPage(this, context);
    setup_ = new SetupPage(this);
    version_ = new VersionPage(this);
    // The page captions keep their spaces: they make the tabs wide.
    addTab(camera_, "       Camera      ");
    addTab(folder_, "       Folder       ");
    addTab(setup_, "          Setup          ");
    addTab(version_, "          Version          ");
    setCurrentIndex(kCameraTab);
    // This ignores changes before the first activation and re-selection of the current tab. Leave
    // always runs before active_ moves, so no two pages are active at once.
    QObject::connect(this, &QTabWidget::currentChanged, this, [this](int tab) {
        if (active_ < 0 || active_ == tab) return;
        Leave(active_);
        active_ = tab;
        Activate(tab);
    });
}

void KT40Sheet::ActivateFirstPage() {
    // A second call does nothing, so the first page is never activated twice.
    if (active_ >= 0) return;
    active_ = currentIndex();
    Activate(active_);
}

void KT40Sheet::Activate(int tab) {
    switch (tab) {
        case kCameraTab:
            camera_->Model().OnActivate();
            break;
        case kFolderTab:
            folder_->Model().OnActivate();
            break;
        case kSetupTab:
            setup_->Activate();
            break;
        // The Version page has no activation hooks.
        default:
            break;
    }
}

void KT40Sheet::Leave(int tab) {
    switch (tab) {
        case kCameraTab:
            camera_->Model().OnDeactivate();
            break;
        case kFolderTab:
            folder_->Model().OnDeactivate();
            break;
        case kSetupTab:
            setup_->Leave();
            break;
        default:
            break;
    }
}
