/*
 * Tests the thumbnail conversions against ThumbnailToneTable. YCbCr planes from Ycc or
 * MakeYccThumbnail pass through ThumbnailYccToRgb by way of ToRgb. RGB is turned into a packed
 * bitmap and into a BMP file whose headers are read back, and the file is also opened with Pillow.
 * Short memory is forced with SetBlockAllocationLimit, restored to SIZE_MAX before each assertion.
 * Failing files come from TestFile's refuseOpen and shortWrites.
 */
#include "codec/thumbnail.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <vector>

#include "codec/test_support.h"
#include "codec/tone_tables.h"
#include "common/byte_order.h"
#include "raster/dib_header.h"
#include "docfile/test_peers.h"
#include "codec/test_scene.h"
#include "codec/thumbnail_maker.h"

namespace {

constexpr int kLumaBytes = 52 * 36;
constexpr int kChromaBytes = 26 * 18;

// Every luma byte is y, and each chroma plane is filled with the byte pattern of its signed value.
std::vector<uint8_t> Ycc(uint8_t y, int8_t cb, int8_t cr) {
    std::vector<uint8_t> ycc(kThumbnailYccBytes, y);
    std::fill_n(ycc.begin() + kLumaBytes, kChromaBytes, static_cast<uint8_t>(cb));
    std::fill_n(ycc.begin() + kLumaBytes + kChromaBytes, kChromaBytes, static_cast<uint8_t>(cr));
    return ycc;
}

std::vector<uint8_t> ToRgb(const std::vector<uint8_t>& ycc) {
    UniqueBlock in = MakeBlock(ycc);
    UniqueBlock out(ThumbnailYccToRgb(in.get()));
    // An empty vector stands for a nullptr result, so failures can be checked with empty().
    return out ? BlockBytes(out.get()) : std::vector<uint8_t>{};
}

uint8_t Tone(int v) {
    return ThumbnailToneTable[std::clamp(v, 0, 255)];
}

}  // namespace

TEST(ThumbnailYccToRgb, FlatGreyIsToneOf128) {
    std::vector<uint8_t> rgb = ToRgb(Ycc(128, 0, 0));
    ASSERT_EQ(rgb.size(), kThumbnailRgbBytes);
    // Pinning the table entry makes a changed tone curve fail here first, apart from the
    // conversion itself.
    EXPECT_EQ(ThumbnailToneTable[128], 181);
    EXPECT_TRUE(std::all_of(rgb.begin(), rgb.end(), [](uint8_t v) { return v == 181; }));
}

TEST(ThumbnailYccToRgb, ResultsFrom220UpAreWhite) {
    for (int y : {220, 230, 255}) {
        std::vector<uint8_t> rgb = ToRgb(Ycc(static_cast<uint8_t>(y), 0, 0));
        EXPECT_TRUE(std::all_of(rgb.begin(), rgb.end(), [](uint8_t v) { return v == 255; })) << y;
    }
    std::vector<uint8_t> rgb = ToRgb(Ycc(219, 0, 0));
    // 219 sits just below the white plateau; rgb[0] is the first pixel's red.
    EXPECT_EQ(rgb[0], 254);
}

TEST(ThumbnailYccToRgb, EachChromaSampleServesItsTwoByTwoPixels) {
    // (Cb, Cr) per chroma sample and the red, green, blue offsets they give a luminance of 100
    // before the tone curve (green rounds toward minus infinity).
    struct Case {
        int cb, cr, red, green, blue;
    };
    // Five cases cycle over the 468 chroma samples. Each chroma row is 26 wide and 26 mod 5 is 1,
    // so the pattern shifts by one case per chroma row.
    const Case cases[] = {{0, 0, 100, 100, 100},
                          {5, 1, 101, 98, 105},
                          {50, 27, 127, 77, 150},
                          {-128, 127, 227, 60, -28},
                          {-3, -3, 97, 102, 97}};
    std::vector<uint8_t> ycc(kThumbnailYccBytes);
    for (int row = 0; row < 36; ++row)
        for (int column = 0; column < 52; ++column)
            ycc[row * 52 + column] = static_cast<uint8_t>(100 + (row % 2) * 2 + column % 2);
    for (int k = 0; k < kChromaBytes; ++k) {
        ycc[kLumaBytes + k] = static_cast<uint8_t>(cases[k % 5].cb);
        ycc[kLumaBytes + kChromaBytes + k] = static_cast<uint8_t>(cases[k % 5].cr);
    }
    std::vector<uint8_t> rgb = ToRgb(ycc);
    ASSERT_EQ(rgb.size(), kThumbnailRgbBytes);
    for (int row = 0; row < 36; ++row) {
        for (int column = 0; column < 52; ++column) {
            // The same index the chroma was filled with. For example, row 3, column 7 is chroma
            // (3, 1), so k is 29, which is case 4, and extra is 3.
            const Case& c = cases[(row / 2 * 26 + column / 2) % 5];
            int extra = (row % 2) * 2 + column % 2;  // this pixel's luminance above 100
            const uint8_t* p = &rgb[row * 156 + column * 3];
            ASSERT_EQ(p[0], Tone(c.red + extra)) << row << "," << column;
            ASSERT_EQ(p[2], Tone(c.blue + extra)) << row << "," << column;
            // Green's offset is rounded down, so it is checked only at luminance 100; the test
            // expects red and blue to move one for one with luminance.
            if (extra == 0) {
                ASSERT_EQ(p[1], Tone(c.green)) << row << "," << column;
            }
        }
    }
}

