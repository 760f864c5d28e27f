#pragma once
// Where the source's windows live. A Qt application already has a QApplication, and the windows
// run on its thread; any other application (no event loop at all, or a GLib one) gets a thread of
// the source's own with its own QApplication, started on first use and stopped when its owner
// goes, which is when the library is unloaded.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class QApplication;

class GuiThread {
public:
    GuiThread() = default;
    ~GuiThread();
    GuiThread(const GuiThread&) = delete;
    GuiThread& operator=(const GuiThread&) = delete;

    // Makes sure there is a GUI thread; false when no display can be reached.
    bool Ensure();
    // True once there is a GUI thread to run calls on.
    bool Available() const;
    bool IsGuiThread() const;
    // Runs `work` on the GUI thread and waits for it; directly when already there, so the GUI
    // thread never blocks on itself.
    void Call(const std::function<void()>& work);
    // Queues `work` for the GUI thread without waiting.
    void Post(std::function<void()> work);
    // True when the windows run on a thread of the source's own.
    bool OwnsThread() const { return thread_.joinable(); }

    // Ends the thread of the source's own, if there is one.
    void Stop();

private:
    void Run();

    mutable std::mutex mutex_;
    std::condition_variable started_;
    std::thread thread_;
    QApplication* ownApp_ = nullptr;
    bool startFinished_ = false;
};

// True when a Qt platform plugin can be expected to reach a display (or draws offscreen).
bool DisplayReachable();
