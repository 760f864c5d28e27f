#include "window/kt40_frame_wnd.h"

#include <QVBoxLayout>

#include "window/kt40_sheet.h"
#include "window/camera_page.h"
#include "window/folder_page.h"
#include "window/page_context.h"
#include "window/progress_strip_widget.h"

KT40FrameWnd::KT40FrameWnd(const PageContext& context, std::function<void()> closeRequest)
    : NPDSFrameWnd(std::move(closeRequest)), hub_(context.hub) {
    setFixedSize(kWidth, kHeight);
    sheet_ = new KT40Sheet(this, context);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(sheet_);
    strip_ = new ProgressStripWidget(this, sheet_, hub_);
    hub_.SetStrip(strip_);
    targets_[KT40Sheet::kCameraTab] = sheet_->Camera();
    targets_[KT40Sheet::kFolderTab] = sheet_->Folder();
}

KT40FrameWnd::~KT40FrameWnd() {
    hub_.SetStrip(nullptr);
    // The pages stop their thumbnail threads and disconnect before the frame's widgets go.
    delete sheet_;
}

intptr_t KT40FrameWnd::SendToActivePage(unsigned message, uintptr_t wParam, intptr_t lParam) {
    int tab = sheet_->currentIndex();
    PageMessageTarget* target = tab >= 0 && tab < 2 ? targets_[tab] : nullptr;
    // Only the Camera and Folder pages serve transfers; another page has no pictures to give.
    if (!target) return 1;
    return target->PageMessage(message, wParam, lParam);
}

bool KT40FrameWnd::Busy() const { return strip_->Active(); }
