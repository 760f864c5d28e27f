/*
 * Exercises DibRaster through its block: the layout Create writes, how rows move in and out,
 * bilevel bit handling, which bitmaps AttachDib takes or refuses, resolution rounding, detaching,
 * cloning and CopyFrom. The helpers build packed bitmaps with WriteDibHeader and read headers back
 * with ReadDibHeader, so the checks are made against the bytes the format defines. Blocks from
 * MakeDib are handed to AttachDib. The test frees them itself only where AttachDib refuses them.
 */
#include "raster/dib_raster.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <vector>

#include "common/byte_order.h"

namespace {

// Locks the block to get its address, then skips the prefix to land on the header.
const uint8_t* Header(const DibRaster& d) {
    return static_cast<const uint8_t*>(LockBlock(d.dib.get())) + d.prefix;
}

DibHeader ReadHeader(const uint8_t* p) {
    // A refused header fails the test. A default header is returned so that the caller's
    // comparison still runs.
    std::optional<DibHeader> header = ReadDibHeader({p, kDibHeaderSize});
    EXPECT_TRUE(header);
    return header.value_or(DibHeader{});
}

// A packed bitmap in a block of the block API, as the codec and the window hand them over.
size_t DibBytes(int width, int height, int bitCount, int colorsUsed) {
    // Header, table and rows with no prefix, which is the layout AttachDib expects when prefix is
    // 0.
    return 40 + 4 * static_cast<size_t>(colorsUsed) +
           static_cast<size_t>(DibStride(bitCount, width)) * height;
}

MemoryBlock MakeDib(int width, int height, int bitCount, int colorsUsed) {
    size_t size = DibBytes(width, height, bitCount, colorsUsed);
    auto* p = static_cast<uint8_t*>(AllocateBlock(size));
    // yPixelsPerMetre stays 0, because only the horizontal rate feeds AttachDib's resolution.
    WriteDibHeader(p, {.width = width,
                       .height = height,
                       .bitCount = static_cast<uint16_t>(bitCount),
                       .xPixelsPerMetre = 2952,
                       .colorsUsed = static_cast<uint32_t>(colorsUsed)});
    // Each table entry i gets blue, green and red equal to i, a gray ramp. True-colour bitmaps get
    // no table even when a count is given.
    for (int i = 0; i < colorsUsed && bitCount <= 8; ++i)
        std::memset(p + 40 + 4 * i, i, 3);
    return p;
}

}  // namespace

TEST(DibRaster, CreateWritesHeaderTableAndWhitePixels) {
    struct Case { PixelKind kind; int bits; int entries; ChannelFormat channels; };
    Palette pal(3);
    pal.entries[2] = {10, 20, 30};
    // Kinds with no case of their own in Create's choice, such as HSV, get the 8-bit, 256-entry
    // layout. The palette is passed to every kind, but only the palette kind keeps it.
    for (Case c : {Case{kKindBilevel, 1, 2, 1}, {kKindGray, 8, 256, 1}, {kKindPalette, 8, 3, 1},
                   {kKindRgb, 24, 0, 7}, {kKindBgr, 24, 0, 7}, {kKindYcc, 24, 0, 7},
                   {kKindFourChannel, 32, 0, 15}, {kKindHsv, 8, 256, 1}}) {
        DibRaster d;
        ASSERT_EQ(d.Create(c.kind, 13, 5, &pal), kImageOk) << c.kind;
        // 13 pixels give rows of 4, 16, 40 and 52 bytes at 1, 8, 24 and 32 bits.
        int stride = (c.bits * 13 + 31) / 32 * 4;
        EXPECT_EQ(d.stride, static_cast<size_t>(stride));
        EXPECT_EQ(BlockSize(d.dib.get()), static_cast<size_t>(40 + 4 * c.entries + stride * 5));
        const uint8_t* h = Header(d);
        EXPECT_EQ(ReadHeader(h), (DibHeader{.width = 13,
                                            .height = 5,
                                            .bitCount = static_cast<uint16_t>(c.bits),
                                            .imageSize = static_cast<uint32_t>(stride * 5),
                                            .xPixelsPerMetre = 2952,
                                            .yPixelsPerMetre = 2952,
                                            .colorsUsed = static_cast<uint32_t>(c.entries)}));
        EXPECT_EQ(d.channels, c.channels);
        EXPECT_EQ(d.LockBits(), h + 40 + 4 * c.entries);
        const uint8_t* bits = d.LockBits();
        for (int i = 0; i < stride * 5; ++i) ASSERT_EQ(bits[i], 255);
        const uint8_t* table = h + 40;
        if (c.kind == kKindBilevel || c.kind == kKindHsv) {
            EXPECT_EQ(ReadLe32(table), 0u);
            // For bilevel and HSV, entry 0 is black and entry 1 is white; read little-endian, blue
            // is the low byte.
            EXPECT_EQ(ReadLe32(table + 4), 0x00FFFFFFu);
        }
        if (c.kind == kKindGray) {
            // Entry 77 of the gray ramp is 77, which is 0x4D, in each channel.
            EXPECT_EQ(ReadLe32(table + 4 * 77), 0x004D4D4Du);
        }
        if (c.kind == kKindPalette) {
            // Palette entry 2 is red 10, green 20, blue 30. It is stored as 30, 20, 10, 0, which
            // reads little-endian as 0x000A141E.
            EXPECT_EQ(ReadLe32(table + 8), 0x000A141Eu) << "blue, green, red, 0";
            ASSERT_NE(d.palette, nullptr);
            EXPECT_EQ(*d.palette, pal);
        } else {
            EXPECT_EQ(d.palette, nullptr);
        }
    }
}

