#pragma once
// The thin strip along the bottom of the acquisition window that shows a batch operation's text
// and percentage, with a Cancel button. The operation runs on the GUI thread, so the strip lets
// the window handle its pending events whenever the operation reports, and runs its picture
// reads on a thread of their own while the window's events go on.
#include <QWidget>

#include "ui/progress_hub.h"

class QLabel;
class QProgressBar;
class QPushButton;

class ProgressStripWidget : public QWidget, public ProgressStrip {
public:
    // Lies over the bottom of `frame`; `busyArea` is disabled while the strip is shown.
    ProgressStripWidget(QWidget* frame, QWidget* busyArea, ProgressHub& hub);

    bool Create() override;
    void SetText(const std::string& text) override;
    void SetPercent(int percent) override;
    void PumpEvents() override;
    void Destroy() override;
    int RunAside(const std::function<int()>& work) override;

    bool Active() const { return active_; }

private:
    void Place();

    QWidget* busyArea_;
    QLabel* text_;
    QProgressBar* bar_;
    QLabel* percent_;
    QPushButton* cancel_;
    bool active_ = false;
    bool disabledBusyArea_ = false;
};
