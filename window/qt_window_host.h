#pragma once
// The window side of the source on Qt: makes, shows and destroys the acquisition frame on the GUI
// thread, hands transfer requests to the active page, and asks the user the source's questions.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "twain/hidden_handler.h"
#include "twain/np_ds_window_host.h"
#include "ui/progress_hub.h"
#include "window/gui_thread.h"
#include "window/page_context.h"
#include "window/qt_prompt_service.h"

class CameraPhotoSource;
class FolderPhotoSource;
class KT40FrameWnd;
class NPDataSource;

class QtWindowHost : public NPDSWindowHost, public HiddenHandlerFactory {
public:
    QtWindowHost();
    ~QtWindowHost() override;
    QtWindowHost(const QtWindowHost&) = delete;
    QtWindowHost& operator=(const QtWindowHost&) = delete;

    // What the windows work with; set once, before the first enable. `applicationName` tells
    // the ProductName of the application that has the source open, `enabled` whether the
    // source is enabled (state 500 or above).
    void Attach(NPDataSource& source, CameraPhotoSource& camera, FolderPhotoSource& folder,
                std::function<std::string()> applicationName, std::function<bool()> enabled);
    GuiThread& Gui() { return gui_; }
    // Destroys the windows and ends the GUI thread of the source's own.
    void Shutdown();

    bool Create(void* ownerWindow, bool isPictureIt) override;
    void Destroy() override;
    void Show(bool visible) override;
    int LoadForTransfer(DibRaster* image) override;
    void FinishTransfer() override;
    int MessageBox(int result, int error, int operation, int number) override;
    std::string OperationTitle(int operation, int flag) override;
    std::string ProgressText(int operation, int number) override;
    NPDSFrameWnd* Frame() override;

    std::unique_ptr<HiddenHandlerDialog> CreateHiddenHandler() override;

    // The Qt frame, or none; only for use on the GUI thread.
    KT40FrameWnd* QtFrame() const { return frame_; }

private:
    void DestroyOnGuiThread();

    GuiThread gui_;
    QtPromptService prompts_{gui_};
    ProgressHub hub_;
    std::optional<PageContext> context_;
    std::function<bool()> enabled_;
    KT40FrameWnd* frame_ = nullptr;
};
