#include "window/qt_window_host.h"

#include <QTimer>
#include <cstdlib>

#include "twain/np_data_source.h"
#include "ui/message_prompts.h"
#include "ui/operation_texts.h"
#include "window/kt40_frame_wnd.h"
#include "window/kt40_sheet.h"

namespace {

constexpr unsigned kTransferMessage = 0x410;
constexpr int kCloseReminderMs = 1000;

QtWindowHost* gExitHost = nullptr;

// Qt creates many of its process-wide objects lazily and has them destroyed at exit in the
// reverse order, so a GUI thread still running then would find them gone. Each time the windows
// have been made, this handler is registered again, so it runs before the objects made so far;
// at unload it runs before the library's own destructors.
void StopWindowsAtExit() {
    if (gExitHost) gExitHost->Shutdown();
}

// The never-shown handler of the enabled source. Qt delivers the source's events itself, so no
// application event is ever the source's.
class QtHiddenHandler : public HiddenHandlerDialog {
public:
    bool IsDialogMessage(TW_MEMREF) override { return false; }
};

}  // namespace

QtWindowHost::QtWindowHost() { gExitHost = this; }

void QtWindowHost::Attach(NPDataSource& source, CameraPhotoSource& camera,
                          FolderPhotoSource& folder,
                          std::function<std::string()> applicationName,
                          std::function<bool()> enabled) {
    context_.emplace(PageContext{source, camera, folder, hub_, prompts_,
                                 std::move(applicationName)});
    enabled_ = std::move(enabled);
}

QtWindowHost::~QtWindowHost() {
    Shutdown();
    gExitHost = nullptr;
}

void QtWindowHost::Shutdown() {
    // On the source's own GUI thread this is Qt ending the process after losing its display:
    // the windows go with the process.
    bool exitingFromGuiThread = gui_.OwnsThread() && gui_.IsGuiThread();
    if (gui_.Available() && !exitingFromGuiThread) gui_.Call([this] { DestroyOnGuiThread(); });
    gui_.Stop();
}

bool QtWindowHost::Create(void* ownerWindow, bool isPictureIt) {
    if (!context_ || !gui_.Ensure()) return false;
    bool created = false;
    gui_.Call([&] {
        DestroyOnGuiThread();
        NPDataSource& source = context_->dataSource;
        frame_ = new KT40FrameWnd(*context_, [&source] { source.RequestClose(); });
        frame_->PlaceOver(reinterpret_cast<uintptr_t>(ownerWindow), isPictureIt);
        prompts_.SetParent(frame_);
        SetPromptService(&prompts_);
        // Once the user has closed the window, the application is reminded every second until
        // it disables the source.
        auto* reminder = new QTimer(frame_);
        QObject::connect(reminder, &QTimer::timeout, frame_, [this, &source] {
            if (enabled_ && enabled_()) source.RepeatCloseRequest();
        });
        reminder->start(kCloseReminderMs);
        created = true;
    });
    if (created && gui_.OwnsThread()) std::atexit(StopWindowsAtExit);
    return created;
}

void QtWindowHost::Destroy() {
    if (!gui_.Available()) return;
    gui_.Call([this] { DestroyOnGuiThread(); });
}

void QtWindowHost::DestroyOnGuiThread() {
    if (!frame_) return;
    SetPromptService(nullptr);
    prompts_.SetParent(nullptr);
    delete frame_;
    frame_ = nullptr;
}

void QtWindowHost::Show(bool visible) {
    if (!gui_.Available()) return;
    gui_.Call([&] {
        if (!frame_) return;
        if (visible) {
            frame_->show();
            frame_->activateWindow();
            // The first page learns it is active once the user can see it.
            frame_->Sheet()->ActivateFirstPage();
        } else {
            frame_->hide();
        }
    });
}

int QtWindowHost::LoadForTransfer(DibRaster* image) {
    int answer = 1;
    gui_.Call([&] {
        if (frame_) {
            answer = static_cast<int>(
                frame_->SendToActivePage(kTransferMessage, 0, reinterpret_cast<intptr_t>(image)));
        }
    });
    return answer;
}

void QtWindowHost::FinishTransfer() {
    gui_.Call([&] {
        if (frame_) frame_->SendToActivePage(kTransferMessage, 1, 0);
    });
}

int QtWindowHost::MessageBox(int result, int error, int operation, int number) {
    return ::MessageBox(prompts_, result, error, operation, number);
}

std::string QtWindowHost::OperationTitle(int operation, int flag) {
    return ::OperationTitle(operation, flag);
}

std::string QtWindowHost::ProgressText(int operation, int number) {
    return ::ProgressText(operation, number);
}

NPDSFrameWnd* QtWindowHost::Frame() { return frame_; }

std::unique_ptr<HiddenHandlerDialog> QtWindowHost::CreateHiddenHandler() {
    return std::make_unique<QtHiddenHandler>();
}