TEST(DibRaster, CreateHonoursPrefixAndFailsCleanly) {
    DibRaster d;
    d.prefix = 16;
    ASSERT_EQ(d.Create(kKindGray, 2, 2, nullptr), kImageOk);
    // 16 bytes of prefix plus the 40-byte header.
    EXPECT_EQ(d.tableOffset, 56u);
    EXPECT_EQ(ReadHeader(static_cast<uint8_t*>(LockBlock(d.dib.get())) + 16).size, 40u);

    // An RGB 100 by 100 picture needs 300 bytes a row, 30000 bytes in all, far above the 1000-byte
    // limit. The limit is lifted again before anything else is allocated.
    SetBlockAllocationLimit(1000);
    EXPECT_EQ(d.Create(kKindRgb, 100, 100, nullptr), kImageNoMemory);
    SetBlockAllocationLimit(SIZE_MAX);
    // The earlier gray block is gone too, because Create frees before it allocates.
    EXPECT_EQ(d.dib, nullptr);
    EXPECT_EQ(d.Create(kKindPalette, 2, 2, nullptr), kImageNoMemory) << "palette kind needs a palette";
    EXPECT_EQ(d.Create(kKindRgb, -1, 2, nullptr), kImageNoMemory);
    // Past the pixel cap nothing is allocated, however little each pixel takes.
    EXPECT_EQ(d.Create(kKindGray, 20000, 5001, nullptr), kImageNoMemory);
    EXPECT_EQ(d.dib, nullptr);
    // At 8 bits each row is 20000 bytes, so this allocates 100,000,000 bytes of rows plus the
    // table.
    EXPECT_EQ(d.Create(kKindGray, 20000, 5000, nullptr), kImageOk);
}

TEST(DibRaster, KindFourExchangesRedAndBlue) {
    uint8_t px[3] = {10, 20, 30};
    for (PixelKind kind : {kKindRgb, kKindBgr}) {
        DibRaster d;
        ASSERT_EQ(d.Create(kind, 2, 2, nullptr), kImageOk);
        // This Rect{x0, y0, x1, y1} covers pixel 1 of the top row.
        ASSERT_EQ(d.PutRect(px, 3, Rect{1, 0, 2, 1}, 0, 1, 0), kImageOk);
        // Top row is stored last; pixel 1 starts at byte 3.
        const uint8_t* stored = d.LockBits() + d.stride + 3;
        // RGB pixels are stored blue first, while BGR bytes go in untouched. Both read back in the
        // order they were put.
        std::vector<uint8_t> want = kind == kKindRgb ? std::vector<uint8_t>{30, 20, 10}
                                                     : std::vector<uint8_t>{10, 20, 30};
        EXPECT_EQ(std::vector<uint8_t>(stored, stored + 3), want);
        uint8_t back[3];
        ASSERT_EQ(d.GetRect(back, 3, Rect{1, 0, 2, 1}, 0, 1), kImageOk);
        EXPECT_EQ(std::vector<uint8_t>(back, back + 3), (std::vector<uint8_t>{10, 20, 30}));
    }
}

