/*
 * Converts packed bilevel rows, most significant bit first, to and from grey bytes, and copies
 * runs of bits between packed rows that may start at any bit of a byte.
 */
#include "raster/bit_rows.h"

#include <algorithm>
#include <cstddef>

void CopyBits(uint8_t* dst, int dstBit, const uint8_t* src, int srcBit, int count) {
    while (count > 0) {
        int dOff = dstBit & 7;
        int n = std::min(8 - dOff, count);
        int sOff = srcBit & 7;
        const uint8_t* s = src + (srcBit >> 3);
        unsigned window = static_cast<unsigned>(s[0]) << 8;
        // Each pass fills at most the rest of one destination byte, and reads the second source
        // byte only when the run crosses into it.
        if (sOff + n > 8) window |= s[1];
        // With sOff 6 and n 4, the wanted bits sit at window positions 9 to 6; shifting right by
        // 16 - 6 - 4 = 6 brings them to the bottom.
        unsigned bits = (window >> (16 - sOff - n)) & ((1u << n) - 1);
        int shift = 8 - dOff - n;
        auto mask = static_cast<uint8_t>(((1u << n) - 1) << shift);
        uint8_t& d = dst[dstBit >> 3];
        d = static_cast<uint8_t>((d & ~mask) | (bits << shift));
        dstBit += n;
        srcBit += n;
        count -= n;
    }
}

void BitsToGrey(const uint8_t* bits, uint8_t* grey, int step, int width) {
    for (int k = 0; k < width; ++k)
        grey[static_cast<ptrdiff_t>(k) * step] = (bits[k >> 3] >> (7 - (k & 7))) & 1 ? 255 : 0;
}

void GreyToBits(const uint8_t* grey, int step, uint8_t* bits, int width) {
    for (int k = 0; k < width; k += 8) {
        int byte = 0;
        for (int b = k; b < k + 8; ++b)
            byte = byte << 1 | (b < width && grey[static_cast<ptrdiff_t>(b) * step] > 128);
        bits[k >> 3] = static_cast<uint8_t>(byte);
    }
}
