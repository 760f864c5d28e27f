/*
 * Tests CopyImage's block order, progress reports and cancellation, the order of its channel
 * passes, conversion between image kinds and palettes, scaling, and a converter that runs out of
 * memory. It also tests CopyRect between sub-rectangles and the behaviour of empty images.
 * Recorder wraps a source image and logs each rectangle and format it is asked for, which lets the
 * tests check the block sequence and channel passes directly. Untouched destination pixels read as
 * 255, which makes a partial or refused copy easy to spot.
 */
#include "raster/image_copy.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "raster/image_test_helpers.h"

namespace {

Bytes Pattern(size_t n) {
    Bytes out(n);
    // Values stay below 253, so a copied byte can never be mistaken for an untouched 255.
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(i * 31 % 253);
    return out;
}

// Presents an image and records what is asked of it.
struct Recorder : RasterImage {
    // Takes over the image's size, kind and channels, so the copy treats the recorder exactly like
    // the image it wraps.
    explicit Recorder(RasterImage& image) {
        CopyAttributes(image);
        source = &image;
    }
    int GetRect(uint8_t* buffer, int stride, const Rect& rect, ChannelFormat format,
                int flags) override {
        rects.push_back(rect);
        formats.push_back(format);
        // Logs before the base read, so a failed read is still recorded.
        return RasterImage::GetRect(buffer, stride, rect, format, flags);
    }
    std::vector<Rect> rects;
    std::vector<ChannelFormat> formats;
};

// Keeps every percentage reported, in order, while still counting as SimpleProgress.
struct TotalRecorder : SimpleProgress {
    void TotalPosition(int percent) override {
        SimpleProgress::TotalPosition(percent);
        totals.push_back(percent);
    }
    std::vector<int> totals;
};

}  // namespace

TEST(CopyImage, CopiesInBlocksWithProgressAndCancel) {
    DibRaster source = Make(kKindRgb, 300, 200);
    Write(source, Pattern(300 * 200 * 3));
    Recorder recorded(source);
    {
        DibRaster dest = Make(kKindRgb, 300, 200);
        TotalRecorder progress;
        ASSERT_EQ(CopyImage(dest, recorded, kFormatThree, 0, &progress), kImageOk);
        // Two bands of three 128-pixel-wide blocks, with the last column only 44 wide and the last
        // band 72 rows high.
        EXPECT_EQ(recorded.rects, (std::vector<Rect>{{0, 0, 128, 128}, {128, 0, 256, 128},
                                                     {256, 0, 300, 128}, {0, 128, 128, 200},
                                                     {128, 128, 256, 200}, {256, 128, 300, 200}}));
        // 128 of 200 rows is 64 percent.
        EXPECT_EQ(progress.totals, (std::vector<int>{0, 64})) << "each band's first row of 200";
        EXPECT_EQ(progress.cancelQueries, 6) << "asked after every block";
        EXPECT_EQ(Read(dest), Read(source));
    }
    recorded.rects.clear();
    DibRaster dest = Make(kKindRgb, 300, 200);
    SimpleProgress cancel;
    // The first cancel query stops the copy, so only the first block is read and only the top-left
    // 128 x 128 square is written.
    cancel.cancelAfterQueries = 0;
    EXPECT_EQ(CopyImage(dest, recorded, kFormatThree, 0, &cancel), kImageCancelled);
    EXPECT_EQ(recorded.rects.size(), 1u);
    Bytes got = Read(dest), want = Read(source);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x) {
            size_t i = (static_cast<size_t>(y) * 300 + x) * 3;
            bool copied = x < 128 && y < 128;
            ASSERT_EQ(got[i], copied ? want[i] : 255) << x << "," << y;
        }
}

TEST(CopyImage, ChannelOrderAndPasses) {
    DibRaster source = Make(kKindBgr, 20, 10);
    Write(source, Pattern(20 * 10 * 3));
    struct Case { ChannelFormat channels; std::vector<ChannelFormat> formats; };
    // The mask pass always comes first; 5 does not match the BGR image's three-channel format, so
    // bits 1 and 4 are copied separately.
    for (const Case& c : {Case{kFormatThree, {kFormatThree}},
                          Case{kFormatThree | kFormatMask, {kFormatMask, kFormatThree}},
                          Case{5, {1, 4}}}) {
        Recorder recorded(source);
        DibRaster dest = Make(kKindBgr, 20, 10);
        ASSERT_EQ(CopyImage(dest, recorded, c.channels, 0, nullptr), kImageOk);
        EXPECT_EQ(recorded.formats, c.formats) << c.channels;
    }
}

TEST(CopyImage, ConvertsBetweenKinds) {
    DibRaster rgb = Make(kKindRgb, 3, 1);
    Write(rgb, {255, 0, 0, 0, 255, 0, 0, 0, 255});
    DibRaster grey = Make(kKindGray, 3, 1);
    ASSERT_EQ(CopyImage(grey, rgb, kFormatThree, 0, nullptr), kImageOk);
    // Each pure primary becomes its own grey level: red 76, green 149, blue 28.
    EXPECT_EQ(Read(grey), (Bytes{76, 149, 28}));

    Palette pal(3);
    pal.entries = {{0, 0, 255}, {255, 0, 0}, {0, 255, 0}};
    DibRaster indexed = Make(kKindPalette, 3, 1, &pal);
    ASSERT_EQ(CopyImage(indexed, rgb, kFormatThree, 0, nullptr), kImageOk);
    // Red, green and blue are palette entries 1, 2 and 0.
    EXPECT_EQ(Read(indexed), (Bytes{1, 2, 0})) << "exact palette colours diffuse no error";

    DibRaster back = Make(kKindRgb, 3, 1);
    ASSERT_EQ(CopyImage(back, indexed, kFormatOne, 0, nullptr), kImageOk);
    // Index to red-green-blue restores the original exactly, because each index names its exact
    // colour.
    EXPECT_EQ(Read(back), Read(rgb));

    // Palette to palette: the same colours under other indices.
    Palette other(3);
    other.entries = {{0, 255, 0}, {0, 0, 255}, {255, 0, 0}};
    DibRaster remapped = Make(kKindPalette, 3, 1, &other);
    ASSERT_EQ(CopyImage(remapped, indexed, kFormatOne, 0, nullptr), kImageOk);
    // In the other palette red is 2, green 0 and blue 1.
    EXPECT_EQ(Read(remapped), (Bytes{2, 0, 1}));
}

