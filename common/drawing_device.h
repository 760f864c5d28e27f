#pragma once
// A surface to draw on (a window, a printed page); each user draws through what it needs.
// Coordinates are the surface's pixels, x to the right, y down.
#include <cstdint>

#include "common/rect.h"

// Colours the surface takes from the system's scheme.
enum class SystemColour { ButtonFace, Highlight3D, DarkShadow3D };

class DrawingDevice {
public:
    virtual ~DrawingDevice() = default;
    virtual void DrawLine(int x0, int y0, int x1, int y1) = 0;
    virtual void FillSolid(const Rect& rect, SystemColour colour) = 0;
    // One row of `width` pixels, three bytes each in blue-green-red order, at (x, y).
    virtual void PutBgrRow(int x, int y, int width, const uint8_t* bgr) = 0;

    // Palette screens. A surface that is one answers 256 here and takes the palette, the
    // mapping from palette index to its own pixel value and rows of those values.
    virtual int PaletteSize() const { return 0; }
    // Realises `count` entries of red-green-blue bytes; returns how many were realised.
    virtual int RealizePalette(const uint8_t* rgb, int count);
    // The surface's pixel value for each of the 256 palette indexes of the realised palette.
    virtual void ReadIndexMap(uint8_t map[256]);
    // One row of `width` pixel values (from the index map) at (x, y).
    virtual void PutDeviceRow(int x, int y, int width, const uint8_t* values);
};

// Draws the one-pixel three-dimensional frame just inside `rect`: raised (highlight top and
// left, dark shadow bottom and right) or sunken (the colours exchanged).
void DrawFrame3D(DrawingDevice& device, const Rect& rect, bool sunken);
