#pragma once
// A printer with its pages, in the printer's own pixels.
#include <cstdint>

#include "common/drawing_device.h"

class PrinterDevice : public DrawingDevice {
public:
    // Printable area in pixels.
    virtual int PageWidth() const = 0;
    virtual int PageHeight() const = 0;
    virtual int PixelsPerInchX() const = 0;
    virtual int PixelsPerInchY() const = 0;
    // Start and end a page; an answer of 0 or less means the printer gave up.
    virtual int StartPage() = 0;
    virtual int EndPage() = 0;
    // Draws a picture of `width` x `height` pixels (rows top first, `stride` bytes apart,
    // three bytes each in red-green-blue order) stretched into `target`.
    virtual void StretchRgb(const Rect& target, int width, int height, const uint8_t* rows,
                            int stride) = 0;
};