TEST(DibRaster, RowsAreStoredBottomUp) {
    DibRaster d;
    ASSERT_EQ(d.Create(kKindGray, 1, 3, nullptr), kImageOk);
    uint8_t col[3] = {1, 2, 3};
    // A column one pixel wide with 1 at the top, one byte a pixel; padding puts the rows 4 bytes
    // apart.
    ASSERT_EQ(d.PutRect(col, 1, Rect{0, 0, 1, 3}, 0, 1, 0), kImageOk);
    const uint8_t* bits = d.LockBits();
    // The bottom pixel comes first in memory.
    EXPECT_EQ(bits[0], 3);
    EXPECT_EQ(bits[d.stride], 2);
    EXPECT_EQ(bits[2 * d.stride], 1);
}

TEST(DibRaster, FormatWiderThanStorageIsRefused) {
    DibRaster d;
    ASSERT_EQ(d.Create(kKindGray, 4, 4, nullptr), kImageOk);
    uint8_t buf[64];
    // Gray stores one byte a pixel, so a three-channel request is refused and the reason is kept
    // for TakeLastError.
    EXPECT_EQ(d.GetRows(buf, 16, Rect{0, 0, 4, 4}, kFormatThree, 1), kImageFailed);
    EXPECT_EQ(d.TakeLastError(), kReasonNotOffered);
    EXPECT_EQ(d.PutRows(buf, 16, Rect{0, 0, 5, 4}, 0, 1), kImageFailed) << "unclipped rect outside";
}

// Bilevel rows at every x offset and width read and write exactly their own bits.
TEST(DibRaster, BilevelRectsTouchOnlyTheirBits) {
    // 37 pixels take 5 bytes a buffer row, so the last byte has 3 unused bits. Every x0..x1 pair
    // is tried, 703 rects in all.
    const int W = 37, H = 2;
    std::mt19937 rng(3);
    for (int x0 = 0; x0 < W; ++x0)
        for (int x1 = x0 + 1; x1 <= W; ++x1) {
            DibRaster d;
            ASSERT_EQ(d.Create(kKindBilevel, W, H, nullptr), kImageOk);
            // The expected bit of every pixel, kept beside the image for comparison.
            std::vector<int> model(W * H);
            for (int y = 0; y < H; ++y) {
                uint8_t row[5];
                for (auto& b : row) b = static_cast<uint8_t>(rng());
                ASSERT_EQ(d.PutRect(row, 5, Rect{0, int16_t(y), W, int16_t(y + 1)}, 0, 1, 0), 0);
                // Pixels are packed most significant bit first: pixel x is bit 7 - x % 8 of byte x
                // / 8.
                for (int x = 0; x < W; ++x) model[y * W + x] = (row[x / 8] >> (7 - x % 8)) & 1;
            }
            int n = x1 - x0;
            uint8_t in[5];
            for (auto& b : in) b = static_cast<uint8_t>(rng());
            // The rect's bits are taken from the buffer starting at its bit 0, whatever x0 is.
            ASSERT_EQ(d.PutRect(in, 5, Rect{int16_t(x0), 1, int16_t(x1), 2}, 0, 1, 0), 0);
            for (int i = 0; i < n; ++i) model[W + x0 + i] = (in[i / 8] >> (7 - i % 8)) & 1;

            // 0x5A is a known pattern, so bits that were left alone can be told apart from written
            // ones.
            uint8_t out[5] = {0x5A, 0x5A, 0x5A, 0x5A, 0x5A};
            ASSERT_EQ(d.GetRect(out, 5, Rect{int16_t(x0), 1, int16_t(x1), 2}, 0, 1), 0);
            for (int i = 0; i < n; ++i)
                ASSERT_EQ((out[i / 8] >> (7 - i % 8)) & 1, model[W + x0 + i]) << x0 << "-" << x1;
            for (int i = n; i < 40; ++i)
                ASSERT_EQ((out[i / 8] >> (7 - i % 8)) & 1, (0x5A >> (7 - i % 8)) & 1)
                    << "bits beyond the last pixel keep their values";
            uint8_t all[2][5];
            // Reading everything back shows that the put touched neither row 0 nor any bit of row
            // 1 outside x0..x1.
            ASSERT_EQ(d.GetRect(&all[0][0], 5, Rect{0, 0, W, 2}, 0, 1), 0);
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x)
                    ASSERT_EQ((all[y][x / 8] >> (7 - x % 8)) & 1, model[y * W + x]);
        }
}

