/*
 * Checks CreateConverter and Convert against worked pixel values: which kind pairs get a
 * converter, single formulas, chains through an intermediate kind, packing to bits, strides and
 * steps, refusal of narrow steps, reduction to a palette, and failure when scratch memory is
 * capped. As the tests call it, Convert takes source, destination, row count, pixels per row,
 * first row, source and destination strides, then source and destination steps in bytes, and
 * returns false when it refuses. Destinations start filled with 0xA5, so bytes a conversion skips
 * stay recognisable.
 */
#include "raster/pixel_converter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Converts one row of `width` pixels with tight steps; the destination starts as `fill`.
Bytes ConvertRow(PixelConverter& c, Bytes src, int width, int srcStep, int dstStep,
                 size_t dstBytes, uint8_t fill = 0xA5, int firstRow = 0) {
    // Prefilled so the caller can tell written bytes from skipped ones; with a single row, each
    // stride is simply the whole buffer size.
    Bytes dst(dstBytes, fill);
    EXPECT_TRUE(c.Convert(src.data(), dst.data(), 1, width, firstRow, int(src.size()),
                          int(dst.size()), srcStep, dstStep));
    return dst;
}

Palette ThreeColours() {
    // Index 0 is red, 1 green and 2 blue; later expectations rely on this order, e.g. grey of
    // index 0 is 76 and hue of index 2 is 168.
    Palette p(3);
    p.entries = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    return p;
}

Palette BlackWhite() {
    Palette p(2);
    p.entries = {{0, 0, 0}, {255, 255, 255}};
    return p;
}

}  // namespace

// Every pair of kinds: 'N' no converter, '-' a converter that leaves the destination
// untouched, 'C' a conversion.
TEST(PixelConverter, TableOfPairs) {
    // The row index is the source kind and the column index the target kind; the same three-entry
    // palette is passed on both sides, so kinds that need a palette always get one here.
    const char* table[12] = {
        "C-CCCC---N-N",  // from 0
        "-C-------N-N",  // 1
        "C-CCCC---N-N",  // 2
        "C-CCCC-C-N-N",  // 3
        "C-CCCC-C-C-N",  // 4
        "----CC---N-N",  // 5
        "------C--N-N",  // 6
        "---CC--C-C-N",  // 7
        "--------CN-N",  // 8
        "NNNNCNNCNCNN",  // 9
        "---------NCN",  // 10
        "NNNNNNNNNNNN",  // 11
    };
    Palette pal = ThreeColours();
    // Sixteen arbitrary bytes, enough for four pixels of four-byte steps in every kind; a 'C' only
    // has to change some byte, not produce a particular value.
    const Bytes src = {0xB2, 1, 2, 200, 0x40, 255, 0, 60, 0x21, 33, 180, 7, 0x0F, 90, 9, 250};
    for (int from = 0; from < 12; ++from)
        for (int to = 0; to < 12; ++to) {
            auto c = CreateConverter(from, &pal, to, &pal, kReduceNearest);
            char want = table[from][to];
            ASSERT_EQ(c != nullptr, want != 'N') << from << "->" << to;
            if (!c) continue;
            Bytes dst(16, 0xA5);
            // One row of four pixels, with 4-byte steps and 16-byte strides on both sides.
            ASSERT_TRUE(c->Convert(src.data(), dst.data(), 1, 4, 0, 16, 16, 4, 4));
            if (want == '-')
                EXPECT_EQ(dst, Bytes(16, 0xA5)) << from << "->" << to;
            else
                EXPECT_NE(dst, Bytes(16, 0xA5)) << from << "->" << to;
        }
    // A kind outside the table yields no converter, as does a palette kind whose own side is given
    // a null palette.
    EXPECT_EQ(CreateConverter(-1, nullptr, 4, nullptr, 0), nullptr);
    EXPECT_EQ(CreateConverter(3, nullptr, 4, nullptr, 0), nullptr) << "palette source, no palette";
    EXPECT_EQ(CreateConverter(4, nullptr, 3, nullptr, 0), nullptr) << "palette target, no palette";
}

