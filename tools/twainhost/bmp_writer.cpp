/*
 * Writes BMP files from two kinds of input. WritePackedBitmapFile takes a packed bitmap, checks
 * its header against the size of the heap block holding it, and adds a file header.
 * WriteRgbBitmapFile takes top-first red-green-blue rows and turns them into bottom-first,
 * blue-first 24-bit rows padded to four bytes. Both write a prepared header and then the body
 * through WriteAll.
 */
#include "tools/twainhost/bmp_writer.h"

#include <malloc.h>

#include <cstdio>
#include <vector>

#include "common/byte_order.h"
#include "raster/dib_header.h"

namespace {

bool WriteAll(const std::string& path, const uint8_t* head, size_t headSize, const uint8_t* body,
              size_t bodySize) {
    // Writes the header, then the body, to one file. It returns false if the open, either write or
    // the close fails.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(head, 1, headSize, f) == headSize &&
              std::fwrite(body, 1, bodySize, f) == bodySize;
    return std::fclose(f) == 0 && ok;
}

}  // namespace

bool WritePackedBitmapFile(const std::string& path, const uint8_t* packed) {
    // The block came from the source; trust nothing in it beyond the block's own size.
    size_t blockSize = malloc_usable_size(const_cast<uint8_t*>(packed));
    if (blockSize < size_t(kDibHeaderSize) || ReadLe32(packed) != uint32_t(kDibHeaderSize)) {
        return false;
    }
    // These offsets follow the BITMAPINFOHEADER layout: width at 4, height at 8, bit count at 14
    // and colours used at 32.
    int32_t width = static_cast<int32_t>(ReadLe32(packed + 4));
    int32_t height = static_cast<int32_t>(ReadLe32(packed + 8));
    uint16_t bits = ReadLe16(packed + 14);
    uint32_t colours = ReadLe32(packed + 32);
    // A negative height (a top-down bitmap) is refused, as is any dimension over 65535 or a bit
    // depth of 0 or over 32.
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535 || bits == 0 || bits > 32) {
        return false;
    }
    // Colours used of 0 at 8 bits or fewer means a full table: 8 bits gives 256 colours, 4 bits
    // gives 16.
    if (bits <= 8 && colours == 0) colours = 1u << bits;
    if (colours > 256) return false;
    // Each row is rounded up to a multiple of 4 bytes. For example, width 10 at 24 bits is 240
    // bits; (240 + 31) / 32 = 8 words, so 32 bytes.
    uint64_t rowBytes = (uint64_t(width) * bits + 31) / 32 * 4;
    uint64_t size = kDibHeaderSize + uint64_t(colours) * 4 + rowBytes * uint64_t(height);
    // Header, colour table and rows must all fit inside the allocated block, or nothing is
    // written.
    if (size > blockSize) return false;
    uint8_t head[kBmpFileHeaderSize];
    // The file size counts the file header too. The pixel offset skips both headers and the colour
    // table.
    WriteBmpFileHeader(head, uint32_t(kBmpFileHeaderSize + size),
                       uint32_t(kBmpFileHeaderSize + kDibHeaderSize + colours * 4));
    return WriteAll(path, head, sizeof head, packed, size);
}

bool WriteRgbBitmapFile(const std::string& path, int width, int height, const uint8_t* rgb) {
    // Rows are padded to four bytes: width 5 gives 15 bytes, rounded to 16.
    const uint32_t rowBytes = (uint32_t(width) * 3 + 3) / 4 * 4;
    std::vector<uint8_t> rows(size_t(rowBytes) * height);
    for (int y = 0; y < height; ++y) {
        const uint8_t* from = rgb + size_t(y) * width * 3;
        // Input row y becomes file row height-1-y, because bitmaps store the bottom row first.
        uint8_t* to = &rows[size_t(height - 1 - y) * rowBytes];
        for (int x = 0; x < width; ++x) {
            // The bytes within each pixel are reversed, so red-green-blue becomes blue-green-red.
            to[3 * x] = from[3 * x + 2];
            to[3 * x + 1] = from[3 * x + 1];
            to[3 * x + 2] = from[3 * x];
        }
    }
    uint8_t head[kBmpFileHeaderSize + kDibHeaderSize];
    const uint32_t offset = sizeof head;
    WriteBmpFileHeader(head, uint32_t(offset + rows.size()), offset);
    // Only width, height and image size are set here; every other field keeps DibHeader's
    // defaults.
    DibHeader dib;
    dib.width = width;
    dib.height = height;
    dib.imageSize = uint32_t(rows.size());
    WriteDibHeader(head + kBmpFileHeaderSize, dib);
    return WriteAll(path, head, sizeof head, rows.data(), rows.size());
}
