#include "window/gui_thread.h"

#include <QApplication>
#include <QThread>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// QApplication keeps references to these for its whole life.
int gArgc = 1;
char gProgramName[] = "DORVELT32";
char* gArgv[] = {gProgramName, nullptr};

bool EnvSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// The probe's connection stays open until Qt has its own: an X server that loses its last
// client resets itself, and a connection made meanwhile fails (a bare Xvfb does this).
xcb_connection_t* gHeldProbe = nullptr;

void ReleaseDisplayProbe() {
    if (gHeldProbe) xcb_disconnect(gHeldProbe);
    gHeldProbe = nullptr;
}

bool X11Reachable() {
    if (!EnvSet("DISPLAY")) return false;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    bool reached = xcb_connection_has_error(connection) == 0;
    if (!reached) {
        xcb_disconnect(connection);
        return false;
    }
    ReleaseDisplayProbe();
    gHeldProbe = connection;
    return true;
}

// A Wayland compositor listens on a socket named by WAYLAND_DISPLAY, inside XDG_RUNTIME_DIR
// unless the name is a path.
bool WaylandReachable() {
    if (!EnvSet("WAYLAND_DISPLAY")) return false;
    std::string path = std::getenv("WAYLAND_DISPLAY");
    if (path[0] != '/') {
        if (!EnvSet("XDG_RUNTIME_DIR")) return false;
        path = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/" + path;
    }
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool reached = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return reached;
}

}  // namespace

bool DisplayReachable() {
    // Qt's platform plugin ends the whole process when it cannot reach its display, and the
    // process is the application's: the displays Qt would try are tried here first. Without a
    // choice Qt takes xcb, or Wayland first in a Wayland session.
    const char* chosen = std::getenv("QT_QPA_PLATFORM");
    const char* session = std::getenv("XDG_SESSION_TYPE");
    std::string platforms = chosen && *chosen                                     ? chosen
                            : session && std::strcmp(session, "wayland") == 0 ? "wayland;xcb"
                                                                               : "xcb";
    for (size_t start = 0; start <= platforms.size();) {
        size_t end = std::min(platforms.find(';', start), platforms.size());
        std::string name = platforms.substr(start, end - start);
        bool reached = name.empty()                    ? false
                       : name.rfind("wayland", 0) == 0 ? WaylandReachable()
                       : name.rfind("xcb", 0) == 0   ? X11Reachable()
                                                     : true;  // offscreen and the like
        if (reached) return true;
        start = end + 1;
    }
    return false;
}

GuiThread::~GuiThread() { Stop(); }

bool GuiThread::Ensure() {
    if (Available()) return true;
    std::unique_lock lock(mutex_);
    if (ownApp_) return true;
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) return true;
    if (QCoreApplication::instance()) return false;
    if (!DisplayReachable()) {
        ReleaseDisplayProbe();
        return false;
    }
    startFinished_ = false;
    thread_ = std::thread([this] { Run(); });
    started_.wait(lock, [this] { return startFinished_; });
    ReleaseDisplayProbe();
    if (!ownApp_) {
        lock.unlock();
        thread_.join();
        return false;
    }
    return true;
}

bool GuiThread::Available() const {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

bool GuiThread::IsGuiThread() const {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void GuiThread::Call(const std::function<void()>& work) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(app, work, Qt::BlockingQueuedConnection);
}

void GuiThread::Post(std::function<void()> work) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

void GuiThread::Run() {
    auto* app = new QApplication(gArgc, gArgv);
    // The host decides when the source goes away, not the last window.
    app->setQuitOnLastWindowClosed(false);
    {
        std::lock_guard lock(mutex_);
        ownApp_ = app;
        startFinished_ = true;
    }
    started_.notify_all();
    app->exec();
    delete app;
}

void GuiThread::Stop() {
    if (!thread_.joinable()) return;
    // Qt ends the process from the GUI thread itself when its display goes away; the exit
    // handlers then run there, and a thread cannot wait for itself.
    if (std::this_thread::get_id() == thread_.get_id()) {
        thread_.detach();
        return;
    }
    QMetaObject::invokeMethod(ownApp_, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    thread_.join();
    ownApp_ = nullptr;
}