TEST(PixelConverter, SingleStepFormulas) {
    auto grey = CreateConverter(kKindRgb, nullptr, kKindGray, nullptr, 0);
    // Grey weights are 77, 150 and 29 over 256: red gives 255*77>>8 = 76, green 149, blue 28.
    EXPECT_EQ(ConvertRow(*grey, {255, 255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255}, 4, 3, 1, 4),
              (Bytes{255, 76, 149, 28}));
    auto rgb = CreateConverter(kKindGray, nullptr, kKindBgr, nullptr, 0);
    EXPECT_EQ(ConvertRow(*rgb, {7, 200}, 2, 1, 3, 6), (Bytes{7, 7, 7, 200, 200, 200}));
    auto bits = CreateConverter(kKindBilevel, nullptr, kKindGray, nullptr, 0);
    // Bits are read most significant first and a set bit is white: 0b10110000 gives 255, 0, 255,
    // 255 and four zeros, and the ninth pixel comes from the top bit of 0x80.
    EXPECT_EQ(ConvertRow(*bits, {0b10110000, 0x80}, 9, 1, 1, 9),
              (Bytes{255, 0, 255, 255, 0, 0, 0, 0, 255}));
    auto ycc = CreateConverter(kKindRgb, nullptr, kKindYcc, nullptr, 0);
    EXPECT_EQ(ConvertRow(*ycc, {0, 0, 0, 255, 255, 255}, 2, 3, 3, 6),
              (Bytes{0, 128, 128, 255, 128, 128}));
    auto hsv = CreateConverter(kKindRgb, nullptr, kKindHsv, nullptr, 0);
    // Pure green starts the second sextant of 42 hue steps, so its hue is 84.
    EXPECT_EQ(ConvertRow(*hsv, {0, 255, 0}, 1, 3, 3, 3), (Bytes{84, 255, 255}));
    Palette pal = ThreeColours();
    auto index = CreateConverter(kKindPalette, &pal, kKindRgb, nullptr, 0);
    EXPECT_EQ(ConvertRow(*index, {2, 0, 3, 255}, 4, 1, 3, 12),
              (Bytes{0, 0, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0}))
        << "indices beyond the palette read black";
}

TEST(PixelConverter, ComposedConversions) {
    Palette pal = ThreeColours();
    auto toBgr = CreateConverter(kKindPalette, &pal, kKindBgr, nullptr, 0);
    // Palette to BGR goes through RGB, so red (255, 0, 0) comes out with its bytes reversed.
    EXPECT_EQ(ConvertRow(*toBgr, {0, 1}, 2, 1, 3, 6), (Bytes{0, 0, 255, 0, 255, 0}));
    auto toHsv = CreateConverter(kKindPalette, &pal, kKindHsv, nullptr, 0);
    EXPECT_EQ(ConvertRow(*toHsv, {2}, 1, 1, 3, 3), (Bytes{168, 255, 255}));
    auto toGrey = CreateConverter(kKindPalette, &pal, kKindGray, nullptr, 0);
    EXPECT_EQ(ConvertRow(*toGrey, {0, 1, 2}, 3, 1, 1, 3), (Bytes{76, 149, 28}));
    auto bitsToRgb = CreateConverter(kKindBilevel, nullptr, kKindRgb, nullptr, 0);
    EXPECT_EQ(ConvertRow(*bitsToRgb, {0x40}, 2, 1, 3, 6), (Bytes{0, 0, 0, 255, 255, 255}));
    auto yccToHsv = CreateConverter(kKindYcc, nullptr, kKindHsv, nullptr, 0);
    // Cb and Cr of 128 add nothing, so Y 90 becomes grey (90, 90, 90), whose saturation and hue
    // are 0.
    EXPECT_EQ(ConvertRow(*yccToHsv, {90, 128, 128}, 1, 3, 3, 3), (Bytes{0, 0, 90}));
    auto hsvToYcc = CreateConverter(kKindHsv, nullptr, kKindYcc, nullptr, 0);
    // Saturation 0 ignores the hue and gives white (255, 255, 255), which is Y 255 with neutral
    // chroma.
    EXPECT_EQ(ConvertRow(*hsvToYcc, {0, 0, 255}, 1, 3, 3, 3), (Bytes{255, 128, 128}));

    // Reducing from HSV goes through RGB without touching the caller's rows.
    Bytes hsv = {84, 255, 255, 168, 255, 255};
    const Bytes before = hsv;
    auto hsvToIndex = CreateConverter(kKindHsv, nullptr, kKindPalette, &pal, kReduceNearest);
    Bytes out(2, 0xA5);
    // Two 3-byte HSV pixels into 1-byte indices: hue 84 at full saturation turns back into pure
    // green, index 1, and hue 168 into blue, index 2.
    ASSERT_TRUE(hsvToIndex->Convert(hsv.data(), out.data(), 1, 2, 0, 6, 2, 3, 1));
    EXPECT_EQ(out, (Bytes{1, 2}));
    EXPECT_EQ(hsv, before);
}

