/*
 * Tests ConvertCamPlanes on hand-built plane blocks: the exact colour-difference arithmetic for
 * chosen (Y, Cb, Cr) triples, how each group of three luma samples and each chroma row map onto
 * pixels, and that every instruction-set path this processor has gives the SSE2 path's bytes.
 * Expected bytes are the unclamped channel passed through Tone, so the tests hold whatever
 * PictureToneTable contains.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "codec/cam_decoder.h"
#include "codec/tone_tables.h"

namespace {

// One zeroed block laid out as CamPlanes reads it: Y rows of kCamLumaWidth bytes, then Cb rows,
// then Cr rows of kCamChromaWidth signed bytes; each accessor returns the start of a row.
struct Planes {
    std::vector<uint8_t> block = std::vector<uint8_t>(kCamPlaneBytes);
    uint8_t* Y(int row) { return block.data() + row * kCamLumaWidth; }
    int8_t* Cb(int row) {
        return reinterpret_cast<int8_t*>(block.data() + kCamLumaBytes) + row * kCamChromaWidth;
    }
    int8_t* Cr(int row) {
        return reinterpret_cast<int8_t*>(block.data() + kCamLumaBytes + kCamChromaBytes) +
               row * kCamChromaWidth;
    }
};

// Bytes in one output row (320 pixels of three channels, 960 in all); also used as the row step.
constexpr int kRow = kCamPictureWidth * 3;

// Clamps to 0..255 before the lookup, as the converter does, so -13 reads entry 0 and 350 reads
// entry 255.
uint8_t Tone(int v) {
    return PictureToneTable[std::clamp(v, 0, 255)];
}

}  // namespace

TEST(ConvertCamPlanes, ColourDifferencesWithGreenInItsOwnOrder) {
    // (Y, Cb, Cr) and the unclamped blue, green and red before the tone curve.
    struct Case {
        // Green is Y + floor((-8 Cr - 3 Cb) / 16) taken as one sum; for (10, 50, 27) that is 10 +
        // floor(-366 / 16) = 10 - 23 = -13.
        int y, cb, cr, blue, green, red;
    };
    const Case cases[] = {
        {128, 0, 0, 128, 128, 128},     {0, 0, 1, 0, -1, 1},  // green clamps to 0
        {100, 5, 1, 105, 98, 101},  // Y - Cr/2 - 3Cb/16 term by term would give 100
        {10, 50, 27, 60, -13, 37},  // the shift rounds toward minus infinity
        {250, 100, 100, 350, 181, 350}, {200, -128, 127, 72, 160, 327},
        {60, -3, -3, 57, 62, 57},       {255, 127, -128, 382, 295, 127},
    };
    // Three equal luma samples per chroma column give pixels 2i and 2i+1 the same case, which is
    // why the checks pick case x / 2 % 8.
    Planes planes;
    // One case per chroma column, the same in every row.
    for (int row = 0; row < kCamLumaHeight; ++row)
        for (int i = 0; i < kCamChromaWidth; ++i)
            std::fill_n(planes.Y(row) + 3 * i, 3, cases[i % std::size(cases)].y);
    for (int row = 0; row < kCamChromaHeight; ++row)
        for (int i = 0; i < kCamChromaWidth; ++i) {
            planes.Cb(row)[i] = static_cast<int8_t>(cases[i % std::size(cases)].cb);
            planes.Cr(row)[i] = static_cast<int8_t>(cases[i % std::size(cases)].cr);
        }
    std::vector<uint8_t> bgr(kRow * kCamPictureHeight), rgb(bgr.size());
    // The same planes are converted twice; the RGB output must equal the BGR output with channels
    // 0 and 2 swapped.
    ConvertCamPlanes(CamPlanes(planes.block.data()), bgr.data(), kRow, ChannelOrder::kBgr);
    ConvertCamPlanes(CamPlanes(planes.block.data()), rgb.data(), kRow, ChannelOrder::kRgb);
    for (int y : {0, 1, 117, 239}) {
        for (int x = 0; x < kCamPictureWidth; ++x) {
            const Case& c = cases[x / 2 % std::size(cases)];
            const uint8_t* b = &bgr[y * kRow + 3 * x];
            const uint8_t* r = &rgb[y * kRow + 3 * x];
            ASSERT_EQ(b[0], Tone(c.blue)) << y << "," << x;
            ASSERT_EQ(b[1], Tone(c.green)) << y << "," << x;
            ASSERT_EQ(b[2], Tone(c.red)) << y << "," << x;
            ASSERT_EQ(r[0], b[2]);
            ASSERT_EQ(r[1], b[1]);
            ASSERT_EQ(r[2], b[0]);
        }
    }
}

TEST(ConvertCamPlanes, ThreeLumaSamplesMakeTwoPixelsAndChromaRowsServeTwoRows) {
    Planes planes;
    for (int row = 0; row < kCamLumaHeight; ++row)
        for (int j = 0; j < kCamLumaWidth; ++j)
            planes.Y(row)[j] = static_cast<uint8_t>((j * 7 + row) % 200 + 20);
    // Only Cb is filled and Cr stays zero, so red is the luma value and blue is luma plus Cb.
    for (int row = 0; row < kCamChromaHeight; ++row)
        for (int i = 0; i < kCamChromaWidth; ++i)
            planes.Cb(row)[i] = static_cast<int8_t>(row % 40 - i % 30);
    // With out at the last row and a step of -kRow, picture row y lands at byte (239 - y) * kRow,
    // where the checks read it.
    std::vector<uint8_t> out(kRow * kCamPictureHeight);
    // Bottom row first, as a bitmap stores them.
    ConvertCamPlanes(CamPlanes(planes.block.data()), out.data() + (kCamPictureHeight - 1) * kRow,
                     -kRow, ChannelOrder::kBgr);
    for (int y = 0; y < kCamPictureHeight; ++y) {
        const uint8_t* luma = planes.Y(y);
        for (int i = 0; i < kCamChromaWidth; ++i) {
            int cb = planes.Cb(y / 2)[i];
            // Pixel 2i takes the first of three luma samples and pixel 2i+1 the floor of the mean
            // of the other two; row 0, i = 0 has 20, 27, 34, giving 20 and (27 + 34) >> 1 = 30.
            int ya = luma[3 * i], yb = (luma[3 * i + 1] + luma[3 * i + 2]) >> 1;
            const uint8_t* p = &out[(kCamPictureHeight - 1 - y) * kRow + 6 * i];
            ASSERT_EQ(p[0], Tone(ya + cb)) << y << "," << i;
            ASSERT_EQ(p[2], Tone(ya)) << y << "," << i;
            ASSERT_EQ(p[3], Tone(yb + cb)) << y << "," << i;
            ASSERT_EQ(p[5], Tone(yb)) << y << "," << i;
        }
    }
}

TEST(ConvertCamPlanes, EveryPathTheProcessorHasMatchesTheSse2One) {
    // Random samples reach every clamp and every entry of the tone curve.
    Planes planes;
    std::mt19937 rng(3);
    for (auto& b : planes.block) b = static_cast<uint8_t>(rng());
    // Each path writes bottom row first while SSE2 writes top row first, so the negative row step
    // is compared too.
    for (SimdPath path : SimdPathsOfThisProcessor()) {
        for (auto order : {ChannelOrder::kBgr, ChannelOrder::kRgb}) {
            std::vector<uint8_t> sse2(kRow * kCamPictureHeight), fast(sse2.size());
            const uint8_t* block = planes.block.data();
            ConvertCamPlanes(CamPlanes(block), sse2.data(), kRow, order, SimdPath::kSse2);
            ConvertCamPlanes(CamPlanes(block), fast.data() + (kCamPictureHeight - 1) * kRow, -kRow,
                             order, path);
            for (int y = 0; y < kCamPictureHeight; ++y)
                ASSERT_TRUE(std::equal(fast.begin() + (kCamPictureHeight - 1 - y) * kRow,
                                       fast.begin() + (kCamPictureHeight - y) * kRow,
                                       sse2.begin() + y * kRow))
                    << "row " << y << " path " << static_cast<int>(path);
        }
    }
}
