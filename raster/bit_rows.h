#pragma once
#include <cstdint>

// Bilevel rows: pixels packed eight to a byte, most significant bit first.
inline int BilevelRowBytes(int pixels) { return (pixels + 7) / 8; }

// Copies `count` bits from bit position `srcBit` of `src` to bit position `dstBit` of `dst`.
// Destination bits outside the copied range keep their values; no byte is touched that holds
// none of the copied bits.
void CopyBits(uint8_t* dst, int dstBit, const uint8_t* src, int srcBit, int count);

// Unpacks `width` bits into bytes `step` apart: bit 1 becomes 255, bit 0 becomes 0.
void BitsToGrey(const uint8_t* bits, uint8_t* grey, int step, int width);
// Packs `width` grey bytes `step` apart into bits: 1 where grey > 128. The low bits of a last
// partial byte are 0.
void GreyToBits(const uint8_t* grey, int step, uint8_t* bits, int width);
