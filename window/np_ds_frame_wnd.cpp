#include "window/np_ds_frame_wnd.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>
#include <QWindow>

#include "window/resource_text.h"
#include "window/source_icon.h"

NPDSFrameWnd::NPDSFrameWnd(std::function<void()> closeRequest)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      closeRequest_(std::move(closeRequest)) {
    setWindowTitle(ResourceText(kIdsProductName));
    setWindowIcon(SourceIcon());
    // Escape cancels the property sheet, which asks the application to close the source.
    auto* cancel = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    QObject::connect(cancel, &QShortcut::activated, this, [this] { AskToClose(); });
}

NPDSFrameWnd::~NPDSFrameWnd() { delete owner_; }

void NPDSFrameWnd::PlaceOver(uintptr_t ownerWindow) {
    QRect area;
    if (ownerWindow && QGuiApplication::platformName() == "xcb") {
        owner_ = QWindow::fromWinId(static_cast<WId>(ownerWindow));
        if (owner_) {
            winId();  // the native window must exist before it can be made transient
            windowHandle()->setTransientParent(owner_);
            area = owner_->geometry();
        }
    }
    if (area.isEmpty()) {
        QScreen* screen = QGuiApplication::primaryScreen();
        if (screen) area = screen->availableGeometry();
    }
    if (!area.isEmpty()) move(area.center() - rect().center());
}

void NPDSFrameWnd::closeEvent(QCloseEvent* event) {
    event->ignore();
    AskToClose();
}

void NPDSFrameWnd::AskToClose() {
    if (!Busy() && closeRequest_) closeRequest_();
}
