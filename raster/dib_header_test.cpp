/*
 * Checks the little-endian bitmap header readers and writers against bytes laid out by hand, then
 * tests each refusal rule by damaging one field of an otherwise valid header. Headers are built as
 * DibHeader values and written with WriteDibHeader through Bytes. Packed then pads them to the
 * size that their table and rows need, so ReadPackedDib and BmpFileOfPackedDib see exactly the
 * layout the header describes.
 */
#include "raster/dib_header.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// A 3 x 2 picture of 8 bits with 5 colours, 300 by 150 dots per inch, byte by byte as the
// format lays it out.
const std::vector<uint8_t> kHeaderBytes = {
    40, 0, 0, 0,          // size
    3, 0, 0, 0,           // width
    2, 0, 0, 0,           // height
    1, 0,                 // planes
    8, 0,                 // bit count
    0, 0, 0, 0,           // compression
    8, 0, 0, 0,           // image size
    0x23, 0x2E, 0, 0,     // 11811 pixels per metre across
    0x91, 0x17, 0, 0,     // 6033 down
    5, 0, 0, 0,           // colours used
    3, 0, 0, 0,           // colours important
};

// The same header as kHeaderBytes, with size, planes and compression taken from the DibHeader
// defaults (40, 1, 0). Each row is 3 bytes padded to 4, so two rows give the stated image size of
// 8.
const DibHeader kHeader{.width = 3,
                        .height = 2,
                        .bitCount = 8,
                        .imageSize = 8,
                        .xPixelsPerMetre = 11811,
                        .yPixelsPerMetre = 6033,
                        .colorsUsed = 5,
                        .colorsImportant = 3};

std::vector<uint8_t> Bytes(const DibHeader& header) {
    std::vector<uint8_t> bytes(kDibHeaderSize);
    WriteDibHeader(bytes.data(), header);
    return bytes;
}

// A packed bitmap of `header` with its table and rows, `extra` bytes beyond them.
std::vector<uint8_t> Packed(const DibHeader& header, size_t tableEntries, size_t extra = 0) {
    std::vector<uint8_t> bytes = Bytes(header);
    // The bytes past the header are zero. The table starts at header.size rather than at 40, so a
    // larger header size grows the block; kHeader with 5 entries gives 40 + 20 + 8.
    bytes.resize(header.size + 4 * tableEntries + header.PixelBytes() + extra);
    return bytes;
}

}  // namespace

TEST(DibHeader, WritesAndReadsEveryFieldWhereTheFormatPutsIt) {
    EXPECT_EQ(Bytes(kHeader), kHeaderBytes);
    std::optional<DibHeader> read = ReadDibHeader(kHeaderBytes);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, kHeader);
    // 3 pixels at 8 bits are 24 bits, rounded up to one 32-bit word: (24 + 31) / 32 * 4 = 4.
    EXPECT_EQ(read->Stride(), 4u);
    EXPECT_EQ(read->PixelBytes(), 8u);
    EXPECT_EQ(read->DepthColours(), 256u);
}

TEST(DibHeader, RefusesWhatNoReaderCanTake) {
    // Each case damages one field of kHeader and keeps only `keep` bytes of what is written, so
    // every refusal is tested with all other fields valid.
    struct Case { const char* what; std::function<void(DibHeader&)> damage; size_t keep; };
    const Case cases[] = {
        {"39 bytes", [](DibHeader&) {}, 39},
        {"size 12, an older layout", [](DibHeader& h) { h.size = 12; }, 40},
        {"size beyond 64 KiB", [](DibHeader& h) { h.size = 0x10001; }, 40},
        {"two planes", [](DibHeader& h) { h.planes = 2; }, 40},
        {"RLE8", [](DibHeader& h) { h.compression = 1; }, 40},
        {"bit fields", [](DibHeader& h) { h.compression = 3; }, 40},
        {"0 bits", [](DibHeader& h) { h.bitCount = 0; }, 40},
        {"2 bits", [](DibHeader& h) { h.bitCount = 2; }, 40},
        {"16 bits", [](DibHeader& h) { h.bitCount = 16; }, 40},
        {"64 bits", [](DibHeader& h) { h.bitCount = 64; }, 40},
        {"zero width", [](DibHeader& h) { h.width = 0; }, 40},
        {"negative width", [](DibHeader& h) { h.width = -3; }, 40},
        {"width 32768", [](DibHeader& h) { h.width = 32768; }, 40},
        {"zero height", [](DibHeader& h) { h.height = 0; }, 40},
        {"top-down rows", [](DibHeader& h) { h.height = -2; }, 40},
        {"height 32768", [](DibHeader& h) { h.height = 32768; }, 40},
        {"past the pixel cap", [](DibHeader& h) { h.width = 20000, h.height = 5001; }, 40},
    };
    // 20000 by 5001 is 100,020,000 pixels and is refused, while 20000 by 5000 among the accepted
    // cases below passes.
    for (const Case& c : cases) {
        DibHeader header = kHeader;
        c.damage(header);
        std::vector<uint8_t> bytes = Bytes(header);
        bytes.resize(c.keep);
        EXPECT_FALSE(ReadDibHeader(bytes)) << c.what;
    }
    // What the readers here have always taken, unusual as it is.
    const std::function<void(DibHeader&)> accepted[] = {
        [](DibHeader& h) { h.planes = 0; },
        [](DibHeader& h) { h.size = 0x10000; },
        [](DibHeader& h) { h.width = 20000, h.height = 5000; },
        [](DibHeader& h) { h.colorsUsed = 0xFFFFFFFF; },
    };
    // Zero planes pass because only more than one is refused, and a size of exactly 64 KiB is
    // within the limit. A huge colour count is left for ReadPackedDib to weigh against the bytes.
    for (const auto& accept : accepted) {
        DibHeader header = kHeader;
        accept(header);
        EXPECT_TRUE(ReadDibHeader(Bytes(header)));
    }
}

