/*
 * Shows the bottom progress strip for operations that report through a ProgressHub. Create resets
 * it, disables the busy area and shows it; Destroy hides it and restores the busy area. The Cancel
 * button tells the hub, not the strip. RunAside runs work on a separate thread while a nested
 * event loop keeps the window painting and the strip clickable.
 */
#include "window/progress_strip_widget.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <thread>

#include "window/control_ids.h"

namespace {

constexpr int kSideMargin = 8;
constexpr int kBottomMargin = 4;

}  // namespace

ProgressStripWidget::ProgressStripWidget(QWidget* frame, QWidget* busyArea, ProgressHub& hub)
    : QWidget(frame), busyArea_(busyArea) {
    setAutoFillBackground(true);
    text_ = new QLabel(this);
    text_->setObjectName(ControlName(ctl::kProgressText));
    bar_ = new QProgressBar(this);
    bar_->setObjectName(ControlName(ctl::kProgressBar));
    bar_->setRange(0, 100);
    bar_->setTextVisible(false);
    percent_ = new QLabel(this);
    percent_->setObjectName(ControlName(ctl::kProgressPercent));
    percent_->setMinimumWidth(percent_->fontMetrics().horizontalAdvance(" 100% "));
    percent_->setAlignment(Qt::AlignCenter);
    cancel_ = new QPushButton(tr("Cancel"), this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 3, 6, 3);
    row->addWidget(text_, 3);
    row->addWidget(bar_, 4);
    row->addWidget(percent_);
    row->addWidget(cancel_);
    // The hub is captured by reference, so it must outlive this widget.
    QObject::connect(cancel_, &QPushButton::clicked, this, [&hub] { hub.PressCancel(); });
    hide();
}

bool ProgressStripWidget::Create() {
    text_->clear();
    bar_->setValue(0);
    percent_->setText(" 0% ");
    // As in Create and Destroy, the busy area is re-enabled only if this strip disabled it.
    if (busyArea_->isEnabled()) {
        busyArea_->setEnabled(false);
        disabledBusyArea_ = true;
    }
    active_ = true;
    Place();
    show();
    raise();
    // Cancel gets the focus, so the keyboard can press it.
    cancel_->setFocus();
    return true;
}

void ProgressStripWidget::SetText(const std::string& text) {
    text_->setText(QString::fromStdString(text));
}

void ProgressStripWidget::SetPercent(int percent) {
    // The value is used as it is, with no clamping and no skipping of repeats.
    bar_->setValue(percent);
    percent_->setText(QString(" %1% ").arg(percent));
}

void ProgressStripWidget::PumpEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

int ProgressStripWidget::RunAside(const std::function<int()>& work) {
    int result = 0;
    QEventLoop loop;
    // The result and the loop are captured by reference; they stay alive because the thread is
    // joined before this returns.
    std::thread reader([&] {
        result = work();
        // Queued: the loop may not be running yet, and it ends on its own thread.
        QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    // Only the strip takes input meanwhile, as while the operation reports.
    loop.exec(QEventLoop::AllEvents);
    // The loop has quit by now, so the work is done and the join returns at once or soon after.
    reader.join();
    return result;
}

void ProgressStripWidget::Destroy() {
    // Destroy does nothing when the strip is not shown, so calling it twice is harmless.
    if (!active_) return;
    active_ = false;
    hide();
    if (disabledBusyArea_) busyArea_->setEnabled(true);
    disabledBusyArea_ = false;
}

void ProgressStripWidget::Place() {
    QWidget* frame = parentWidget();
    int height = sizeHint().height();
    setGeometry(kSideMargin, frame->height() - kBottomMargin - height,
                frame->width() - 2 * kSideMargin, height);
}
