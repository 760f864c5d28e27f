#include "raster/samplers.h"

#include <gtest/gtest.h>

#include <vector>

using Bytes = std::vector<uint8_t>;

TEST(Samplers, MapsAndSpans) {
    NearestSampler s(56, 3, 640, 2);
    ASSERT_TRUE(s.Valid());
    EXPECT_EQ(s.sourceMaxX, 639);
    for (int i = 0; i < 56; ++i) ASSERT_EQ(s.xMap[i], i * 639 / 56);
    EXPECT_EQ(s.xMap[56], 639);
    EXPECT_EQ((std::vector<int>{s.yMap[0], s.yMap[1], s.yMap[2], s.yMap[3]}),
              (std::vector<int>{0, 0, 0, 1}));
    EXPECT_EQ(s.SourceSpan(Rect{10, 1, 15, 3}), (Rect{114, 0, 14 * 639 / 56 + 2, 2}))
        << "one sample wider and taller than the mapped span";

    for (auto [dw, dh, sw, sh] : {std::array{0, 1, 1, 1}, {1, 1, 0, 1}, {1, -1, 1, 1},
                                  {40000, 1, 1, 1}})
        EXPECT_FALSE(BilinearSampler(dw, dh, sw, sh).Valid());
}

// Two samples 0 and 128 stretched to four: the left sample weighs 128, 96, 64, 32 (of 128).
TEST(Samplers, BilinearStretchOfTwoSamples) {
    BilinearSampler s(4, 1, 2, 1);
    ASSERT_TRUE(s.Valid());
    EXPECT_EQ((Bytes{s.xWeight[0], s.xWeight[1], s.xWeight[2], s.xWeight[3], s.xWeight[4]}),
              (Bytes{128, 96, 64, 32, 128}));
    EXPECT_EQ(s.yWeight[0], 128);
    // The fetched span is one sample taller; the row below the image weighs nothing.
    Bytes source = {0, 128, 255, 255};
    Bytes out(4);
    s.Sample(source.data(), 2, 0, 0, out.data(), 4, Rect{0, 0, 4, 1}, 1);
    EXPECT_EQ(out, (Bytes{0, 32, 64, 96}));
}

// Each pixel size has its own routine; all must give the per-byte result.
TEST(Samplers, EveryPixelSizeSamplesByteForByte) {
    const int sw = 5, sh = 4, dw = 9, dh = 7;
    BilinearSampler bilinear(dw, dh, sw, sh);
    NearestSampler nearest(dw, dh, sw, sh);
    for (const NearestSampler* s : {static_cast<const NearestSampler*>(&bilinear),
                                    static_cast<const NearestSampler*>(&nearest)}) {
        // One byte per pixel: the reference.
        Bytes plane((sw + 1) * (sh + 1));
        for (size_t i = 0; i < plane.size(); ++i) plane[i] = static_cast<uint8_t>(i * 37 % 251);
        Bytes want(dw * dh);
        s->Sample(plane.data(), sw + 1, 0, 0, want.data(), dw, Rect{0, 0, dw, dh}, 1);
        for (int bpp : {2, 3, 4, 6}) {
            Bytes wide(plane.size() * bpp);
            for (size_t i = 0; i < plane.size(); ++i)
                for (int c = 0; c < bpp; ++c)
                    wide[i * bpp + c] = static_cast<uint8_t>(plane[i] + c);
            Bytes got(dw * dh * bpp);
            s->Sample(wide.data(), (sw + 1) * bpp, 0, 0, got.data(), dw * bpp,
                      Rect{0, 0, dw, dh}, bpp);
            for (int i = 0; i < dw * dh; ++i)
                ASSERT_EQ(got[i * bpp], want[i]) << bpp << " bytes, pixel " << i;
        }
    }
}

TEST(Samplers, NearestCopiesMappedPixels) {
    NearestSampler s(3, 2, 6, 4);
    Bytes source(7 * 5);
    for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i);
    // A sub-rect whose fetched samples start at source pixel (1, 0).
    Bytes out(4);
    s.Sample(source.data() + 1, 7, 1, 0, out.data(), 2, Rect{1, 0, 3, 2}, 1);
    // Columns map to 0, 1, 3 (i x 5 / 3), rows to 0, 1 (j x 3 / 2).
    EXPECT_EQ(out, (Bytes{source[1], source[3], source[7 + 1], source[7 + 3]}));
}
