/*
 * Converts camera thumbnails between their forms. YCbCr planes become tone-mapped top-down RGB,
 * and ready samples are tone-mapped in place. RGB becomes a packed 24-bit bitmap or a complete BMP
 * file. Both of those paths go through WriteBottomUpBgr; only the file path adds a file header, an
 * image size and a resolution.
 */
#include "codec/thumbnail.h"

#include <algorithm>
#include <cstring>

#include "codec/cam_colour.h"
#include "codec/tone_tables.h"
#include "docfile/npx_file.h"
#include "raster/dib_header.h"
#include "raster/pixel_kind.h"

namespace {

// Thumbnails state 72.5 dots per inch.
constexpr int32_t kThumbnailPixelsPerMetre = 2854;

uint8_t ThumbnailTone(int v) {
    // The YCbCr conversion can land outside 0..255 (Cb -128 with Cr 127 gives blue -28 at
    // luminance 100), so the value is clamped before it indexes the table.
    return ThumbnailToneTable[std::clamp(v, 0, 255)];
}

// Copies the rows bottom first with red and blue exchanged, as bitmaps store them.
void WriteBottomUpBgr(const uint8_t* rgb, uint8_t* out) {
    for (int r = 0; r < kThumbnailHeight; ++r) {
        uint8_t* row = out + r * kThumbnailRowBytes;
        // Output row r takes source row 35 - r. Rows are 156 bytes, a multiple of 4, so bitmap
        // rows need no padding.
        std::memcpy(row, rgb + (kThumbnailHeight - 1 - r) * kThumbnailRowBytes, kThumbnailRowBytes);
        SwapRedBlue(row, kThumbnailWidth, kFormatThree);
    }
}

}  // namespace

UniqueBlock ThumbnailYccToRgb(MemoryBlock ycc) {
    // A thumbnail's YCbCr data is 1872 luma bytes plus two 468-byte chroma planes, 2808 in all.
    if (!ycc || BlockSize(ycc) < kThumbnailYccBytes) return nullptr;
    UniqueBlock out(AllocateBlock(kThumbnailRgbBytes));
    if (!out) return nullptr;
    BlockLock inLock(ycc), outLock(out);
    const uint8_t* in = inLock.Bytes();
    uint8_t* rgb = outLock.Bytes();
    constexpr int kChromaWidth = kThumbnailWidth / 2;
    constexpr int kChromaHeight = kThumbnailHeight / 2;
    const uint8_t* luma = in;
    // The Cb plane starts after the luma and is read as signed; Cr follows 468 bytes later.
    const auto* cb = reinterpret_cast<const int8_t*>(in + kThumbnailWidth * kThumbnailHeight);
    const int8_t* cr = cb + kChromaWidth * kChromaHeight;
    for (int j = 0; j < kChromaHeight; ++j) {
        for (int i = 0; i < kChromaWidth; ++i) {
            int b = cb[j * kChromaWidth + i];
            int r = cr[j * kChromaWidth + i];
            // Chroma sample (i, j) serves rows 2j..2j+1 and columns 2i..2i+1; sample (3, 1), for
            // instance, covers rows 2-3 and columns 6-7.
            for (int row = 2 * j; row < 2 * j + 2; ++row) {
                for (int column = 2 * i; column < 2 * i + 2; ++column) {
                    CamRgb c = CamYccToRgb(luma[row * kThumbnailWidth + column], b, r);
                    uint8_t* p = rgb + row * kThumbnailRowBytes + 3 * column;
                    p[0] = ThumbnailTone(c.red);
                    p[1] = ThumbnailTone(c.green);
                    p[2] = ThumbnailTone(c.blue);
                }
            }
        }
    }
    return out;
}

void ToneMapReadyThumbnail(uint8_t* samples, size_t count) {
    // A byte can only index 0..255, so no clamp is needed here.
    for (size_t i = 0; i < count; ++i) samples[i] = ThumbnailToneTable[samples[i]];
}

UniqueBlock ThumbnailRgbToDib(MemoryBlock rgb) {
    if (!rgb || BlockSize(rgb) < kThumbnailRgbBytes) return nullptr;
    // The temporary lock lasts until the full expression ends, so the samples stay locked while
    // they are copied.
    return ThumbnailSamplesToDib(BlockLock(rgb).Bytes());
}

UniqueBlock ThumbnailSamplesToDib(const uint8_t* rgb) {
    if (!rgb) return nullptr;
    UniqueBlock dib(AllocateBlock(kDibHeaderSize + kThumbnailRgbBytes));
    if (!dib) return nullptr;
    BlockLock lock(dib);
    // Only the size and bit count are set; the image size and resolution fields stay zero.
    WriteDibHeader(lock.Bytes(),
                   {.width = kThumbnailWidth, .height = kThumbnailHeight, .bitCount = 24});
    WriteBottomUpBgr(rgb, lock.Bytes() + kDibHeaderSize);
    return dib;
}

int WriteThumbnailBmp(NPXFile* file, const uint8_t* rgb, size_t size) {
    // A short block is refused before the file is touched rather than read past its end.
    if (!rgb || size < kThumbnailRgbBytes) return kThumbnailShort;
    // The closer is made only after a successful open, so both the written and the short-write
    // returns close the file once.
    if (!file || !file->Open(modeCreate | modeReadWrite)) return kThumbnailNotOpened;
    FileCloser closer(file);
    // 14 + 40 = 54 bytes of headers come before the pixels, so the file is 54 + 5616 = 5670 bytes.
    constexpr size_t kPixels = kBmpFileHeaderSize + kDibHeaderSize;
    // The whole file is built in this buffer and handed over in one write.
    uint8_t bytes[kPixels + kThumbnailRgbBytes];
    WriteBmpFileHeader(bytes, {.fileSize = sizeof bytes, .pixelOffset = kPixels});
    WriteDibHeader(bytes + kBmpFileHeaderSize, {.width = kThumbnailWidth,
                                                .height = kThumbnailHeight,
                                                .bitCount = 24,
                                                .imageSize = kThumbnailRgbBytes,
                                                .xPixelsPerMetre = kThumbnailPixelsPerMetre,
                                                .yPixelsPerMetre = kThumbnailPixelsPerMetre});
    WriteBottomUpBgr(rgb, bytes + kPixels);
    return WriteAll(file, bytes, sizeof bytes) ? kThumbnailWritten : kThumbnailShort;
}
