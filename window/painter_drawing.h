#pragma once
// Drawing devices over a QPainter: the screen (a page's grid) and the printer.
#include <QPainter>
#include <QPalette>

#include "common/drawing_device.h"
#include "common/rect.h"

QRect ToQRect(const Rect& rect);
Rect FromQRect(const QRect& rect);

// The operations both devices share, drawn with `painter` in the colours of `palette`.
class PainterSurface {
public:
    PainterSurface(QPainter& painter, const QPalette& palette)
        : painter_(painter), palette_(palette) {}
    void Line(int x0, int y0, int x1, int y1);
    void Fill(const Rect& rect, SystemColour colour);
    void BgrRow(int x, int y, int width, const uint8_t* bgr);

private:
    QPainter& painter_;
    QPalette palette_;
};

class ScreenDevice : public DrawingDevice {
public:
    ScreenDevice(QPainter& painter, const QPalette& palette) : surface_(painter, palette) {}
    void DrawLine(int x0, int y0, int x1, int y1) override { surface_.Line(x0, y0, x1, y1); }
    void FillSolid(const Rect& rect, SystemColour colour) override { surface_.Fill(rect, colour); }
    void PutBgrRow(int x, int y, int width, const uint8_t* bgr) override {
        surface_.BgrRow(x, y, width, bgr);
    }

private:
    PainterSurface surface_;
};
