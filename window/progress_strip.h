#pragma once
// The thin strip along the bottom of the acquisition window that shows a batch operation's text
// and percentage, with a Cancel button. The operation runs on the GUI thread, so every call lets
// the window handle its pending events first: the strip repaints and Cancel can be pressed.
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

class ProgressStrip : public QWidget {
public:
    // Lies over the bottom of `frame`; `busyArea` is disabled while the strip is shown.
    ProgressStrip(QWidget* frame, QWidget* busyArea);

    void Begin();
    void End();
    bool Active() const { return active_; }
    void SetText(const QString& text);
    // 0 to 100; the same percentage again changes nothing on the screen.
    void SetPercent(int percent);
    // True once after Cancel was pressed.
    bool TakeCancel();
    // Lets the window handle what is waiting.
    static void Pump();

private:
    void Place();
    void OnCancel();

    QWidget* busyArea_;
    QLabel* text_;
    QProgressBar* bar_;
    QLabel* percent_;
    QPushButton* cancel_;
    bool active_ = false;
    bool cancelled_ = false;
    bool disabledBusyArea_ = false;
    int lastPercent_ = -1;
};
