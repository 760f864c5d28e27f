/*
 * Tests the views over bitmap rasters. KindView shows an image as another pixel kind through
 * forward and backward converters, ScaledView resizes through samplers it makes or is handed, and
 * RectView offsets into a sub-rectangle. Each test reads and writes through the view and checks
 * the raster underneath.
 */
#include <gtest/gtest.h>

#include <vector>

#include "raster/image_test_helpers.h"
#include "raster/kind_view.h"
#include "raster/rect_view.h"
#include "raster/scaled_view.h"

TEST(KindView, KindFiveViewedAsGreyIsLeftUnconverted) {
    DibRaster bgr = Make(kKindBgr, 3, 2);
    Write(bgr, Bytes(18, 40));
    KindView view;
    ASSERT_EQ(view.Init(bgr, kKindGray, nullptr, kReduceDiffusion), kImageOk);
    EXPECT_EQ(view.channels, kFormatOne);
    EXPECT_EQ(Read(view), Bytes(6, 0x5A)) << "the buffer keeps what it held";
}

TEST(KindView, InitFailures) {
    DibRaster rgb = Make(kKindRgb, 2, 2);
    KindView view;
    // With no palette given, a palette view of an RGB source cannot be set up, and TakeLastError
    // then gives the reason.
    EXPECT_EQ(view.Init(rgb, kKindPalette, nullptr, 0), kImageFailed);
    EXPECT_EQ(view.TakeLastError(), kReasonUnusableBitmap);
    DibRaster ycc = Make(kKindYcc, 2, 2);
    EXPECT_EQ(view.Init(ycc, kKindGray, nullptr, 0), kImageNoMemory) << "no converter";
    EXPECT_EQ(view.forward, nullptr);
    EXPECT_EQ(view.backward, nullptr);
}

TEST(KindView, ChannelSetsFollowTheKind) {
    RasterImage source;  // RGB with a mask plane
    source.channels = 0x87;
    struct Case { PixelKind kind; ChannelFormat channels; };
    Palette pal(2);
    // The source's mask bit 0x80 stays in every result, while the colour bits follow the kind:
    // 0x01 for the one-channel kinds, 0x07 for three channels and 0x0F for four.
    for (Case c : {Case{kKindBilevel, 0x81}, {kKindGray, 0x81}, {kKindPalette, 0x81},
                   {kKindBgr, 0x87}, {kKindHsv, 0x87}, {8, 0x87}, {kKindFourChannel, 0x8F},
                   {kKindYcc, 0x87}}) {
        KindView view;
        ASSERT_EQ(view.Init(source, c.kind, &pal, 0), kImageOk) << c.kind;
        EXPECT_EQ(view.channels, c.channels) << c.kind;
        EXPECT_EQ(view.kind, c.kind);
    }
}

TEST(KindView, ReadsAndWritesThroughTheConverters) {
    DibRaster rgb = Make(kKindRgb, 2, 1);
    Write(rgb, {255, 0, 0, 0, 0, 255});
    KindView grey;
    ASSERT_EQ(grey.Init(rgb, kKindGray, nullptr, 0), kImageOk);
    EXPECT_EQ(Read(grey), (Bytes{76, 28}));
    // Writing 200 to grey pixel 1 sets all three of that pixel's RGB channels to 200.
    Write(grey, Rect{1, 0, 2, 1}, {200});
    EXPECT_EQ(Read(rgb), (Bytes{255, 0, 0, 200, 200, 200}));

    // A bilevel view reads packed bits, and packs what is written.
    KindView bits;
    ASSERT_EQ(bits.Init(rgb, kKindBilevel, nullptr, 0), kImageOk);
    // Bits pack from the top, so 0x40 means pixel 0 (red) reads as 0 and pixel 1 (blue) reads as
    // 1.
    EXPECT_EQ(Read(bits)[0] & 0xC0, 0x40);
    Bytes white = {0xC0};
    ASSERT_EQ(bits.PutRect(white.data(), 1, All(bits), 0, 1, 0), kImageOk);
    EXPECT_EQ(Read(rgb), Bytes(6, 255));
}

TEST(KindView, PalettesDecideWhetherToConvert) {
    Palette pal(2);
    pal.entries = {{0, 0, 0}, {255, 255, 255}};
    Palette reversed(2);
    reversed.entries = {{255, 255, 255}, {0, 0, 0}};
    DibRaster image = Make(kKindPalette, 3, 1, &pal);
    Write(image, {0, 1, 1});
    // With the source's own palette no converter is needed. The reversed palette remaps index 0 to
    // 1 and 1 to 0, and the view takes the requested palette.
    KindView same;
    ASSERT_EQ(same.Init(image, kKindPalette, &pal, 0), kImageOk);
    EXPECT_EQ(same.forward, nullptr);
    KindView other;
    ASSERT_EQ(other.Init(image, kKindPalette, &reversed, 0), kImageOk);
    ASSERT_NE(other.forward, nullptr);
    EXPECT_EQ(Read(other), (Bytes{1, 0, 0}));
    ASSERT_NE(other.palette, nullptr);
    EXPECT_EQ(*other.palette, reversed);
}

TEST(KindView, WriteWithoutAConversionKeepsTheSource) {
    DibRaster bgr = Make(kKindBgr, 2, 1);
    Write(bgr, {1, 2, 3, 4, 5, 6});
    KindView hsv;
    // HSV over BGR is accepted, but writes through the view leave the BGR source unchanged.
    ASSERT_EQ(hsv.Init(bgr, kKindHsv, nullptr, 0), kImageOk);
    Write(hsv, {9, 9, 9, 9, 9, 9});
    EXPECT_EQ(Read(bgr), (Bytes{1, 2, 3, 4, 5, 6}));
}

