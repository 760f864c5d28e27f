#include <immintrin.h>

#include <utility>

#include "raster/pixel_kind.h"

namespace {

#define SSSE3 [[gnu::target("ssse3")]]

// Sixteen pixels, 48 bytes, per step: three vectors in, each pixel's first and third byte
// exchanged, three vectors out. Pixels 5 and 10 straddle two vectors, so their outer bytes
// come from the neighbouring vector. Every load of a step comes before its stores, so `to`
// may be `from`.
SSSE3 int SwapSixteens(uint8_t* to, const uint8_t* from, int width) {
    constexpr char z = -128;  // a shuffle index that gives 0
    const __m128i inA = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, z);
    const __m128i bToA = _mm_setr_epi8(z, z, z, z, z, z, z, z, z, z, z, z, z, z, z, 1);
    const __m128i inB = _mm_setr_epi8(0, z, 4, 3, 2, 7, 6, 5, 10, 9, 8, 13, 12, 11, z, 15);
    const __m128i aToB = _mm_setr_epi8(z, 15, z, z, z, z, z, z, z, z, z, z, z, z, z, z);
    const __m128i cToB = _mm_setr_epi8(z, z, z, z, z, z, z, z, z, z, z, z, z, z, 0, z);
    const __m128i inC = _mm_setr_epi8(z, 3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10, 15, 14, 13);
    const __m128i bToC = _mm_setr_epi8(14, z, z, z, z, z, z, z, z, z, z, z, z, z, z, z);
    int x = 0;
    for (; x + 16 <= width; x += 16, from += 48, to += 48) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16));
        __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 32));
        __m128i outA = _mm_or_si128(_mm_shuffle_epi8(a, inA), _mm_shuffle_epi8(b, bToA));
        __m128i outB = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(b, inB), _mm_shuffle_epi8(a, aToB)),
                                    _mm_shuffle_epi8(c, cToB));
        __m128i outC = _mm_or_si128(_mm_shuffle_epi8(c, inC), _mm_shuffle_epi8(b, bToC));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), outA);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16), outB);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 32), outC);
    }
    return x;
}

const bool kHasSsse3 = __builtin_cpu_supports("ssse3");

}  // namespace

void CopySwappingRedBlue(uint8_t* to, const uint8_t* from, int width) {
    int x = kHasSsse3 ? SwapSixteens(to, from, width) : 0;
    for (to += 3 * x, from += 3 * x; x < width; ++x, to += 3, from += 3) {
        uint8_t first = from[0];
        to[1] = from[1];
        to[0] = from[2];
        to[2] = first;
    }
}