TEST(DibRaster, BilevelClipsLeftEdgeByBits) {
    DibRaster d;
    ASSERT_EQ(d.Create(kKindBilevel, 8, 1, nullptr), kImageOk);
    uint8_t zero = 0;
    // Clears all eight pixels first.
    ASSERT_EQ(d.PutRect(&zero, 1, Rect{0, 0, 8, 1}, 0, 1, 0), 0);
    // Pixels -3..4: the buffer's bits 3..7 land on pixels 0..4.
    uint8_t in = 0b00010101;
    ASSERT_EQ(d.PutRect(&in, 1, Rect{-3, 0, 5, 1}, 0, 1, 0), 0);
    uint8_t all = 0;
    ASSERT_EQ(d.GetRect(&all, 1, Rect{0, 0, 8, 1}, 0, 1), 0);
    // Pixels 0, 2 and 4 receive the 1 bits at buffer bits 3, 5 and 7.
    EXPECT_EQ(all, 0b10101000);
    uint8_t out = 0xFF;
    ASSERT_EQ(d.GetRect(&out, 1, Rect{-3, 0, 5, 1}, 0, 1), 0);
    EXPECT_EQ(out, 0b11110101) << "bits left of the image stay as they were";
}

TEST(DibRaster, AttachRecognisesKinds) {
    struct Case { int bits; int colors; bool grayRamp; PixelKind kind; bool palette; };
    // A gray ramp of only 16 entries stays a palette. 0 colours at 8 bits means the full 256-entry
    // table.
    for (Case c : {Case{1, 2, false, kKindBilevel, false}, {8, 256, true, kKindGray, false},
                   {8, 256, false, kKindPalette, true}, {8, 16, true, kKindPalette, true},
                   {8, 0, true, kKindGray, false}, {24, 0, false, kKindRgb, false},
                   {32, 0, false, kKindFourChannel, false}}) {
        MemoryBlock b = MakeDib(9, 4, c.bits, c.colors);
        // Setting green of entry 100 to 7 breaks the 256-entry ramp, so that case must become a
        // palette.
        if (!c.grayRamp && c.bits == 8) static_cast<uint8_t*>(b)[40 + 4 * 100 + 1] = 7;
        if (c.colors == 0 && c.bits == 8) {
            // colours used 0 means a full table
            b = ResizeBlock(b, 40 + 1024 + DibStride(8, 9) * 4);
            for (int i = 0; i < 256; ++i) std::memset(static_cast<uint8_t*>(b) + 40 + 4 * i, i, 3);
        }
        DibRaster d;
        // The block now belongs to d and is released with it.
        ASSERT_EQ(d.AttachDib(b), kImageOk) << c.bits << "/" << c.colors;
        EXPECT_EQ(d.kind, c.kind);
        EXPECT_EQ(d.palette != nullptr, c.palette);
        if (c.palette) {
            EXPECT_EQ(d.palette->count, c.colors);
            // Entry 100 % 16 = 4 of the 16-entry ramp has green 4; entry 100 of the broken
            // 256-entry ramp has 7.
            EXPECT_EQ(d.palette->entries[100 % c.colors].green,
                      c.colors == 256 ? 7 : 100 % c.colors);
        }
        EXPECT_EQ(d.width, 9);
        EXPECT_EQ(d.height, 4);
        EXPECT_EQ(d.resolution, 75) << "2952 pixels per metre";
        // The table size AttachDib assumes is the stated count, or else the full table of a
        // palette depth. So 1 bit with 2 colours gives 48, and 8 bits with 0 colours gives 1064.
        int colors = c.colors ? c.colors : (c.bits <= 8 ? 1 << c.bits : 0);
        EXPECT_EQ(d.bitsOffset, static_cast<size_t>(40 + 4 * colors));
    }
}

