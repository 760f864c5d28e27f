/*
 * Reads and writes the little-endian bitmap info header and the BMP file header, and measures a
 * packed bitmap, meaning info header, colour table and pixels in one buffer, so that a file header
 * can be put in front of it. ReadPackedDib builds on ReadDibHeader and BmpFileOfPackedDib on
 * ReadPackedDib; each returns nullopt, or an empty vector, as soon as a field falls outside what
 * it accepts.
 */
#include "raster/dib_header.h"

#include <cstdint>

#include "common/byte_order.h"
#include "raster/picture_limits.h"

namespace {

// No header format comes anywhere near this; a damaged size field must not move the colour
// table gigabytes away.
constexpr uint32_t kLargestHeaderSize = 0x10000;

// Only these depths are read; any other bit count, 16 among them, is refused.
bool DepthRead(uint16_t bitCount) {
    return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 24 || bitCount == 32;
}

}  // namespace

std::optional<DibHeader> ReadDibHeader(std::span<const uint8_t> bytes) {
    // The length is checked before any field is read, so every read below stays inside bytes.
    if (bytes.size() < kDibHeaderSize) return std::nullopt;
    const uint8_t* p = bytes.data();
    DibHeader h{.size = ReadLe32(p),
                .width = static_cast<int32_t>(ReadLe32(p + 4)),
                .height = static_cast<int32_t>(ReadLe32(p + 8)),
                .planes = ReadLe16(p + 12),
                .bitCount = ReadLe16(p + 14),
                .compression = ReadLe32(p + 16),
                .imageSize = ReadLe32(p + 20),
                .xPixelsPerMetre = static_cast<int32_t>(ReadLe32(p + 24)),
                .yPixelsPerMetre = static_cast<int32_t>(ReadLe32(p + 28)),
                .colorsUsed = ReadLe32(p + 32),
                .colorsImportant = ReadLe32(p + 36)};
    // Only uncompressed pixels are accepted, and the bounded header size keeps the colour table
    // offset computed later small.
    if (h.size < kDibHeaderSize || h.size > kLargestHeaderSize || h.planes > 1 ||
        h.compression != 0 || !DepthRead(h.bitCount))
        return std::nullopt;
    // Width and height must both be positive, so a negative height, which marks a top-down bitmap,
    // is refused.
    if (h.width < 1 || h.width > INT16_MAX || h.height < 1 || h.height > INT16_MAX ||
        !PictureSizeAllowed(h.width, h.height))
        return std::nullopt;
    return h;
}

void WriteDibHeader(uint8_t* p, const DibHeader& header) {
    WriteLe32(p + 0, header.size);
    WriteLe32(p + 4, static_cast<uint32_t>(header.width));
    WriteLe32(p + 8, static_cast<uint32_t>(header.height));
    WriteLe16(p + 12, header.planes);
    WriteLe16(p + 14, header.bitCount);
    WriteLe32(p + 16, header.compression);
    WriteLe32(p + 20, header.imageSize);
    WriteLe32(p + 24, static_cast<uint32_t>(header.xPixelsPerMetre));
    WriteLe32(p + 28, static_cast<uint32_t>(header.yPixelsPerMetre));
    WriteLe32(p + 32, header.colorsUsed);
    WriteLe32(p + 36, header.colorsImportant);
}

std::optional<BmpFileHeader> ReadBmpFileHeader(std::span<const uint8_t> bytes) {
    if (bytes.size() < kBmpFileHeaderSize || bytes[0] != 'B' || bytes[1] != 'M')
        return std::nullopt;
    // The reserved bytes between the size and the offset are not read.
    return BmpFileHeader{.fileSize = ReadLe32(&bytes[2]), .pixelOffset = ReadLe32(&bytes[10])};
}

void WriteBmpFileHeader(uint8_t* p, const BmpFileHeader& header) {
    p[0] = 'B';
    p[1] = 'M';
    WriteLe32(p + 2, header.fileSize);
    WriteLe32(p + 6, 0);
    WriteLe32(p + 10, header.pixelOffset);
}

std::optional<PackedDib> ReadPackedDib(std::span<const uint8_t> bytes) {
    std::optional<DibHeader> header = ReadDibHeader(bytes);
    if (!header) return std::nullopt;
    // A palette bitmap that states no count has the full table for its depth.
    uint64_t entries = header->colorsUsed ? header->colorsUsed : header->DepthColours();
    // For palette depths the colour table holds at most 256 entries; deeper bitmaps may state any
    // count.
    if (header->bitCount <= 8 && entries > 256) return std::nullopt;
    // Computed in 64 bits so a large entry count cannot wrap; a header of size 40 with 2 entries
    // puts the pixels at offset 48.
    uint64_t bitsOffset = header->size + 4 * entries;
    // The subtraction happens only once bitsOffset is known to lie within bytes, so it cannot
    // underflow.
    if (bitsOffset > bytes.size() || header->PixelBytes() > bytes.size() - bitsOffset)
        return std::nullopt;
    return PackedDib{.header = *header,
                     .tableEntries = static_cast<uint32_t>(entries),
                     .bitsOffset = static_cast<size_t>(bitsOffset),
                     .size = static_cast<size_t>(bitsOffset + header->PixelBytes())};
}

std::vector<uint8_t> BmpFileOfPackedDib(std::span<const uint8_t> bytes) {
    std::optional<PackedDib> dib = ReadPackedDib(bytes);
    if (!dib) return {};
    std::vector<uint8_t> file(kBmpFileHeaderSize);
    WriteBmpFileHeader(
        file.data(), {.fileSize = static_cast<uint32_t>(kBmpFileHeaderSize + dib->size),
                      .pixelOffset = static_cast<uint32_t>(kBmpFileHeaderSize + dib->bitsOffset)});
    // Only the measured bitmap is copied; any bytes after its pixels are dropped.
    file.insert(file.end(), bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(dib->size));
    return file;
}
