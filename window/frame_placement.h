#pragma once
// Where the acquisition frame goes over the window of "Picture It!": centred across the
// application's top-level window with the two bottom edges together, then pulled back inside
// the screen. Pure geometry, in screen coordinates.
#include <QPoint>
#include <QRect>
#include <QSize>

// The frame's top-left corner for a frame of `frame` over `owner` on a screen of `screen`
// (640 x 480 when the screen's size is not known).
QPoint PlaceOverOwner(const QRect& owner, const QSize& frame, const QSize& screen);
