#pragma once
// The headers of packed bitmaps and BMP files, little-endian as the formats define them. Every
// bitmap header this system reads goes through the checked readers here, and every one it
// writes through the writers.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

constexpr size_t kDibHeaderSize = 40;
constexpr size_t kBmpFileHeaderSize = 14;
// The resolution a bitmap states when nothing better is known: 75 dots per inch.
constexpr int32_t kPixelsPerMetreAt75Dpi = 2952;

// Stored bytes of a row of `width` pixels at `bitCount` bits, padded to a multiple of 4.
inline int64_t DibStride(int bitCount, int64_t width) { return (bitCount * width + 31) / 32 * 4; }

// The 40-byte information header. The defaults are those of every bitmap written here: this
// header's own size, one plane, no compression.
struct DibHeader {
    uint32_t size = kDibHeaderSize;
    int32_t width = 0;
    int32_t height = 0;  // positive: rows stored bottom first
    uint16_t planes = 1;
    uint16_t bitCount = 24;
    uint32_t compression = 0;
    uint32_t imageSize = 0;
    int32_t xPixelsPerMetre = 0;
    int32_t yPixelsPerMetre = 0;
    uint32_t colorsUsed = 0;
    uint32_t colorsImportant = 0;

    // Colours a pixel of this depth can name: 2, 16 or 256; none for true colour.
    uint32_t DepthColours() const { return bitCount <= 8 ? 1u << bitCount : 0; }
    uint64_t Stride() const { return static_cast<uint64_t>(DibStride(bitCount, width)); }
    uint64_t PixelBytes() const { return Stride() * static_cast<uint64_t>(height); }
    bool operator==(const DibHeader&) const = default;
};

// The header at the start of `bytes`, or nothing when no reader here can take it: fewer than
// 40 bytes, a size field below 40 (older headers are laid out differently) or beyond 64 KiB,
// more than one plane, compression, a depth other than 1, 4, 8, 24 or 32 bits, a width or
// height outside 1..32767 (top-down rows included) or more pixels than any picture may have.
std::optional<DibHeader> ReadDibHeader(std::span<const uint8_t> bytes);
// Writes the header's kDibHeaderSize bytes at `p`, every field as it stands.
void WriteDibHeader(uint8_t* p, const DibHeader& header);

// The 14 bytes before the information header in a file: "BM", the file size, two reserved
// zeros and the file offset of the pixels.
struct BmpFileHeader {
    uint32_t fileSize = 0;
    uint32_t pixelOffset = 0;
};

// Nothing when `bytes` is short or does not start with "BM".
std::optional<BmpFileHeader> ReadBmpFileHeader(std::span<const uint8_t> bytes);
void WriteBmpFileHeader(uint8_t* p, const BmpFileHeader& header);

// A packed bitmap in memory: the header, its colour table and its rows, all inside the bytes.
struct PackedDib {
    DibHeader header;
    uint32_t tableEntries = 0;  // the stated count, or the full table of a palette depth
    size_t bitsOffset = 0;      // the table starts at header.size
    size_t size = 0;            // of header, table and rows together
};

// Nothing when the header is refused, a palette bitmap states more than 256 colours, or the
// table or the rows run past the end of `bytes`.
std::optional<PackedDib> ReadPackedDib(std::span<const uint8_t> bytes);
// A BMP file of the packed bitmap at the start of `bytes`: a file header before it; empty when
// the bitmap is refused.
std::vector<uint8_t> BmpFileOfPackedDib(std::span<const uint8_t> bytes);
