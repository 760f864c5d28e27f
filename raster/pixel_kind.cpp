#include "raster/pixel_kind.h"

#include <algorithm>
#include <bit>
#include <immintrin.h>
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

namespace {

// Five 3-byte pixels per step; the sixteenth byte, the next pixel's first, goes back as it was.
// Each step's bytes are loaded before the previous step's store, which they overlap, so no
// load waits for a store.
__attribute__((target("ssse3"))) void SwapThreeBytePixels(uint8_t* row, int width) {
    const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
    int x = 0;
    if (width >= 6) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
        for (; x + 11 <= width; x += 5, row += 15) {
            __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 15));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row), _mm_shuffle_epi8(v, order));
            v = next;
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row), _mm_shuffle_epi8(v, order));
        x += 5;
        row += 15;
    }
    for (; x < width; ++x, row += 3) std::swap(row[0], row[2]);
}

}  // namespace

void SwapRedBlue(uint8_t* row, int width, ChannelFormat format) {
    int bpp = BytesPerPixel(format);
    if (bpp < 3) return;
    // Every row of a colour picture passes here on its way to or from a bitmap.
    static const bool shuffle = __builtin_cpu_supports("ssse3");
    if (bpp == 3 && shuffle) return SwapThreeBytePixels(row, width);
    for (int x = 0; x < width; ++x, row += bpp) std::swap(row[0], row[2]);
}
