#include "window/kt40_frame_wnd.h"

#include <QVBoxLayout>

#include "window/kt40_sheet.h"
#include "window/progress_strip.h"

KT40FrameWnd::KT40FrameWnd(std::function<void()> closeRequest)
    : NPDSFrameWnd(std::move(closeRequest)) {
    setFixedSize(kWidth, kHeight);
    sheet_ = new KT40Sheet(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(sheet_);
    strip_ = new ProgressStrip(this, sheet_);
}

void KT40FrameWnd::SetPageTarget(int tab, PageMessageTarget* target) {
    if (tab >= 0 && tab < 4) targets_[tab] = target;
}

intptr_t KT40FrameWnd::SendToActivePage(unsigned message, uintptr_t wParam, intptr_t lParam) {
    int tab = sheet_->currentIndex();
    PageMessageTarget* target = tab >= 0 && tab < 4 ? targets_[tab] : nullptr;
    // Only the Camera and Folder pages serve transfers; another page has no pictures to give.
    if (!target) return 1;
    return target->PageMessage(message, wParam, lParam);
}

bool KT40FrameWnd::Busy() const { return strip_->Active(); }