// Bilevel pixels are bits: scaling samples pixels, never the packed bytes.
TEST(ScaledView, BilevelSourceScalesByPixel) {
    DibRaster bits = Make(kKindBilevel, 8, 2);
    // 0xF0 sets the left four of the eight pixels; at twice the width these fill the first byte of
    // each view row.
    Bytes rows = {0xF0, 0xF0};
    ASSERT_EQ(bits.PutRect(rows.data(), 1, All(bits), 0, 1, 0), kImageOk);
    ScaledView view;
    ASSERT_EQ(view.Init(bits, 16, 2), kImageOk);
    Bytes got(4);
    ASSERT_EQ(view.GetRect(got.data(), 2, All(view), 0, 1), kImageOk);
    for (int y = 0; y < 2; ++y) {
        EXPECT_EQ(got[2 * y], 0xFF) << "left half white";
        // Only the low seven bits of the right byte are checked; the top bit, pixel 8, lies at the
        // boundary between the halves.
        EXPECT_EQ(got[2 * y + 1] & 0x7F, 0) << "right half black";
    }
}

TEST(ScaledView, WritesSampleIntoTheSource) {
    Palette pal(64);
    DibRaster image = Make(kKindPalette, 2, 2, &pal);
    ScaledView view;
    ASSERT_EQ(view.Init(image, 4, 4), kImageOk);
    EXPECT_EQ(view.width, 4);
    EXPECT_EQ(view.kind, kKindPalette);
    // Only source pixels that map into the written rect change.
    Bytes corner = {1, 2, 3, 4};
    // Source pixel 1 maps to view pixel 1, which is outside 2..3 in both axes. The corner write
    // therefore changes nothing, and the image keeps its initial 255s.
    ASSERT_EQ(view.PutRect(corner.data(), 2, Rect{2, 2, 4, 4}, 0, 1, 0), kImageOk);
    EXPECT_EQ(Read(image), Bytes(4, 255));
    Bytes all(16);
    for (int i = 0; i < 16; ++i) all[i] = static_cast<uint8_t>(10 * (i / 4) + i % 4);
    ASSERT_EQ(view.PutRect(all.data(), 4, All(view), 0, 1, 0), kImageOk);
    // Source pixel s takes view pixel s x 3 / 2: columns and rows 0 and 1.
    EXPECT_EQ(Read(image), (Bytes{0, 1, 10, 11}));
}

TEST(ScaledView, CallerMadeSamplers) {
    DibRaster image = Make(kKindGray, 4, 2);
    Write(image, {0, 40, 80, 120, 0, 40, 80, 120});
    // Sampler arguments give the destination size first: forward maps the 4×2 image to 2×1, and
    // backward maps it back.
    NearestSampler forward(2, 1, 4, 2), backward(4, 2, 2, 1);
    {
        ScaledView view;
        ASSERT_EQ(view.Init(image, forward, backward), kImageOk);
        EXPECT_FALSE(view.ownsSamplers);
        EXPECT_EQ(view.width, 2);
        EXPECT_EQ(view.height, 1);
        EXPECT_EQ(Read(view), (Bytes{0, 40}));
    }
    EXPECT_TRUE(forward.Valid()) << "the view left the caller's samplers alone";
    NearestSampler wrong(4, 2, 3, 1);
    ScaledView view;
    EXPECT_EQ(view.Init(image, forward, wrong), kImageNoMemory);
}

TEST(RectView, OffsetsEveryAccess) {
    DibRaster image = Make(kKindGray, 4, 3);
    Bytes px(12);
    for (int i = 0; i < 12; ++i) px[i] = static_cast<uint8_t>(i);
    Write(image, px);
    RectView view;
    ASSERT_EQ(view.Init(image, Rect{1, 1, 3, 3}), kImageOk);
    EXPECT_EQ(view.width, 2);
    EXPECT_EQ(view.height, 2);
    // The 2×2 rect at (1,1) in the 4-wide image holds 5, 6, 9 and 10, since each value is y × 4 +
    // x.
    EXPECT_EQ(Read(view), (Bytes{5, 6, 9, 10}));
    Write(view, Rect{1, 0, 2, 1}, {99});
    EXPECT_EQ(Read(image, Rect{2, 1, 3, 2}), (Bytes{99}));

    // Where a rect reaches past the image, the buffer keeps what it held and nothing is written.
    RectView edge;
    ASSERT_EQ(edge.Init(image, Rect{3, 2, 5, 4}), kImageOk);
    Bytes got(4, 0);
    ASSERT_EQ(edge.GetRect(got.data(), 2, All(edge), 0, 1), kImageOk);
    EXPECT_EQ(got, (Bytes{11, 0, 0, 0})) << "outside the image stays as it was";
    Write(edge, {1, 2, 3, 4});
    EXPECT_EQ(Read(image, Rect{3, 2, 4, 3}), (Bytes{1}));

    // Both a zero-width rect and one 60000 pixels wide are refused with kImageNoMemory.
    EXPECT_EQ(view.Init(image, Rect{2, 2, 2, 3}), kImageNoMemory);
    EXPECT_EQ(view.Init(image, Rect{-30000, 0, 30000, 1}), kImageNoMemory);
}
