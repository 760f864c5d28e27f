/*
 * Compares CopyStoredRows byte for byte with the general copy over every pixel kind and several
 * size pairs, for a bitmap source and for a ScaledView over it. It also checks that each
 * unsuitable request is declined, that progress comes once per band, and what a cancel leaves
 * behind.
 */
#include "raster/stored_row_copy.h"

#include <gtest/gtest.h>

#include <cstring>

#include "raster/image_copy.h"
#include "raster/image_test_helpers.h"
#include "raster/rect_view.h"
#include "raster/scaled_view.h"

namespace {

// The whole block: header, colour table, rows and their padding.
Bytes Block(const DibRaster& d) {
    // Comparing the whole block, not just the pixels, makes any write into the header, colour
    // table or row padding count as a difference.
    const auto* p = static_cast<const uint8_t*>(LockBlock(d.dib.get()));
    return Bytes(p, p + BlockSize(d.dib.get()));
}

DibRaster Filled(PixelKind kind, int w, int h, const Palette* pal) {
    DibRaster d = Make(kind, w, h, pal);
    uint8_t* bits = d.LockBits();
    // Every stored byte, padding included, gets a value that changes from byte to byte, so a
    // shifted row or column shows up in the comparison.
    for (size_t i = 0; i < d.stride * h; ++i) bits[i] = static_cast<uint8_t>(i * 37 % 251 + i / 97);
    d.UnlockBits();
    return d;
}

}  // namespace

// The stored-row copy must give exactly the bytes the general copy gives through its views;
// a RectView over the whole source hides the bitmap and so takes the general path.
TEST(CopyStoredRows, EqualsTheGeneralCopy) {
    Palette pal(200);
    for (int i = 0; i < 200; ++i)
        pal.entries[i] = {uint8_t(i * 5), uint8_t(255 - i), uint8_t(i * 3)};
    struct Size { int sw, sh, dw, dh; };
    // The pairs cover an unscaled copy, shrinking, growing, the smallest source that can scale,
    // and a single-pixel destination.
    const Size sizes[] = {{37, 23, 37, 23}, {640, 480, 56, 56}, {37, 23, 7, 5},
                          {9, 6, 50, 41}, {2, 2, 5, 3}, {300, 2, 1, 1}};
    for (PixelKind kind : {kKindBilevel, kKindGray, kKindPalette, kKindRgb, kKindBgr, kKindYcc,
                           kKindFourChannel}) {
        for (const Size& s : sizes) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << ", " << s.sw << "x" << s.sh
                                            << " to " << s.dw << "x" << s.dh);
            DibRaster source = Filled(kind, s.sw, s.sh, &pal);
            ChannelFormat colour = source.channels & 0x0F;
            DibRaster direct = Make(kind, s.dw, s.dh, &pal);
            DibRaster general = Make(kind, s.dw, s.dh, &pal);
            // Only unscaled bilevel copies are taken. In these sizes equal widths always come with
            // equal heights, so comparing widths is enough.
            bool takesRows = s.sw == s.dw || kind != kKindBilevel;
            ASSERT_EQ(CopyStoredRows(direct, source, colour, 0, nullptr),
                      takesRows ? kImageOk : kNotStoredRowCopy);
            if (!takesRows) {
                // A declined copy is done by CopyImage instead, so the block comparison below
                // still has a destination to check.
                ASSERT_EQ(CopyImage(direct, source, colour, 0, nullptr), kImageOk);
            }
            RectView hidden;
            ASSERT_EQ(hidden.Init(source, All(source)), kImageOk);
            ASSERT_EQ(CopyImage(general, hidden, colour, 0, nullptr), kImageOk);
            EXPECT_EQ(Block(direct), Block(general));

            // A scaled view of the bitmap lends its sampler, at any size, its own included.
            ScaledView view, generalView;
            ASSERT_EQ(view.Init(source, s.dw, s.dh), kImageOk);
            ASSERT_EQ(generalView.Init(hidden, s.dw, s.dh), kImageOk);
            DibRaster viewed = Make(kind, s.dw, s.dh, &pal);
            DibRaster generalViewed = Make(kind, s.dw, s.dh, &pal);
            // The view always samples, so only bilevel declines here; every source in the table is
            // at least two pixels wide.
            ASSERT_EQ(CopyStoredRows(viewed, view, colour, 0, nullptr),
                      kind != kKindBilevel && s.sw > 1 ? kImageOk : kNotStoredRowCopy);
            // viewed is written again by CopyImage whatever CopyStoredRows returned. It is then
            // compared with the same scaling done over the hidden source.
            ASSERT_EQ(CopyImage(viewed, view, colour, 0, nullptr), kImageOk);
            ASSERT_EQ(CopyImage(generalViewed, generalView, colour, 0, nullptr), kImageOk);
            EXPECT_EQ(Block(viewed), Block(generalViewed));
        }
    }
}