TEST(BmpFileHeader, WritesAndReadsBMSizeAndPixelOffset) {
    // The bytes are pre-filled with 0xEE so that the test shows the writer zeroes the two reserved
    // fields itself.
    std::vector<uint8_t> bytes(kBmpFileHeaderSize, 0xEE);
    WriteBmpFileHeader(bytes.data(), {.fileSize = 0x01020304, .pixelOffset = 54});
    EXPECT_EQ(bytes, (std::vector<uint8_t>{'B', 'M', 4, 3, 2, 1, 0, 0, 0, 0, 54, 0, 0, 0}));
    std::optional<BmpFileHeader> read = ReadBmpFileHeader(bytes);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->fileSize, 0x01020304u);
    EXPECT_EQ(read->pixelOffset, 54u);

    // One byte short of the 14 is refused, and so is a wrong second signature byte.
    EXPECT_FALSE(ReadBmpFileHeader(std::span(bytes).first(13)));
    bytes[1] = 'A';
    EXPECT_FALSE(ReadBmpFileHeader(bytes));
}

TEST(PackedDib, FindsTableAndRowsInsideTheBytes) {
    struct Case { uint16_t bits; uint32_t colorsUsed; uint32_t entries; };
    // Palette depths with no stated count get the full table of 2, 16 or 256 entries. A stated
    // count sets the table size exactly, even on a true-colour bitmap.
    for (Case c : {Case{1, 0, 2}, {4, 0, 16}, {8, 0, 256}, {8, 5, 5}, {24, 0, 0}, {24, 3, 3},
                   {32, 0, 0}}) {
        DibHeader header = kHeader;
        header.bitCount = c.bits;
        header.colorsUsed = c.colorsUsed;
        // Seven bytes are added past the rows to show that they are left out of the bitmap's size.
        std::vector<uint8_t> bytes = Packed(header, c.entries, 7);
        std::optional<PackedDib> dib = ReadPackedDib(bytes);
        ASSERT_TRUE(dib) << c.bits << "/" << c.colorsUsed;
        EXPECT_EQ(dib->tableEntries, c.entries);
        EXPECT_EQ(dib->bitsOffset, 40 + 4 * c.entries);
        EXPECT_EQ(dib->size, bytes.size() - 7) << "what lies beyond the rows is not the bitmap's";
        // A BMP file of it: the file header, then the bitmap without what lies beyond.
        std::vector<uint8_t> file = BmpFileOfPackedDib(bytes);
        ASSERT_EQ(file.size(), kBmpFileHeaderSize + dib->size);
        std::optional<BmpFileHeader> fileHeader = ReadBmpFileHeader(file);
        ASSERT_TRUE(fileHeader);
        EXPECT_EQ(fileHeader->fileSize, file.size());
        EXPECT_EQ(fileHeader->pixelOffset, kBmpFileHeaderSize + dib->bitsOffset);
        // Only the first dib->size bytes of `bytes` are compared, because the file stops where the
        // bitmap does.
        EXPECT_TRUE(std::equal(file.begin() + kBmpFileHeaderSize, file.end(), bytes.begin()));
    }
    // A larger header moves the table.
    DibHeader wide = kHeader;
    wide.size = 124;
    std::optional<PackedDib> dib = ReadPackedDib(Packed(wide, 5));
    ASSERT_TRUE(dib);
    EXPECT_EQ(dib->bitsOffset, 124u + 20);
}

TEST(PackedDib, RefusesTablesAndRowsPastTheEnd) {
    struct Case { const char* what; uint16_t bits; uint32_t colorsUsed; uint32_t size;
                  long shortBy; };
    const Case cases[] = {
        {"rows one byte short", 24, 0, 40, 1},
        {"table past the end", 8, 256, 40, 9},
        {"header size past the end", 24, 0, 0x10000, 0},
        {"257 colours", 8, 257, 40, 0},
        {"a true-colour table past the end", 24, 0x40000000, 40, 0},
        {"nothing past the header", 8, 0, 40, 1032},
    };
    for (const Case& c : cases) {
        DibHeader header = kHeader;
        header.bitCount = c.bits;
        header.colorsUsed = c.colorsUsed;
        header.size = c.size;
        // The block is sized for kHeader. The damaged header is then written over its start, and
        // the block is resized to match the damage.
        std::vector<uint8_t> bytes = Packed(kHeader, 5);
        WriteDibHeader(bytes.data(), header);
        // A full 1024-byte table is allowed for palette depths whatever colorsUsed says, then
        // `shortBy` bytes are cut. At 24 bits the rows are 12 bytes twice, so the first case has
        // 40 + 24 - 1 = 63 bytes. The last case, at 8 bits, keeps 40 + 1024 + 8 - 1032 = 40 bytes,
        // the header alone.
        bytes.resize(40 + (c.bits <= 8 ? 1024 : 0) + header.PixelBytes() - c.shortBy);
        EXPECT_FALSE(ReadPackedDib(bytes)) << c.what;
        EXPECT_TRUE(BmpFileOfPackedDib(bytes).empty()) << c.what;
    }
    EXPECT_FALSE(ReadPackedDib({}));
}
