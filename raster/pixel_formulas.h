#pragma once
// Per-pixel formulas of the conversions between pixel kinds, in integer arithmetic. Each
// three-byte function reads its whole input pixel before writing, so input and output may be
// the same pixel.
#include <cstdint>

inline uint8_t GreyOf(int red, int green, int blue) {
    return static_cast<uint8_t>((77 * red + 150 * green + 29 * blue) >> 8);
}

// Hue 0..251 (six sextants of 42), saturation and value 0..255.
void RgbToHsv(const uint8_t* rgb, uint8_t* hsv);
void HsvToRgb(const uint8_t* hsv, uint8_t* rgb);

// Y, Cb, Cr as in JFIF: full range, Cb and Cr offset by 128, 16 fractional bits.
void RgbToYcc(const uint8_t* rgb, uint8_t* ycc);
void YccToRgb(const uint8_t* ycc, uint8_t* rgb);
