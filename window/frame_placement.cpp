#include "window/frame_placement.h"

namespace {

constexpr QSize kScreenWhenUnknown(640, 480);

}  // namespace

QPoint PlaceOverOwner(const QRect& owner, const QSize& frame, const QSize& screen) {
    const QSize area = screen.isEmpty() ? kScreenWhenUnknown : screen;
    int x = owner.x() + (owner.width() - frame.width()) / 2;
    int y = owner.y() + owner.height() - frame.height();
    // An edge off the top or left comes in first; one past the right or bottom then wins, so
    // a frame larger than the screen keeps its right and bottom edges on the screen.
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    if (x + frame.width() > area.width()) x = area.width() - frame.width();
    if (y + frame.height() > area.height()) y = area.height() - frame.height();
    return {x, y};
}
