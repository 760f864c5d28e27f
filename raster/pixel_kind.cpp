#include "raster/pixel_kind.h"

#include <algorithm>
#include <bit>
#include <utility>

int BytesPerPixel(ChannelFormat format) {
    return std::popcount(static_cast<unsigned>(format & 0xFF)) +
           std::popcount(static_cast<unsigned>(format >> 8));
}

void MirrorRow(uint8_t* row, int width, ChannelFormat format) {
    int bpp = BytesPerPixel(format);
    if (width < 2 || bpp == 0) return;
    if (bpp == 1) {
        std::reverse(row, row + width);
        return;
    }
    for (int a = 0, b = width - 1; a < b; ++a, --b)
        std::swap_ranges(row + a * bpp, row + (a + 1) * bpp, row + b * bpp);
}

void SwapRedBlue(uint8_t* row, int width, ChannelFormat format) {
    int bpp = BytesPerPixel(format);
    if (bpp < 3) return;
    if (bpp == 3) return CopySwappingRedBlue(row, row, width);
    for (int x = 0; x < width; ++x, row += bpp) std::swap(row[0], row[2]);
}