TEST(PixelConverter, PacksGreyIntoBits) {
    // Packing alone: above 128 is white, a partial last byte ends in 0 bits.
    auto pack = CreateConverter(kKindGray, nullptr, kKindBilevel, nullptr, kReduceDiffusion + 1);
    Bytes greys = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    // Ten white pixels fill the first byte and the top two bits of the second: 0xC0.
    EXPECT_EQ(ConvertRow(*pack, greys, 10, 1, 1, 2), (Bytes{0xFF, 0xC0}));
    // The plain screen turns 128 white first, so it packs to 1; 127 stays black.
    auto plain = CreateConverter(kKindGray, nullptr, kKindBilevel, nullptr, kReduceNearest);
    // Bits 1, 0, 1, 0 in the top half of the byte give 0xA0.
    EXPECT_EQ(ConvertRow(*plain, {128, 127, 129, 0}, 4, 1, 1, 1), (Bytes{0xA0}));
    // From RGB through grey: (255, 0, 0) is grey 76, below the threshold.
    auto rgb = CreateConverter(kKindRgb, nullptr, kKindBilevel, nullptr, kReduceNearest);
    // Green is grey 149, so it packs to 1 in the second bit: 0x40.
    EXPECT_EQ(ConvertRow(*rgb, {255, 0, 0, 0, 255, 0}, 2, 3, 1, 1), (Bytes{0x40}));
}

TEST(PixelConverter, InPlaceSwapAndWideSteps) {
    auto swap = CreateConverter(kKindRgb, nullptr, kKindBgr, nullptr, 0);
    Bytes row = {1, 2, 3, 9, 4, 5, 6, 9};
    // The same buffer serves as source and destination, with 4-byte steps over 3-byte pixels.
    ASSERT_TRUE(swap->Convert(row.data(), row.data(), 1, 2, 0, 8, 8, 4, 4));
    EXPECT_EQ(row, (Bytes{3, 2, 1, 9, 6, 5, 4, 9})) << "the fourth byte of each step is left";

    // Two rows with strides beyond the pixels: bytes between rows stay.
    auto grey = CreateConverter(kKindRgb, nullptr, kKindGray, nullptr, 0);
    Bytes src = {255, 255, 255, 0, 0, 0, 0, 0, 255, 0, 0, 0};
    Bytes dst(6, 0xA5);
    // Two rows of one pixel: source rows are 6 bytes apart and destination rows 3, so the second
    // row reads blue at byte 6 and writes grey 28 at byte 3.
    ASSERT_TRUE(grey->Convert(src.data(), dst.data(), 2, 1, 0, 6, 3, 3, 1));
    EXPECT_EQ(dst, (Bytes{255, 0xA5, 0xA5, 28, 0xA5, 0xA5}));
}