TEST(DibRaster, AttachRefusesUnusableBitmaps) {
    struct Case { const char* what; int bits; int width; int height; int colors; int headerSize;
                  uint32_t compression; long shrink; };
    const Case cases[] = {
        {"4 bits", 4, 8, 8, 16, 40, 0, 0},
        {"16 bits", 16, 8, 8, 0, 40, 0, 0},
        {"0 bits", 0, 8, 8, 0, 40, 0, 0},
        {"64 bits", 64, 8, 8, 0, 40, 0, 0},
        {"short pixels", 24, 8, 8, 0, 40, 0, 20},
        {"table past the end", 8, 8, 8, 256, 40, 0, 1100},
        {"header size past the end", 24, 8, 8, 0, 0x7FFFFFFF, 0, 0},
        {"tiny header size", 24, 8, 8, 0, 12, 0, 0},
        {"too many colours", 8, 8, 8, 257, 40, 0, 0},
        {"negative height", 24, 8, -8, 0, 40, 0, 0},
        {"zero width", 24, 0, 8, 0, 40, 0, 0},
        {"huge stride", 32, 0x7FFFFFFF, 0x7FFFFFFF, 0, 40, 0, 0},
        {"compressed", 8, 8, 8, 256, 40, 1, 0},
    };
    for (const Case& c : cases) {
        // The block is made with small, valid dimensions, depth and colours. Its header is then
        // overwritten with the damaged values, so the damage lies in the header alone.
        int w = c.width > 0 && c.width < 100 ? c.width : 1;
        int h = c.height > 0 && c.height < 100 ? c.height : 1;
        int bits = c.bits == 0 || c.bits > 32 ? 8 : c.bits;
        int colors = c.colors > 256 ? 256 : c.colors;
        MemoryBlock b = MakeDib(w, h, bits, colors);
        WriteDibHeader(static_cast<uint8_t*>(b), {.size = static_cast<uint32_t>(c.headerSize),
                                                  .width = c.width,
                                                  .height = c.height,
                                                  .bitCount = static_cast<uint16_t>(c.bits),
                                                  .compression = c.compression,
                                                  .xPixelsPerMetre = 2952,
                                                  .colorsUsed = static_cast<uint32_t>(c.colors)});
        // Cuts `shrink` bytes off the end so that the table or rows run past it.
        if (c.shrink) {
            b = ResizeBlock(b, DibBytes(w, h, bits, colors) - c.shrink);
        }
        DibRaster d;
        // A refused block is not taken: d has no block, and the test still owns and frees it.
        EXPECT_EQ(d.AttachDib(b), kImageFailed) << c.what;
        EXPECT_EQ(d.TakeLastError(), kReasonUnusableBitmap) << c.what;
        EXPECT_EQ(d.dib, nullptr);
        FreeBlock(b);
    }
    DibRaster d;
    EXPECT_EQ(d.AttachDib(nullptr), kImageFailed);
    MemoryBlock tiny = AllocateBlock(10);
    // 10 bytes cannot hold the 40-byte header.
    EXPECT_EQ(d.AttachDib(tiny), kImageFailed);
    FreeBlock(tiny);
    // A block of unknown size, as an application's, cannot be checked and is not taken.
    MemoryBlock good = MakeDib(2, 2, 24, 0);
    void* foreign = std::malloc(DibBytes(2, 2, 24, 0));
    std::memcpy(foreign, good, DibBytes(2, 2, 24, 0));
    FreeBlock(good);
    EXPECT_EQ(d.AttachDib(foreign), kImageFailed);
    std::free(foreign);
}

