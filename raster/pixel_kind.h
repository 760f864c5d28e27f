#pragma once
#include <cstdint>

// How pixels are stored. Kinds 1, 6, 7 and 8 occur only as conversion targets.
using PixelKind = int32_t;
constexpr PixelKind kKindBilevel = 0;
constexpr PixelKind kKindGray = 2;
constexpr PixelKind kKindPalette = 3;
constexpr PixelKind kKindRgb = 4;  // exchanged red first, stored blue first
constexpr PixelKind kKindBgr = 5;
constexpr PixelKind kKindHsv = 7;
constexpr PixelKind kKindYcc = 9;
constexpr PixelKind kKindFourChannel = 10;

// Which byte channels a row transfer carries: bits 0-3 colour channels, bit 7 the mask plane.
using ChannelFormat = uint16_t;
constexpr ChannelFormat kFormatOwn = 0;  // the image's own channel set
constexpr ChannelFormat kFormatOne = 1;
constexpr ChannelFormat kFormatThree = 7;
constexpr ChannelFormat kFormatFour = 15;
constexpr ChannelFormat kFormatMask = 128;
constexpr ChannelFormat kFormatColourBits = 0x0F;

// Set bits of the low byte plus set bits of the high byte.
int BytesPerPixel(ChannelFormat format);

// Reverses the pixel order of a row of `width` pixels of the format's size.
void MirrorRow(uint8_t* row, int width, ChannelFormat format);
// Exchanges the first and third byte of each pixel (pixels of at least three bytes).
void SwapRedBlue(uint8_t* row, int width, ChannelFormat format);
// Copies a row of `width` three-byte pixels, exchanging each pixel's first and third byte on
// the way; `to` is `from` or does not overlap it.
void CopySwappingRedBlue(uint8_t* to, const uint8_t* from, int width);
