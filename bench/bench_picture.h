#pragma once
// The 640 x 480 colour picture the document benchmarks write and read: smooth waves with a
// little texture, as a photograph has.
#include <cmath>
#include <cstdint>
#include <vector>

#include "raster/dib_raster.h"

constexpr int kBenchWidth = 640, kBenchHeight = 480;

// Red, green, blue bytes, top row first.
inline std::vector<uint8_t> PictureRows() {
    std::vector<uint8_t> rgb(static_cast<size_t>(kBenchWidth) * kBenchHeight * 3);
    for (int y = 0; y < kBenchHeight; ++y)
        for (int x = 0; x < kBenchWidth; ++x)
            for (int c = 0; c < 3; ++c) {
                double v = 120 + 90 * std::sin((x * (c + 1) + y * (3 - c)) / 40.0) + (x ^ y) % 13;
                rgb[(static_cast<size_t>(y) * kBenchWidth + x) * 3 + c] = static_cast<uint8_t>(v);
            }
    return rgb;
}

inline DibRaster& Picture() {
    static DibRaster image = [] {
        DibRaster d;
        d.Create(kKindRgb, kBenchWidth, kBenchHeight, nullptr);
        std::vector<uint8_t> rows = PictureRows();
        d.PutRect(rows.data(), kBenchWidth * 3, Rect{0, 0, kBenchWidth, kBenchHeight}, 0, 1, 0);
        return d;
    }();
    return image;
}