TEST(DibRaster, ResolutionIsRoundedFromPixelsPerMetre) {
    struct Case { int32_t ppm; int dpi; };
    // 11811 * 254 = 2999994; adding 5000 and dividing by 10000 gives 300. Zero and negative rates
    // fall back to 75.
    for (Case c : {Case{2952, 75}, {3780, 96}, {11811, 300}, {2835, 72}, {0, 75}, {-5, 75}}) {
        MemoryBlock b = MakeDib(2, 2, 24, 0);
        // Rewritten with 24 bits and no colours, matching the block MakeDib made.
        WriteDibHeader(static_cast<uint8_t*>(b),
                       {.width = 2, .height = 2, .xPixelsPerMetre = c.ppm});
        DibRaster d;
        ASSERT_EQ(d.AttachDib(b), kImageOk);
        EXPECT_EQ(d.resolution, c.dpi) << c.ppm;
    }
}

TEST(DibRaster, DetachHandsOverTheBlock) {
    MemoryBlock handle;
    {
        DibRaster d;
        ASSERT_EQ(d.Create(kKindRgb, 3, 3, nullptr), kImageOk);
        // After the detach d has no block, so its destruction leaves the handed-over block alone.
        handle = d.DetachDib();
        EXPECT_EQ(d.dib, nullptr);
        EXPECT_EQ(d.LockBits(), nullptr);
    }
    // Still ours after the image is gone, and an application releases it with free().
    EXPECT_EQ(ReadHeader(static_cast<uint8_t*>(handle)).size, 40u);
    std::free(handle);
}

TEST(DibRaster, CopyAndCloneDuplicateTheBlock) {
    Palette pal(2);
    pal.entries[1] = {1, 2, 3};
    DibRaster d;
    // Clone must carry this prefix of 8 over.
    d.prefix = 8;
    ASSERT_EQ(d.Create(kKindPalette, 5, 2, &pal), kImageOk);
    uint8_t px[5] = {0, 1, 0, 1, 1};
    // Writes the bottom row, y 1, of the 5 by 2 palette image.
    ASSERT_EQ(d.PutRect(px, 5, Rect{0, 1, 5, 2}, 0, 1, 0), kImageOk);
    std::unique_ptr<RasterImage> clone = d.Clone();
    ASSERT_NE(clone, nullptr);
    auto* copy = dynamic_cast<DibRaster*>(clone.get());
    ASSERT_NE(copy, nullptr);
    // Distinct blocks with equal bytes: prefix, header, table and rows are all duplicated.
    EXPECT_NE(copy->dib, d.dib);
    ASSERT_EQ(BlockSize(copy->dib.get()), BlockSize(d.dib.get()));
    EXPECT_EQ(std::memcmp(BlockLock(copy->dib).Address(), BlockLock(d.dib).Address(),
                          BlockSize(d.dib.get())),
              0);
    EXPECT_EQ(copy->prefix, 8u);
    EXPECT_EQ(copy->bitsOffset, d.bitsOffset);
    EXPECT_EQ(copy->stride, d.stride);
    EXPECT_EQ(*copy->palette, pal);
    uint8_t back[5];
    ASSERT_EQ(copy->GetRect(back, 5, Rect{0, 1, 5, 2}, 0, 1), kImageOk);
    EXPECT_EQ(std::memcmp(back, px, 5), 0);
}

TEST(DibRaster, BlendOnColourUsesTheStoredBytesAsMask) {
    // The mask plane of a 24-bit image is read one byte per pixel from its rows.
    DibRaster d;
    ASSERT_EQ(d.Create(kKindBgr, 2, 1, nullptr), kImageOk);  // white: mask bytes 255
    uint8_t fresh[6] = {10, 20, 30, 40, 50, 60};
    // With every stored byte at 255, this blended put replaces the white pixels entirely.
    ASSERT_EQ(d.PutRect(fresh, 6, Rect{0, 0, 2, 1}, 0, 1, 1), kImageOk);
    uint8_t back[6];
    ASSERT_EQ(d.GetRect(back, 6, Rect{0, 0, 2, 1}, 0, 1), kImageOk);
    EXPECT_EQ(std::memcmp(back, fresh, 6), 0);

    uint8_t zero[6] = {};
    // A plain put (last argument 0) zeroes the rows, so the mask bytes are 0 for the next blended
    // put.
    ASSERT_EQ(d.PutRect(zero, 6, Rect{0, 0, 2, 1}, 0, 1, 0), kImageOk);
    ASSERT_EQ(d.PutRect(fresh, 6, Rect{0, 0, 2, 1}, 0, 1, 1), kImageOk);
    ASSERT_EQ(d.GetRect(back, 6, Rect{0, 0, 2, 1}, 0, 1), kImageOk);
    EXPECT_EQ(std::memcmp(back, zero, 6), 0) << "mask 0 keeps what was stored";
}

