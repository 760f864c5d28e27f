#pragma once
// A surface to draw on (a window, a printed page); each user draws through what it needs.
class DrawingDevice {
public:
    virtual ~DrawingDevice() = default;
    virtual void DrawLine(int x0, int y0, int x1, int y1) = 0;
};
