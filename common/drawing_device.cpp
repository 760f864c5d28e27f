/*
 * Gives the palette operations of DrawingDevice a default that prints which operation was called
 * and then aborts. It also draws three-dimensional frames through FillSolid.
 */
#include "common/drawing_device.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Only a surface that answers PaletteSize() == 256 is asked for these.
[[noreturn]] void NotAPaletteDevice(const char* operation) {
    std::fprintf(stderr, "DrawingDevice::%s called on a surface without a palette\n", operation);
    std::abort();
}

}  // namespace

int DrawingDevice::RealizePalette(const uint8_t*, int) {
    NotAPaletteDevice("RealizePalette");
}

void DrawingDevice::ReadIndexMap(uint8_t*) {
    NotAPaletteDevice("ReadIndexMap");
}

void DrawingDevice::PutDeviceRow(int, int, int, const uint8_t*) {
    NotAPaletteDevice("PutDeviceRow");
}

void DrawFrame3D(DrawingDevice& device, const Rect& r, bool sunken) {
    // Nothing is drawn for an empty rectangle.
    if (r.Empty()) return;
    SystemColour topLeft = sunken ? SystemColour::DarkShadow3D : SystemColour::Highlight3D;
    SystemColour bottomRight = sunken ? SystemColour::Highlight3D : SystemColour::DarkShadow3D;
    auto edge = [](int x0, int y0, int x1, int y1) {
        return Rect{int16_t(x0), int16_t(y0), int16_t(x1), int16_t(y1)};
    };
    // Each edge is one pixel thick along the inside of the rectangle; the bottom and right edges
    // go last, so the top-right and bottom-left corner pixels take the bottom-right colour.
    device.FillSolid(edge(r.x0, r.y0, r.x1, r.y0 + 1), topLeft);
    device.FillSolid(edge(r.x0, r.y0, r.x0 + 1, r.y1), topLeft);
    device.FillSolid(edge(r.x0, r.y1 - 1, r.x1, r.y1), bottomRight);
    device.FillSolid(edge(r.x1 - 1, r.y0, r.x1, r.y1), bottomRight);
}