TEST(DibRaster, CopyFromAnyImage) {
    Palette pal(3);
    pal.entries[1] = {10, 20, 30};
    DibRaster original;
    ASSERT_EQ(original.Create(kKindPalette, 5, 3, &pal), kImageOk);
    // Set after Create, which states 75, so CopyFrom must carry 300 across.
    original.resolution = 300;
    uint8_t px[15];
    // Pixel values cycle 0, 1, 2 through the three palette entries.
    for (int i = 0; i < 15; ++i) px[i] = static_cast<uint8_t>(i % 3);
    ASSERT_EQ(original.PutRect(px, 5, Rect{0, 0, 5, 3}, 0, 1, 0), kImageOk);

    DibRaster copy;
    ASSERT_EQ(copy.CopyFrom(original), kImageOk);
    EXPECT_EQ(copy.kind, kKindPalette);
    EXPECT_EQ(copy.resolution, 300);
    ASSERT_NE(copy.palette, nullptr);
    EXPECT_EQ(*copy.palette, pal);
    uint8_t back[15];
    ASSERT_EQ(copy.GetRect(back, 5, Rect{0, 0, 5, 3}, 0, 1), kImageOk);
    EXPECT_EQ(std::memcmp(back, px, 15), 0);

    // Copying itself keeps the pixels.
    ASSERT_EQ(copy.CopyFrom(copy), kImageOk);
    ASSERT_EQ(copy.GetRect(back, 5, Rect{0, 0, 5, 3}, 0, 1), kImageOk);
    EXPECT_EQ(std::memcmp(back, px, 15), 0);

    // An image of another class: a view onto part of a colour image.
    DibRaster rgb;
    ASSERT_EQ(rgb.Create(kKindRgb, 4, 4, nullptr), kImageOk);
    uint8_t red[3] = {200, 1, 2};
    ASSERT_EQ(rgb.PutRect(red, 3, Rect{2, 1, 3, 2}, 0, 1, 0), kImageOk);
    // A plain RasterImage with rgb's attributes and rgb as its source. CopyFrom reads the pixels
    // through that source.
    RasterImage view;
    view.CopyAttributes(rgb);
    view.source = &rgb;
    DibRaster fromView;
    ASSERT_EQ(fromView.CopyFrom(view), kImageOk);
    uint8_t got[3];
    ASSERT_EQ(fromView.GetRect(got, 3, Rect{2, 1, 3, 2}, 0, 1), kImageOk);
    // The red pixel at (2, 1) arrives unchanged.
    EXPECT_EQ(std::memcmp(got, red, 3), 0);
}

TEST(DibRaster, FailedCopyFromFreesTheBlock) {
    RasterImage unreadable;  // claims pixels but has nothing to read them from
    unreadable.kind = kKindGray;
    unreadable.channels = kFormatOne;
    unreadable.width = unreadable.height = 4;
    DibRaster d;
    // Create succeeds for a 4 by 4 gray image and then the copy fails, so the new block is freed.
    EXPECT_EQ(d.CopyFrom(unreadable), kImageFailed);
    EXPECT_EQ(d.dib, nullptr);
    unreadable.kind = kKindPalette;
    // Here Create itself fails, before any block exists.
    EXPECT_EQ(d.CopyFrom(unreadable), kImageNoMemory) << "a palette kind without a palette";
    EXPECT_EQ(d.dib, nullptr);
}
