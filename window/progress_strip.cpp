/*
 * Shows progress for a batch operation that runs on the GUI thread. Begin resets the state,
 * disables the busy area and shows the strip over the bottom of its parent. SetText, SetPercent
 * and TakeCancel each pump pending events first, so repaints and Cancel clicks get through while
 * the operation loops. End hides the strip and re-enables only what Begin disabled.
 */
#include "window/progress_strip.h"

#include <QCoreApplication>
#include <algorithm>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "resources/string_table.h"
#include "window/control_ids.h"
#include "window/resource_text.h"

namespace {

constexpr int kSideMargin = 8;
constexpr int kBottomMargin = 4;
// From this percentage on a cancel comes too late to change the text.
constexpr int kLatestCancelText = 91;

}  // namespace

ProgressStrip::ProgressStrip(QWidget* frame, QWidget* busyArea)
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
    // The label is kept as wide as " 100% ", so it does not change size as the number grows.
    percent_->setMinimumWidth(percent_->fontMetrics().horizontalAdvance(" 100% "));
    percent_->setAlignment(Qt::AlignCenter);
    cancel_ = new QPushButton(tr("Cancel"), this);
    // The Cancel button takes no keyboard focus; it is pressed with the mouse.
    cancel_->setFocusPolicy(Qt::NoFocus);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 3, 6, 3);
    row->addWidget(text_, 3);
    row->addWidget(bar_, 4);
    row->addWidget(percent_);
    row->addWidget(cancel_);
    QObject::connect(cancel_, &QPushButton::clicked, this, [this] { OnCancel(); });
    hide();
}

void ProgressStrip::Begin() {
    cancelled_ = false;
    // -1 matches no percentage, so the first SetPercent, even 0, updates the display.
    lastPercent_ = -1;
    text_->clear();
    bar_->setValue(0);
    percent_->setText(" 0% ");
    // The busy area is re-enabled by End only when Begin disabled it; one that was already
    // disabled stays so.
    if (busyArea_->isEnabled()) {
        busyArea_->setEnabled(false);
        disabledBusyArea_ = true;
    }
    active_ = true;
    Place();
    show();
    // Raised, the strip stays above the sibling widgets it covers.
    raise();
    Pump();
}

void ProgressStrip::End() {
    if (!active_) return;
    active_ = false;
    hide();
    if (disabledBusyArea_) busyArea_->setEnabled(true);
    disabledBusyArea_ = false;
}

void ProgressStrip::SetText(const QString& text) {
    Pump();
    // Setting only a changed text avoids a repaint for every repeated call.
    if (text_->text() != text) text_->setText(text);
}

void ProgressStrip::SetPercent(int percent) {
    Pump();
    // Out-of-range values are clamped: 120 shows as 100 and -5 as 0.
    percent = std::clamp(percent, 0, 100);
    if (percent == lastPercent_) return;
    bar_->setValue(percent);
    percent_->setText(QString(" %1% ").arg(percent));
    lastPercent_ = percent;
}

bool ProgressStrip::TakeCancel() {
    Pump();
    bool cancelled = cancelled_;
    // The flag is cleared, so each press is reported once.
    cancelled_ = false;
    return cancelled;
}

void ProgressStrip::Pump() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void ProgressStrip::OnCancel() {
    cancelled_ = true;
    // From 91% on, the operation's text stays: at 95, a press sets the flag but the text is
    // unchanged.
    if (lastPercent_ < kLatestCancelText) text_->setText(ResourceText(kIdsCanceling));
}

void ProgressStrip::Place() {
    QWidget* frame = parentWidget();
    // The height comes from sizeHint. With a frame 600 high and a hint of 30, the strip sits at y
    // = 566 and is as wide as the frame less 16. Only Begin places it.
    int height = sizeHint().height();
    setGeometry(kSideMargin, frame->height() - kBottomMargin - height,
                frame->width() - 2 * kSideMargin, height);
}
