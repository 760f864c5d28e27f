#pragma once
// The headers of packed bitmaps and BMP files, little-endian as the formats define them.
#include <cstddef>
#include <cstdint>

constexpr int kDibHeaderSize = 40;
constexpr size_t kBmpFileHeaderSize = 14;
// The resolution a bitmap states when nothing better is known: 75 dots per inch.
constexpr int32_t kPixelsPerMetreAt75Dpi = 2952;

// The fields of the 40-byte information header that vary; it always declares one plane, no
// compression and no important colours.
struct DibHeader {
    int32_t width = 0;
    int32_t height = 0;  // positive: rows stored bottom first
    uint16_t bitCount = 24;
    uint32_t imageSize = 0;
    int32_t pixelsPerMetre = 0;  // both directions
    uint32_t colorsUsed = 0;
};

void WriteDibHeader(uint8_t* p, const DibHeader& header);

// "BM", the file size, two reserved zeros and the file offset of the pixels.
void WriteBmpFileHeader(uint8_t* p, uint32_t fileSize, uint32_t pixelOffset);