TEST(ThumbnailYccToRgb, MadeFromAPictureItLooksLikeTheToneMappedPicture) {
    // Source and result are both top-down RGB, so byte i of one matches byte i of the other.
    std::vector<uint8_t> scene = MakeScene(52, 36, 3);
    std::vector<uint8_t> rgb = ToRgb(MakeYccThumbnail(scene.data()));
    ASSERT_EQ(rgb.size(), kThumbnailRgbBytes);
    double squares = 0;
    for (size_t i = 0; i < rgb.size(); ++i) {
        int d = rgb[i] - ThumbnailToneTable[scene[i]];
        squares += d * d;
    }
    // 25 dB PSNR allows a mean squared error of up to about 205, an RMS error of about 14 per
    // channel.
    EXPECT_GE(10 * std::log10(255.0 * 255.0 / (squares / rgb.size())), 25.0);
}

TEST(ThumbnailYccToRgb, ShortInputOrShortMemoryGivesNothing) {
    std::vector<uint8_t> ycc = Ycc(128, 0, 0);
    // One byte short of 2808.
    ycc.pop_back();
    EXPECT_TRUE(ToRgb(ycc).empty());
    EXPECT_EQ(ThumbnailYccToRgb(nullptr), nullptr);
    UniqueBlock in = MakeBlock(Ycc(128, 0, 0));
    // The input block already exists, so only the output allocation (one byte too big for the
    // limit) fails.
    SetBlockAllocationLimit(kThumbnailRgbBytes - 1);
    UniqueBlock out = ThumbnailYccToRgb(in.get());
    SetBlockAllocationLimit(SIZE_MAX);
    EXPECT_EQ(out, nullptr);
}

