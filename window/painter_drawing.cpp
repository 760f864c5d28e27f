/*
 * Converts between the shared Rect type and QRect, and carries out the drawing-device operations
 * with a QPainter, taking its colours from the widget's palette.
 */
#include "window/painter_drawing.h"

#include <QImage>

QRect ToQRect(const Rect& r) { return QRect(r.x0, r.y0, r.Width(), r.Height()); }

Rect FromQRect(const QRect& r) {
    // Right and bottom are left plus width and top plus height: QRect(10, 20, 30, 40) becomes 10,
    // 20, 40, 60. Each value is narrowed to int16_t.
    return Rect{int16_t(r.left()), int16_t(r.top()), int16_t(r.left() + r.width()),
                int16_t(r.top() + r.height())};
}

void PainterSurface::Line(int x0, int y0, int x1, int y1) {
    painter_.setPen(palette_.color(QPalette::WindowText));
    painter_.drawLine(x0, y0, x1, y1);
}

void PainterSurface::Fill(const Rect& rect, SystemColour colour) {
    // Any colour other than the two 3D ones is drawn in the button colour.
    QPalette::ColorRole role = QPalette::Button;
    if (colour == SystemColour::Highlight3D) role = QPalette::Light;
    if (colour == SystemColour::DarkShadow3D) role = QPalette::Shadow;
    painter_.fillRect(ToQRect(rect), palette_.color(role));
}

void PainterSurface::BgrRow(int x, int y, int width, const uint8_t* bgr) {
    if (width <= 0) return;
    // Blue-green-red bytes are a little-endian RGB888 row read backwards; Qt's BGR888 takes
    // them as they are.
    QImage row(bgr, width, 1, width * 3, QImage::Format_BGR888);
    painter_.drawImage(QPoint(x, y), row);
}
