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
    // over it; without one, centres it on the screen.
    void PlaceOver(uintptr_t ownerWindow);

protected:
    void closeEvent(QCloseEvent* event) override;
    // While busy, a close is left for the operation's Cancel.
    virtual bool Busy() const { return false; }

private:
    void AskToClose();

    std::function<void()> closeRequest_;
    QWindow* owner_ = nullptr;
};
