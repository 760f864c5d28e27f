/*
 * Lays out a fixed grid of equal square cells separated by gaps and turns the widget's paint,
 * mouse, wheel and context-menu events into calls on its GridClient. While no client is set, these
 * events are dropped, except that left presses go to QWidget.
 */
#include "window/thumbnail_grid.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "window/control_ids.h"

namespace {

constexpr int kShiftFlag = 4;
constexpr int kCtrlFlag = 8;
// One notch of an ordinary mouse wheel.
constexpr int kWheelNotch = 120;

}  // namespace

int ClickFlags(Qt::KeyboardModifiers modifiers) {
    int flags = 0;
    if (modifiers & Qt::ShiftModifier) flags |= kShiftFlag;
    if (modifiers & Qt::ControlModifier) flags |= kCtrlFlag;
    // Shift with Ctrl gives 4 | 8 = 12.
    return flags;
}

ThumbnailGrid::ThumbnailGrid(QWidget* parent) : QWidget(parent) {
    setObjectName(ControlName(ctl::kGridFrame));
    // The size never changes: 5 columns and 4 rows of 64-pixel cells with 4-pixel gaps give 344 x
    // 276.
    setFixedSize(sizeHint());
    setFocusPolicy(Qt::ClickFocus);
    // The controller paints every pixel of a cell; the gaps take the window's colour.
    setAutoFillBackground(true);
}

QRect ThumbnailGrid::CellRect(int cell) {
    int row = cell / kColumns;
    int column = cell % kColumns;
    // Cell 7 lies in row 1, column 2, so its rectangle starts at x 4 + 2 * 68 = 140, y 4 + 68 =
    // 72, and is 64 pixels square.
    return QRect(kGap + column * (kCellSize + kGap), kGap + row * (kCellSize + kGap), kCellSize,
                 kCellSize);
}

QSize ThumbnailGrid::sizeHint() const {
    return QSize(kGap + kColumns * (kCellSize + kGap), kGap + kRows * (kCellSize + kGap));
}

void ThumbnailGrid::paintEvent(QPaintEvent* event) {
    if (!client_) return;
    QPainter painter(this);
    client_->PaintGrid(painter, event->rect());
}

void ThumbnailGrid::mousePressEvent(QMouseEvent* event) {
    // Other buttons go to QWidget so they keep their default handling.
    if (event->button() != Qt::LeftButton || !client_) return QWidget::mousePressEvent(event);
    QPoint p = event->position().toPoint();
    client_->GridClick(ClickFlags(event->modifiers()), p.x(), p.y());
}

void ThumbnailGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !client_) return;
    QPoint p = event->position().toPoint();
    client_->GridDoubleClick(ClickFlags(event->modifiers()), p.x(), p.y());
}

void ThumbnailGrid::wheelEvent(QWheelEvent* event) {
    if (!client_) return;
    // Fine-grained wheels report fractions of a notch; a row moves per whole notch.
    wheelRemainder_ += event->angleDelta().y();
    // Division truncates toward zero, so a delta of -180 gives one notch down and keeps -60 for
    // the next event; a positive delta scrolls towards the top.
    int notches = wheelRemainder_ / kWheelNotch;
    wheelRemainder_ -= notches * kWheelNotch;
    if (notches != 0) client_->GridWheel(-notches);
    event->accept();
}

void ThumbnailGrid::contextMenuEvent(QContextMenuEvent* event) {
    if (client_) client_->GridContextMenu(event->globalPos());
}
