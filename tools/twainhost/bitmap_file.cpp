/*
 * Turns what twainhost receives into BMP files. WritePackedBitmap passes a packed bitmap to
 * BmpFileOfPackedDib and writes whatever file that returns. WriteStrips builds the file itself
 * from the rows of a memory transfer: it makes a colour table for palette, gray and
 * black-and-white pictures, writes both headers and the table, then writes the rows bottom first.
 * Both end in WriteFile.
 */
#include "tools/twainhost/bitmap_file.h"

#include <algorithm>
#include <cstdio>

#include "raster/dib_header.h"

namespace {

// Returns true only when every byte was written and fclose succeeded; fclose still runs after a
// short write, so the handle is released either way.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

}  // namespace

bool WritePackedBitmap(const std::string& path, const uint8_t* dib, size_t size) {
    if (!dib) return false;
    // An empty vector from BmpFileOfPackedDib counts as a refusal of the header, so nothing is
    // written in that case.
    std::vector<uint8_t> file = BmpFileOfPackedDib({dib, size});
    return !file.empty() && WriteFile(path, file);
}

bool WriteStrips(const std::string& path, const TW_IMAGEINFO& info, const TW_PALETTE8& palette,
                 const std::vector<uint8_t>& rows, uint32_t bytesPerRow) {
    const int width = info.ImageWidth, height = info.ImageLength, bits = info.BitsPerPixel;
    // The rows must cover the whole picture; for example, 100 rows of 300 bytes need at least
    // 30000 bytes. Extra bytes are ignored.
    if (width <= 0 || height <= 0 || rows.size() < size_t{bytesPerRow} * height) return false;
    std::vector<uint8_t> table;
    // Appends one BMP colour entry, stored blue, green, red, then a zero byte.
    auto entry = [&](uint8_t r, uint8_t g, uint8_t b) { table.insert(table.end(), {b, g, r, 0}); };
    if (info.PixelType == TWPT_PALETTE) {
        // At most 256 entries are used, and never more than the palette says it has.
        for (int i = 0; i < palette.NumColors && i < 256; ++i) {
            entry(palette.Colors[i].Channel1, palette.Colors[i].Channel2, palette.Colors[i].Channel3);
        }
    } else if (info.PixelType == TWPT_GRAY) {
        // Gray gets a 256-entry ramp (1024 bytes of table). Black-and-white gets two entries,
        // black then white. Any other pixel type gets no table, so colorsUsed is 0.
        for (int i = 0; i < 256; ++i) entry(uint8_t(i), uint8_t(i), uint8_t(i));
    } else if (info.PixelType == TWPT_BW) {
        entry(0, 0, 0);
        entry(255, 255, 255);
    }
    const size_t pixelBytes = size_t{bytesPerRow} * height;
    // The pixels start after both headers and the colour table, so a gray picture's pixels sit
    // 1024 bytes further on than an RGB picture's.
    const size_t bitsOffset = kBmpFileHeaderSize + kDibHeaderSize + table.size();
    std::vector<uint8_t> file(kBmpFileHeaderSize + kDibHeaderSize);
    WriteBmpFileHeader(file.data(), {.fileSize = static_cast<uint32_t>(bitsOffset + pixelBytes),
                                     .pixelOffset = static_cast<uint32_t>(bitsOffset)});
    WriteDibHeader(&file[kBmpFileHeaderSize],
                   {.width = width,
                    .height = height,
                    .bitCount = static_cast<uint16_t>(bits),
                    .imageSize = static_cast<uint32_t>(pixelBytes),
                    .colorsUsed = static_cast<uint32_t>(table.size() / 4)});
    file.insert(file.end(), table.begin(), table.end());
    // Bitmaps keep their rows bottom first, colour pixels blue first.
    for (int y = height - 1; y >= 0; --y) {
        // Source row y starts at y * bytesPerRow. The loop runs from the last row to the first, so
        // the file holds the bottom row first.
        auto row = rows.begin() + static_cast<long>(size_t{bytesPerRow} * y);
        size_t at = file.size();
        file.insert(file.end(), row, row + bytesPerRow);
        // Only 24-bit rows have their first and third bytes swapped in each pixel (red and blue).
        // Rows at other depths are copied as they came.
        if (bits == 24) {
            for (int x = 0; x < width; ++x) std::swap(file[at + 3 * x], file[at + 3 * x + 2]);
        }
    }
    return WriteFile(path, file);
}