TEST(PixelConverter, RefusesStepsNarrowerThanThePixel) {
    auto grey = CreateConverter(kKindRgb, nullptr, kKindGray, nullptr, 0);
    Bytes src(12, 1), dst(12, 0xA5);
    // A 1-byte source step cannot hold a 3-byte RGB pixel, so Convert returns false before writing
    // anything.
    EXPECT_FALSE(grey->Convert(src.data(), dst.data(), 1, 4, 0, 12, 12, 1, 1));
    auto rgb = CreateConverter(kKindGray, nullptr, kKindRgb, nullptr, 0);
    // A 2-byte destination step is likewise too narrow for RGB output.
    EXPECT_FALSE(rgb->Convert(src.data(), dst.data(), 1, 4, 0, 12, 12, 1, 2));
    EXPECT_EQ(dst, Bytes(12, 0xA5));
}

TEST(PixelConverter, ReducesToTheRealPaletteEachBlock) {
    Palette pal = ThreeColours();
    auto nearest = CreateConverter(kKindRgb, nullptr, kKindPalette, &pal, kReduceNearest);
    // Each pixel takes the entry nearest to it: mostly red gives 0, mostly blue 2, mostly green 1.
    EXPECT_EQ(ConvertRow(*nearest, {250, 10, 10, 10, 10, 250, 20, 240, 30}, 3, 3, 1, 3),
              (Bytes{0, 2, 1}));
    // Palette to palette remaps through RGB.
    Palette swapped(3);
    swapped.entries = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}};
    auto remap = CreateConverter(kKindPalette, &pal, kKindPalette, &swapped, kReduceNearest);
    // Each source colour is looked up in the reversed palette, so index 0 (red) maps to 2 and
    // index 2 (blue) maps to 0.
    EXPECT_EQ(ConvertRow(*remap, {0, 1, 2}, 3, 1, 1, 3), (Bytes{2, 1, 0}));

    Palette bw = BlackWhite();
    auto bits = CreateConverter(kKindBilevel, nullptr, kKindPalette, &bw, kReduceDiffusion);
    // Bits 0, 1, 1, 0 map to black index 0 and white index 1 of the two-entry palette.
    EXPECT_EQ(ConvertRow(*bits, {0b01100000}, 4, 1, 1, 4), (Bytes{0, 1, 1, 0}));
}

TEST(PixelConverter, CubeModeIndexesTheCube) {
    Palette cube(216);
    for (int i = 0; i < 216; ++i)
        cube.entries[i] = {uint8_t(i / 36 * 51), uint8_t(i / 6 % 6 * 51), uint8_t(i % 6 * 51)};
    auto c = CreateConverter(kKindRgb, nullptr, kKindPalette, &cube, 1);
    // With mode 1 the index comes from the cube arithmetic: white gives 5*36+5*6+5 = 215, red 180,
    // blue 5 and black 0.
    EXPECT_EQ(ConvertRow(*c, {0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0, 255}, 4, 3, 1, 4),
              (Bytes{0, 215, 180, 5}));
}

TEST(PixelConverter, ScratchThatCannotGrowLeavesTheDestination) {
    Palette pal = ThreeColours();
    auto c = CreateConverter(kKindGray, nullptr, kKindPalette, &pal, kReduceDiffusion);
    Bytes src(64 * 4, 200), dst(64 * 4, 0xA5);
    // Caps scratch allocation at 100 bytes for a four-row, 64-pixel conversion; the limit is
    // restored before any expectation, so it cannot stay set for later tests.
    SetBlockAllocationLimit(100);
    bool converted = c->Convert(src.data(), dst.data(), 4, 64, 0, 64, 64, 1, 1);
    SetBlockAllocationLimit(SIZE_MAX);
    EXPECT_FALSE(converted);
    // A refused conversion writes none of the destination.
    EXPECT_EQ(dst, Bytes(64 * 4, 0xA5));
    // With the cap lifted, the same converter succeeds, so the failed call left it usable.
    EXPECT_TRUE(c->Convert(src.data(), dst.data(), 4, 64, 0, 64, 64, 1, 1));
    EXPECT_NE(dst, Bytes(64 * 4, 0xA5));
}
