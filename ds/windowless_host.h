#pragma once
// The window side while the library has no window system: no acquisition window can be made,
// so every enable is refused, and the hidden handler dialog, having no window, is never the
// target of an application event.
#include "twain/hidden_handler.h"
#include "twain/np_ds_window_host.h"

class WindowlessHost : public NPDSWindowHost, public HiddenHandlerFactory {
public:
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
};
