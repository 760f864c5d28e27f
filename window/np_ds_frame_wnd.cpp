/*
 * Builds the source's top-level frame window and places it relative to the application's X11
 * window. PlaceOver asks the X server, through xcb, for the window tree and climbs from the owner
 * up to the root's child, which is the decorated top-level. It then makes the frame transient for
 * the owner and either centres the frame over that rectangle or, for "Picture It!", passes the
 * rectangle to PlaceOverOwner. Closing by the window manager or by Escape is refused here and sent
 * to the close-request callback unless Busy() reports an operation. owner_ wraps the foreign
 * window and is deleted with the frame.
 */
#include "window/np_ds_frame_wnd.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>
#include <QWindow>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

#include "window/frame_placement.h"
#include "window/resource_text.h"
#include "window/source_icon.h"

namespace {

// xcb allocates its replies with malloc, so they must be released with free; the unique_ptr does
// this on every early return below.
template <typename Reply>
using XcbReply = std::unique_ptr<Reply, decltype(&std::free)>;

// The top-level window (the root's child, a window manager's frame included) that holds X11
// window `window`, in screen coordinates; empty when the window does not exist.
QRect X11TopLevelRect(uintptr_t window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11) return {};
    xcb_connection_t* c = x11->connection();
    auto top = static_cast<xcb_window_t>(window);
    for (;;) {
        XcbReply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(c, xcb_query_tree(c, top), nullptr), &std::free);
        if (!tree) return {};
        // The climb stops at the window whose parent is the root, which is the window manager's
        // frame when there is one; XCB_NONE ends it as well.
        if (tree->parent == tree->root || tree->parent == XCB_NONE) break;
        top = tree->parent;
    }
    XcbReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, top), nullptr), &std::free);
    if (!geometry) return {};
    // Translating the top-level's origin (0, 0) into the root's coordinates gives its position on
    // the screen.
    XcbReply<xcb_translate_coordinates_reply_t> origin(
        xcb_translate_coordinates_reply(
            c, xcb_translate_coordinates(c, top, geometry->root, 0, 0), nullptr),
        &std::free);
    if (!origin) return {};
    return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
}

}  // namespace

// Maximise is left out of the flags, so the frame can be minimised and closed but not maximised.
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

// owner_ is only a wrapper made by QWindow::fromWinId; the frame owns it and deletes it here.
NPDSFrameWnd::~NPDSFrameWnd() { delete owner_; }

void NPDSFrameWnd::PlaceOver(uintptr_t ownerWindow, bool isPictureIt) {
    QRect area;
    // The owner is looked up only on the X11 platform, because the id is an X11 window id; on
    // other platforms or without an id, the frame is centred on the screen.
    if (ownerWindow && QGuiApplication::platformName() == "xcb") {
        QRect topLevel = X11TopLevelRect(ownerWindow);
        // The foreign window is wrapped only when the X server answered for it; an empty rectangle
        // means a query failed.
        if (!topLevel.isEmpty()) owner_ = QWindow::fromWinId(static_cast<WId>(ownerWindow));
        if (owner_) {
            winId();  // the native window must exist before it can be made transient
            windowHandle()->setTransientParent(owner_);
            area = topLevel;
        }
        // For "Picture It!" placement is left to PlaceOverOwner; without a primary screen it gets
        // an empty size.
        if (owner_ && isPictureIt) {
            QScreen* screen = QGuiApplication::primaryScreen();
            move(PlaceOverOwner(topLevel, size(), screen ? screen->geometry().size() : QSize()));
            return;
        }
    }
    // The fallback is the primary screen's available area, which leaves out panels.
    if (area.isEmpty()) {
        QScreen* screen = QGuiApplication::primaryScreen();
        if (screen) area = screen->availableGeometry();
    }
    // Centres coincide: for an area of 1920x1080 at 0,0 (centre 959,539) and a frame of 400x300
    // (centre 199,149), the frame moves to 760,390.
    if (!area.isEmpty()) move(area.center() - rect().center());
}

void NPDSFrameWnd::closeEvent(QCloseEvent* event) {
    // The event is ignored so the window stays open; it goes only when the application closes the
    // source.
    event->ignore();
    AskToClose();
}

void NPDSFrameWnd::AskToClose() {
    // A subclass blocks the close through Busy(); with no callback, a close request does nothing.
    if (!Busy() && closeRequest_) closeRequest_();
}