TEST(CopyStoredRows, LeavesOtherCopiesToTheGeneralPath) {
    Palette pal(4), other(4);
    other.entries[1] = {1, 2, 3};
    DibRaster rgb = Make(kKindRgb, 8, 8), bgr = Make(kKindBgr, 8, 8);
    DibRaster indexed = Make(kKindPalette, 8, 8, &pal), reindexed = Make(kKindPalette, 8, 8, &other);
    DibRaster narrow = Make(kKindRgb, 1, 8), empty;
    RectView view;
    ASSERT_EQ(view.Init(rgb, All(rgb)), kImageOk);
    // Each case names why it must be declined; the empty raster has no storage to lock.
    struct Case { RasterImage* to; RasterImage* from; ChannelFormat channels; int blend; const char* what; };
    const Case cases[] = {{&bgr, &rgb, kFormatThree, 0, "kinds differ"},
                          {&reindexed, &indexed, kFormatOne, 0, "palettes differ"},
                          {&rgb, &view, kFormatThree, 0, "a view is no bitmap"},
                          {&bgr, &bgr, kFormatThree, 1, "blending"},
                          {&rgb, &rgb, kFormatThree | kFormatMask, 0, "the mask plane"},
                          {&rgb, &rgb, 1, 0, "one channel"},
                          {&rgb, &narrow, kFormatThree, 0, "one column to scale from"},
                          {&rgb, &empty, kFormatThree, 0, "no storage"}};
    for (const Case& c : cases)
        EXPECT_EQ(CopyStoredRows(*c.to, *c.from, c.channels, c.blend, nullptr), kNotStoredRowCopy)
            << c.what;
}

TEST(CopyStoredRows, ReportsBandsAndStopsWhenCancelled) {
    DibRaster source = Filled(kKindRgb, 40, 300, nullptr);
    DibRaster dest = Make(kKindRgb, 40, 300);
    SimpleProgress progress;
    ASSERT_EQ(CopyStoredRows(dest, source, kFormatThree, 0, &progress), kImageOk);
    // 300 rows make bands of 128, 128 and 44 rows, so the cancel query runs three times.
    EXPECT_EQ(progress.cancelQueries, 3) << "one query per band of 128 rows";
    EXPECT_EQ(Read(dest), Read(source));

    DibRaster partial = Make(kKindRgb, 40, 300);
    SimpleProgress cancel;
    // With cancelAfterQueries at 0, the first query cancels, and that query comes after the first
    // band is already copied.
    cancel.cancelAfterQueries = 0;
    ASSERT_EQ(CopyStoredRows(partial, source, kFormatThree, 0, &cancel), kImageCancelled);
    Bytes got = Read(partial), want = Read(source);
    // The first band is 40 pixels × 3 bytes × 128 rows = 15360 bytes; every byte after it must
    // still hold 255.
    const size_t band = 40 * 3 * 128;
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + band, want.begin()));
    EXPECT_EQ(Bytes(got.begin() + band, got.end()), Bytes(got.size() - band, 255));
}
