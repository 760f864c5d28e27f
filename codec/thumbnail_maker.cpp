/*
 * Builds the camera's YCbCr thumbnail from 52 x 36 RGB pixels. Each pixel's luma goes into the
 * full plane. Each 2 x 2 block is then converted again, and its Cb and Cr are averaged into the
 * quarter-size planes. Values are rounded and clamped: luma to 0..255, chroma to -128..127.
 */
#include "codec/thumbnail_maker.h"

#include <algorithm>
#include <cmath>

#include "codec/thumbnail.h"
#include "codec/cam_encoder.h"

std::vector<uint8_t> MakeYccThumbnail(const uint8_t* rgb) {
    constexpr int kChromaWidth = kThumbnailWidth / 2;
    constexpr int kChromaHeight = kThumbnailHeight / 2;
    constexpr int kLumaBytes = kThumbnailWidth * kThumbnailHeight;
    std::vector<uint8_t> out(kThumbnailYccBytes);
    auto ycc = [&](int x, int y) {
        const uint8_t* p = rgb + y * kThumbnailRowBytes + 3 * x;
        return CamYccFromRgb(p[0], p[1], p[2]);
    };
    auto clamp = [](double v, int low, int high) {
        return std::clamp(static_cast<int>(std::lround(v)), low, high);
    };
    for (int y = 0; y < kThumbnailHeight; ++y)
        for (int x = 0; x < kThumbnailWidth; ++x)
            out[y * kThumbnailWidth + x] = static_cast<uint8_t>(clamp(ycc(x, y).y, 0, 255));
    for (int j = 0; j < kChromaHeight; ++j) {
        for (int i = 0; i < kChromaWidth; ++i) {
            double cb = 0, cr = 0;
            for (int d = 0; d < 4; ++d) {
                // d from 0 to 3 visits the block's top-left, top-right, bottom-left and
                // bottom-right pixels. The sum is kept in double until the final rounding.
                CamYcc c = ycc(2 * i + d % 2, 2 * j + d / 2);
                cb += c.cb / 4;
                cr += c.cr / 4;
            }
            int k = j * kChromaWidth + i;
            // Going through int8_t stores a negative value as its two's-complement byte, which
            // ThumbnailYccToRgb reads back as signed.
            out[kLumaBytes + k] = static_cast<uint8_t>(static_cast<int8_t>(clamp(cb, -128, 127)));
            out[kLumaBytes + kChromaWidth * kChromaHeight + k] =
                static_cast<uint8_t>(static_cast<int8_t>(clamp(cr, -128, 127)));
        }
    }
    return out;
}
