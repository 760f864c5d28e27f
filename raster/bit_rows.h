#pragma once
#include <cstdint>

// Bilevel rows: pixels packed eight to a byte, most significant bit first.
inline int BilevelRowBytes(int pixels) { return (pixels + 7) / 8; }

// Copies `count` bits from bit position `srcBit` of `src` to bit position `dstBit` of `dst`.
// Destination bits outside the copied range keep their values; no byte is touched that holds
// none of the copied bits.
void CopyBits(uint8_t* dst, int dstBit, const uint8_t* src, int srcBit, int count);