TEST(ToneMapReadyThumbnail, MapsEveryByteInPlace) {
    std::vector<uint8_t> samples(kThumbnailRgbBytes);
    // 7 is odd, so i * 7 wrapped to a byte covers all 256 values and every table entry is checked.
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>(i * 7);
    std::vector<uint8_t> original = samples;
    ToneMapReadyThumbnail(samples.data(), samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
        ASSERT_EQ(samples[i], ThumbnailToneTable[original[i]]);
}

TEST(ThumbnailRgbToDib, StoresRowsBottomUpInBlueGreenRed) {
    std::vector<uint8_t> rgb(kThumbnailRgbBytes);
    for (int row = 0; row < 36; ++row)
        for (int column = 0; column < 52; ++column) {
            uint8_t* p = &rgb[row * 156 + column * 3];
            // Row 0 is pure red so its stored position stands out. The other rows carry their row
            // and column in red, green and blue, which exposes both row order and channel order.
            p[0] = static_cast<uint8_t>(row == 0 ? 255 : row);
            p[1] = static_cast<uint8_t>(row == 0 ? 0 : column);
            p[2] = static_cast<uint8_t>(row == 0 ? 0 : 100 + column);
        }
    UniqueBlock in = MakeBlock(rgb);
    UniqueBlock dib(ThumbnailRgbToDib(in.get()));
    ASSERT_TRUE(dib);
    EXPECT_EQ(BlockBytes(in.get()), rgb);
    std::vector<uint8_t> d = BlockBytes(dib.get());
    // 40 header bytes plus 5616 pixel bytes, with no file header.
    ASSERT_EQ(d.size(), 5656u);
    std::optional<DibHeader> header = ReadDibHeader(d);
    ASSERT_TRUE(header);
    // 40 bytes, one plane, uncompressed, no image size, resolution or table.
    EXPECT_EQ(*header, (DibHeader{.width = 52, .height = 36, .bitCount = 24}));
    // The first row, red, is the last stored.
    for (int column = 0; column < 52; ++column) {
        // Source row 0 is the 36th stored row, and each pixel is stored blue, green, red.
        const uint8_t* p = &d[40 + 35 * 156 + column * 3];
        EXPECT_EQ(p[0], 0);
        EXPECT_EQ(p[1], 0);
        EXPECT_EQ(p[2], 255);
    }
    for (int stored = 0; stored < 35; ++stored)
        for (int column = 0; column < 52; ++column) {
            const uint8_t* p = &d[40 + stored * 156 + column * 3];
            ASSERT_EQ(p[0], 100 + column);
            ASSERT_EQ(p[1], column);
            // Stored row s holds source row 35 - s, whose red value is its row number.
            ASSERT_EQ(p[2], 35 - stored);
        }
}

TEST(ThumbnailRgbToDib, ShortInputOrShortMemoryGivesNothing) {
    UniqueBlock shortBlock = MakeBlock(std::vector<uint8_t>(kThumbnailRgbBytes - 1));
    EXPECT_EQ(ThumbnailRgbToDib(shortBlock.get()), nullptr);
    EXPECT_EQ(ThumbnailRgbToDib(nullptr), nullptr);
    UniqueBlock in = MakeBlock(std::vector<uint8_t>(kThumbnailRgbBytes));
    // One byte less than the 5656-byte bitmap.
    SetBlockAllocationLimit(5655);
    UniqueBlock out = ThumbnailRgbToDib(in.get());
    SetBlockAllocationLimit(SIZE_MAX);
    EXPECT_EQ(out, nullptr);
}

TEST(WriteThumbnailBmp, WritesABmpFileThatPillowReads) {
    std::vector<uint8_t> rgb = MakeScene(52, 36, 8);
    TestFile file;
    ASSERT_EQ(WriteThumbnailBmp(&file, rgb.data(), rgb.size()), kThumbnailWritten);
    EXPECT_EQ(file.closes, 1);
    std::vector<uint8_t> bytes = file.Bytes();
    ASSERT_EQ(bytes.size(), 5670u);
    // The file header, then the information header.
    std::optional<BmpFileHeader> fileHeader = ReadBmpFileHeader(bytes);
    ASSERT_TRUE(fileHeader);
    EXPECT_EQ(fileHeader->fileSize, 5670u);
    // Bytes 6..9 are the reserved field, which the parsed header struct does not cover.
    EXPECT_EQ(ReadLe32(&bytes[6]), 0u) << "reserved";
    EXPECT_EQ(fileHeader->pixelOffset, 54u);
    std::optional<DibHeader> header = ReadDibHeader(std::span(bytes).subspan(kBmpFileHeaderSize));
    ASSERT_TRUE(header);
    EXPECT_EQ(*header, (DibHeader{.width = 52,
                                  .height = 36,
                                  .bitCount = 24,
                                  .imageSize = 5616,
                                  .xPixelsPerMetre = 2854,
                                  .yPixelsPerMetre = 2854}));

    TempDir dir;
    WriteBytes(dir.Path("thumb.bmp"), bytes);
    RgbPicture read;
    ASSERT_TRUE(PillowRead(dir.Path("thumb.bmp"), &read));
    EXPECT_EQ(read.width, 52);
    EXPECT_EQ(read.height, 36);
    // An exact match shows the bottom-up BGR storage is undone without loss and that no tone
    // mapping is applied on this path.
    EXPECT_TRUE(read.rgb == rgb);
}

TEST(WriteThumbnailBmp, FailuresAndTheirCodes) {
    std::vector<uint8_t> rgb(kThumbnailRgbBytes, 9);
    TestFile refusing;
    refusing.refuseOpen = true;
    EXPECT_EQ(WriteThumbnailBmp(&refusing, rgb.data(), rgb.size()), kThumbnailNotOpened);

    TestFile shortWrites;
    shortWrites.shortWrites = true;
    // Each write of more than one byte loses a byte, so the single 5670-byte write comes up short;
    // the file is still closed once.
    EXPECT_EQ(WriteThumbnailBmp(&shortWrites, rgb.data(), rgb.size()), kThumbnailShort);
    EXPECT_EQ(shortWrites.closes, 1);

    // A block too short for a thumbnail is refused before the file is touched.
    TestFile untouched;
    EXPECT_EQ(WriteThumbnailBmp(&untouched, rgb.data(), rgb.size() - 1), kThumbnailShort);
    EXPECT_EQ(untouched.opens, 0);
}
