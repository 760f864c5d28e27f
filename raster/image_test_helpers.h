#pragma once
// Small helpers the image tests share: whole-image rects, reading and writing pixels.
#include <gtest/gtest.h>

#include <vector>

#include "raster/dib_raster.h"

using Bytes = std::vector<uint8_t>;

inline Rect All(const RasterImage& image) { return Rect{0, 0, image.width, image.height}; }

// The rect's pixels in the format (0: the image's own), read into a buffer that held 0x5A.
inline Bytes Read(RasterImage& image, const Rect& r, ChannelFormat format = 0) {
    int bpp = BytesPerPixel(format ? format : image.channels);
    Bytes out(static_cast<size_t>(r.Width()) * r.Height() * bpp, 0x5A);
    EXPECT_EQ(image.GetRect(out.data(), r.Width() * bpp, r, format, 1), kImageOk);
    return out;
}

inline Bytes Read(RasterImage& image) { return Read(image, All(image)); }

inline void Write(RasterImage& image, const Rect& r, const Bytes& pixels) {
    int bpp = BytesPerPixel(image.channels);
    ASSERT_EQ(image.PutRect(pixels.data(), r.Width() * bpp, r, 0, 1, 0), kImageOk);
}

inline void Write(RasterImage& image, const Bytes& pixels) { Write(image, All(image), pixels); }

inline DibRaster Make(PixelKind kind, int w, int h, const Palette* pal = nullptr) {
    DibRaster d;
    EXPECT_EQ(d.Create(kind, w, h, pal), kImageOk);
    return d;
}
