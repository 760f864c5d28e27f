#pragma once
// The window side of the source: the acquisition frame that the TWAIN side creates, shows
// and destroys, and the prompts and texts it asks of the window. Implemented by the window
// layer.
#include <string>

class DibRaster;
class NPDSFrameWnd;

class NPDSWindowHost {
public:
    virtual ~NPDSWindowHost() = default;
    // Creates the acquisition frame owned by the application's window; true on success.
    virtual bool Create(void* ownerWindow, bool isPictureIt) = 0;
    // Deletes the frame, if any, and forgets it.
    virtual void Destroy() = 0;
    virtual void Show(bool visible) = 0;
    // Loads the next selected photo into `image`; 0 when it is ready.
    virtual int LoadForTransfer(DibRaster* image) = 0;
    virtual void FinishTransfer() = 0;
    // Shows the prompt for an operation's result; returns 0 or 1 (1: stop, or not Yes).
    virtual int MessageBox(int result, int error, int operation, int number) = 0;
    virtual std::string OperationTitle(int operation, int flag) = 0;
    virtual std::string ProgressText(int operation, int number) = 0;
    virtual NPDSFrameWnd* Frame() = 0;
};
