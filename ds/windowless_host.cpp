/*
 * Window operations that do nothing or refuse. Create fails, Frame is null, the text hooks give
 * empty strings and every hidden handler made claims no event.
 */
#include "ds/windowless_host.h"

namespace {

class WindowlessHandler : public HiddenHandlerDialog {
public:
    // With no window, no application event is ever addressed to this dialog.
    bool IsDialogMessage(TW_MEMREF) override { return false; }
};

}  // namespace

bool WindowlessHost::Create(void*, bool) { return false; }

void WindowlessHost::Destroy() {}

void WindowlessHost::Show(bool) {}

int WindowlessHost::LoadForTransfer(DibRaster*) { return 1; }

void WindowlessHost::FinishTransfer() {}

// Nothing can be shown: results pass through, and a question is not answered Yes.
int WindowlessHost::MessageBox(int result, int, int, int) { return result == 0 ? 0 : 1; }

std::string WindowlessHost::OperationTitle(int, int) { return {}; }

std::string WindowlessHost::ProgressText(int, int) { return {}; }

NPDSFrameWnd* WindowlessHost::Frame() { return nullptr; }

std::unique_ptr<HiddenHandlerDialog> WindowlessHost::CreateHiddenHandler() {
    // Each call returns a new handler that the caller owns.
    return std::make_unique<WindowlessHandler>();
}
