#pragma once
// Camera thumbnails: 52 x 36 pixels, delivered as YCbCr planes or as ready RGB samples, turned
// into ThumbnailRgb (rows top first, each pixel red, green, blue) and from there into a packed
// bitmap or a BMP file.
#include <cstddef>
#include <cstdint>

#include "platform/memory_block.h"

class NPXFile;

constexpr int kThumbnailWidth = 52;
constexpr int kThumbnailHeight = 36;
constexpr size_t kThumbnailRowBytes = kThumbnailWidth * 3;
constexpr size_t kThumbnailRgbBytes = kThumbnailRowBytes * kThumbnailHeight;
// Y 52 x 36 unsigned, then Cb and Cr 26 x 18 signed, each sharing its 2 x 2 luminance samples.
constexpr size_t kThumbnailYccBytes =
    kThumbnailWidth * kThumbnailHeight + 2 * (kThumbnailWidth / 2) * (kThumbnailHeight / 2);

// A new ThumbnailRgb block from a YCbCr thumbnail, which the caller keeps; nullptr when the
// input is shorter than a thumbnail or memory is short.
UniqueBlock ThumbnailYccToRgb(MemoryBlock ycc);

// Ready samples from the camera go through ThumbnailToneTable, in place.
void ToneMapReadyThumbnail(uint8_t* samples, size_t count);

// A new 24-bit packed bitmap of a ThumbnailRgb block, which is left unchanged; nullptr when the
// input is shorter than a thumbnail or memory is short.
UniqueBlock ThumbnailRgbToDib(MemoryBlock rgb);
// The same for samples whose block has no size to ask for (an application's, which the library's
// ConvertThumbnailRGBToDIB is handed): exactly one thumbnail's bytes are read.
UniqueBlock ThumbnailSamplesToDib(const uint8_t* rgb);

// Results of WriteThumbnailBmp.
constexpr int kThumbnailWritten = 0;
constexpr int kThumbnailShort = 2;      // fewer bytes written than the file has, or a block too
                                        // short for a thumbnail
constexpr int kThumbnailNotOpened = 3;  // the file would not open (create, read and write)

// Writes a ThumbnailRgb of `size` bytes as a 5670-byte BMP file and closes the file.
int WriteThumbnailBmp(NPXFile* file, const uint8_t* rgb, size_t size);
