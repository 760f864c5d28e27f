#include "window/gui_thread.h"

#include <QApplication>
#include <QThread>
#include <cstdlib>
#include <cstring>

namespace {

// QApplication keeps references to these for its whole life.
int gArgc = 1;
char gProgramName[] = "DORVELT32";
char* gArgv[] = {gProgramName, nullptr};

bool EnvSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

}  // namespace

bool DisplayReachable() {
    // Without a display the platform plugin would abort the whole application.
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform && std::strncmp(platform, "xcb", 3) != 0 &&
        std::strncmp(platform, "wayland", 7) != 0) {
        return true;
    }
    if (platform && std::strncmp(platform, "wayland", 7) == 0) return EnvSet("WAYLAND_DISPLAY");
    return EnvSet("DISPLAY");
}

GuiThread::~GuiThread() { Stop(); }

bool GuiThread::Ensure() {
    if (Available()) return true;
    std::unique_lock lock(mutex_);
    if (ownApp_) return true;
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) return true;
    if (QCoreApplication::instance() || !DisplayReachable()) return false;
    startFinished_ = false;
    thread_ = std::thread([this] { Run(); });
    started_.wait(lock, [this] { return startFinished_; });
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
    QMetaObject::invokeMethod(ownApp_, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    thread_.join();
    ownApp_ = nullptr;
}
