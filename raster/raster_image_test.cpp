/*
 * Checks the bare RasterImage's defaults and refusals, that row writes to a RasterImage with a
 * source land in that source, that CopyAttributes copies the palette into a new object, and the
 * white fills. The Clipping fixture fills a 4×3 grey DibRaster with bytes 0 to 11, then checks
 * rects partly or wholly outside it and mask-weighted blending.
 */
#include "raster/raster_image.h"

#include <gtest/gtest.h>

#include <vector>

#include "raster/dib_raster.h"

TEST(RasterImage, BaseOffersNoStorage) {
    RasterImage image;
    EXPECT_EQ(image.kind, kKindRgb);
    EXPECT_EQ(image.resolution, 75);
    EXPECT_EQ(image.Clone(), nullptr);
    EXPECT_EQ(image.Create(kKindGray, 4, 4, nullptr), kImageFailed);
    EXPECT_EQ(image.TakeLastError(), kReasonNotOffered);
    EXPECT_EQ(image.TakeLastError(), 0) << "the reason is yielded once";
    uint8_t buf[4];
    image.width = image.height = 1;
    // The 1×1 size puts the rect inside the image; the base GetRows still returns 8.
    EXPECT_EQ(image.GetRows(buf, 4, Rect{0, 0, 1, 1}, 0, 1), kImageFailed);
    EXPECT_EQ(image.TileWidth(), 128);
    EXPECT_EQ(image.TileHeight(), 128);
}

TEST(RasterImage, RowOperationsForwardToTheSource) {
    DibRaster dib;
    ASSERT_EQ(dib.Create(kKindBgr, 3, 2, nullptr), kImageOk);
    RasterImage view;
    view.CopyAttributes(dib);
    // Attributes are copied first, then the source is set; the write below lands at the same pixel
    // of dib.
    view.source = &dib;
    uint8_t px[3] = {1, 2, 3};
    ASSERT_EQ(view.PutRect(px, 3, Rect{1, 1, 2, 2}, 0, 1, 0), kImageOk);
    uint8_t back[3] = {};
    ASSERT_EQ(dib.GetRect(back, 3, Rect{1, 1, 2, 2}, 0, 1), kImageOk);
    EXPECT_EQ(std::vector<uint8_t>(back, back + 3), std::vector<uint8_t>(px, px + 3));
}

TEST(RasterImage, CopyAttributesCopiesThePalette) {
    Palette pal(2);
    pal.entries[1] = {9, 8, 7};
    DibRaster dib;
    ASSERT_EQ(dib.Create(kKindPalette, 5, 6, &pal), kImageOk);
    dib.resolution = 300;
    RasterImage other;
    other.CopyAttributes(dib);
    EXPECT_EQ(other.width, 5);
    EXPECT_EQ(other.height, 6);
    EXPECT_EQ(other.kind, kKindPalette);
    EXPECT_EQ(other.resolution, 300);
    EXPECT_EQ(other.channels, kFormatOne);
    ASSERT_NE(other.palette, nullptr);
    EXPECT_NE(other.palette.get(), dib.palette.get());
    EXPECT_EQ(*other.palette, pal);
}

TEST(RasterImage, FillWhite) {
    RasterImage image;
    uint8_t row[8] = {};
    // Two three-channel pixels whiten bytes 0 to 5 only, so byte 6 stays 0.
    EXPECT_EQ(image.FillRowWhite(row, 2, kFormatThree), -1);
    EXPECT_EQ(row[5], 255);
    EXPECT_EQ(row[6], 0);
    EXPECT_EQ(image.FillBytesWhite(row, 7), -1);
    EXPECT_EQ(row[6], 255);
}

// Clipping and blending are the base class's, exercised through a DibRaster.
class Clipping : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(image.Create(kKindGray, 4, 3, nullptr), kImageOk);
        uint8_t px[12];
        for (int i = 0; i < 12; ++i) px[i] = static_cast<uint8_t>(i);
        // Stride 4 is one byte per grey pixel, so pixel (x, y) holds 4y + x.
        ASSERT_EQ(image.PutRect(px, 4, Rect{0, 0, 4, 3}, 0, 1, 0), kImageOk);
    }
    std::vector<uint8_t> All() {
        std::vector<uint8_t> out(12);
        EXPECT_EQ(image.GetRect(out.data(), 4, Rect{0, 0, 4, 3}, 0, 1), kImageOk);
        return out;
    }
    DibRaster image;
};

TEST_F(Clipping, RectWhollyOutsideReadsWhiteAndWritesNothing) {
    for (Rect r : {Rect{-3, 0, -1, 2}, Rect{4, 0, 6, 2}, Rect{0, 3, 2, 5}, Rect{0, -2, 2, 0}}) {
        // The rects lie beyond the left, right, bottom and top edges; all ten buffer bytes, stride
        // padding included, must read back 255.
        std::vector<uint8_t> buf(2 * 5, 7);
        EXPECT_EQ(image.GetRect(buf.data(), 5, r, 0, 1), kImageOk);
        EXPECT_EQ(buf, std::vector<uint8_t>(10, 255));
        std::vector<uint8_t> before = All();
        EXPECT_EQ(image.PutRect(buf.data(), 5, r, 0, 1, 0), kImageOk);
        EXPECT_EQ(All(), before);
    }
}

TEST_F(Clipping, PartialRectLeavesBufferOutsideAlone) {
    // Rect (-1,-1)-(2,1): only (0,0) and (1,0) lie inside.
    std::vector<uint8_t> buf(2 * 3, 99);
    ASSERT_EQ(image.GetRect(buf.data(), 3, Rect{-1, -1, 2, 1}, 0, 1), kImageOk);
    // Row -1 and column -1 are outside and keep 99; the last row's last two bytes get pixels (0,0)
    // and (1,0).
    EXPECT_EQ(buf, (std::vector<uint8_t>{99, 99, 99, 99, 0, 1}));

    std::vector<uint8_t> in = {50, 51, 52, 53, 54, 55};
    // Only (2,2) and (3,2) lie inside; they take the buffer's first two bytes, 50 and 51.
    ASSERT_EQ(image.PutRect(in.data(), 3, Rect{2, 2, 5, 4}, 0, 1, 0), kImageOk);
    std::vector<uint8_t> want = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 50, 51};
    EXPECT_EQ(All(), want);
}

TEST_F(Clipping, BlendFollowsTheMaskPlane) {
    // The mask plane of a grey image is its own bytes: set the first row's mask bytes to
    // 255, 0 and 128 and blend new value 200 over them.
    uint8_t masks[3] = {255, 0, 128};
    ASSERT_EQ(image.PutRect(masks, 3, Rect{0, 0, 3, 1}, 0, 1, 0), kImageOk);
    uint8_t fresh[3] = {200, 200, 200};
    ASSERT_EQ(image.PutRect(fresh, 3, Rect{0, 0, 3, 1}, 0, 1, 1), kImageOk);
    std::vector<uint8_t> all = All();
    EXPECT_EQ(all[0], 200) << "mask 255 stores the new pixel exactly";
    EXPECT_EQ(all[1], 0) << "mask 0 keeps the old pixel";
    // The new byte is weighted by mask + 1 and the old by 255 - mask: (25800 + 16256) >> 8 = 164.
    EXPECT_EQ(all[2], (200 * 129 + 128 * 127) >> 8);
    EXPECT_EQ(all[3], 3);
}