TEST(CopyImage, ScalesThroughSamplers) {
    DibRaster two = Make(kKindGray, 2, 1);
    Write(two, {0, 128});
    DibRaster four = Make(kKindGray, 4, 1);
    ASSERT_EQ(CopyImage(four, two, kFormatOne, 0, nullptr), kImageOk);
    // Scaling from 2 to 4 pixels gives 0, 32, 64 and 96.
    EXPECT_EQ(Read(four), (Bytes{0, 32, 64, 96}));

    // A palette image is sampled by nearest pixel: no index appears that was not there.
    Palette pal(256);
    DibRaster small = Make(kKindPalette, 7, 5, &pal);
    Bytes px(35);
    for (int i = 0; i < 35; ++i) px[i] = static_cast<uint8_t>(i * 7);
    Write(small, px);
    const std::set<uint8_t> present(px.begin(), px.end());
    // Scales both up (23 x 11) and down (3 x 2); every index must be one of the multiples of 7
    // written above.
    for (auto [w, h] : {std::pair{23, 11}, {3, 2}}) {
        DibRaster scaled = Make(kKindPalette, w, h, &pal);
        ASSERT_EQ(CopyImage(scaled, small, kFormatOne, 0, nullptr), kImageOk);
        for (uint8_t v : Read(scaled)) ASSERT_TRUE(present.count(v)) << int(v);
    }
}

TEST(CopyImage, ReportsAConverterThatCannotGrow) {
    DibRaster grey = Make(kKindGray, 64, 64);
    Write(grey, Bytes(64 * 64, 90));
    Palette pal(2);
    pal.entries = {{0, 0, 0}, {255, 255, 255}};
    DibRaster indexed = Make(kKindPalette, 64, 64, &pal);
    // The copy's and the view's one-byte blocks fit; the converter's RGB rows do not.
    SetBlockAllocationLimit(64 * 64 * 2);
    int rc = CopyImage(indexed, grey, kFormatOne, 0, nullptr);
    SetBlockAllocationLimit(SIZE_MAX);
    EXPECT_EQ(rc, kImageNoMemory);
    // The failure comes before any block is written, so the whole destination is still untouched.
    EXPECT_EQ(Read(indexed), Bytes(64 * 64, 255));
}

TEST(CopyRect, CopiesBetweenSubRectangles) {
    DibRaster source = Make(kKindGray, 10, 10);
    Write(source, Pattern(100));
    DibRaster dest = Make(kKindGray, 20, 20);
    ASSERT_EQ(CopyRect(dest, Rect{10, 12, 14, 16}, source, Rect{2, 3, 6, 7}, kFormatOne, 0,
                       nullptr),
              kImageOk);
    Bytes got = Read(dest), want = Pattern(100);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            bool inside = x >= 10 && x < 14 && y >= 12 && y < 16;
            // Destination (10, 12) takes source (2, 3): with x 10 and y 12 the expression gives
            // (12 - 9) * 10 + 10 - 8 = 32, which is 3 * 10 + 2.
            ASSERT_EQ(got[y * 20 + x], inside ? want[(y - 9) * 10 + x - 8] : 255) << x << "," << y;
        }
    // Whole rects are a plain copy; a rect of another size scales.
    DibRaster same = Make(kKindGray, 10, 10);
    ASSERT_EQ(CopyRect(same, All(same), source, All(source), kFormatOne, 0, nullptr), kImageOk);
    EXPECT_EQ(Read(same), want);
    DibRaster big = Make(kKindGray, 20, 20);
    ASSERT_EQ(CopyRect(big, Rect{0, 0, 5, 5}, source, All(source), kFormatOne, 0, nullptr),
              kImageOk);
    Bytes scaled = Read(big);
    // The 10 x 10 source is shrunk into the 5 x 5 corner; pixel 5 of row 0 lies outside the corner
    // and keeps 255.
    EXPECT_EQ(scaled[0], want[0]);
    EXPECT_EQ(scaled[5], 255);
    // A rectangle of zero width cannot become a view, so the copy reports kImageNoMemory.
    EXPECT_EQ(CopyRect(big, Rect{3, 3, 3, 9}, source, All(source), kFormatOne, 0, nullptr),
              kImageNoMemory);
}

TEST(CopyImage, NothingToCopyIntoAnEmptyImage) {
    DibRaster source = Make(kKindGray, 4, 4);
    DibRaster empty;
    // An empty destination returns success before the source matters.
    EXPECT_EQ(CopyImage(empty, source, kFormatOne, 0, nullptr), kImageOk);
    DibRaster dest = Make(kKindGray, 4, 4);
    // The sizes differ, so a ScaledView is needed, and it cannot be set up over an empty source.
    EXPECT_EQ(CopyImage(dest, empty, kFormatOne, 0, nullptr), kImageNoMemory)
        << "nothing to sample from";
}
