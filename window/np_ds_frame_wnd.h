#pragma once
// The source's frame window: titled with the product name, minimisable but not maximisable,
// transient for the application's window when it names one. Closing it asks the application to
// close the source; the window itself stays until the application does so.
#include <QWidget>
#include <cstdint>
#include <functional>

class QWindow;

class NPDSFrameWnd : public QWidget {
public:
    explicit NPDSFrameWnd(std::function<void()> closeRequest);
    ~NPDSFrameWnd() override;

    // Makes the frame transient for the application's window (an X11 window id) and centres it
    // over that window's top-level window, or for "Picture It!" sets it on that window's bottom
    // edge inside the screen; without a window, centres it on the screen.
    void PlaceOver(uintptr_t ownerWindow, bool isPictureIt);

protected:
    void closeEvent(QCloseEvent* event) override;
    // While busy, a close is left for the operation's Cancel.
    virtual bool Busy() const { return false; }

private:
    void AskToClose();

    std::function<void()> closeRequest_;
    QWindow* owner_ = nullptr;
};
