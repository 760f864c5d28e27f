/*
 * Paints a camera into transparent pixmaps of 16, 32 and 64 pixels and collects them in one icon.
 */
#include "window/source_icon.h"

#include <QPainter>
#include <QPixmap>

namespace {

QPixmap DrawCamera(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The drawing is laid out in 64-unit coordinates; at size 16 the scale is 0.25, so the body's
    // 52 x 36 rectangle covers 13 x 9 pixels.
    p.scale(size / 64.0, size / 64.0);
    p.setPen(QPen(QColor(40, 40, 48), 2));
    p.setBrush(QColor(70, 78, 92));
    p.drawRoundedRect(QRectF(6, 18, 52, 36), 6, 6);
    p.drawRect(QRectF(22, 11, 20, 8));
    p.setBrush(QColor(200, 210, 225));
    p.drawEllipse(QPointF(32, 36), 12, 12);
    p.setBrush(QColor(50, 90, 150));
    p.drawEllipse(QPointF(32, 36), 7, 7);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(240, 200, 60));
    p.drawRect(QRectF(48, 22, 6, 4));
    return pixmap;
}

}  // namespace

QIcon SourceIcon() {
    QIcon icon;
    for (int size : {16, 32, 64}) icon.addPixmap(DrawCamera(size));
    return icon;
}
