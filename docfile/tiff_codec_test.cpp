// The TIFF codec below the document: IFDs built tag by tag, strips written and read back.
#include "docfile/tiff_codec.h"

#include <gtest/gtest.h>

#include "common/byte_order.h"
#include "docfile/test_peers.h"
#include "platform/file.h"

namespace {

// An open, empty file for the codec to build in.
struct ScratchFile {
    ScratchFile() : path(dir.Path("c.tif")), fd(OpenFile(path, 2, true)) {}
    ~ScratchFile() { CloseFile(fd); }
    TempDir dir;
    std::string path;
    int fd;
};

bool PutLong(TiffCodec& codec, int fd, uint16_t tag, uint32_t value, uint32_t kind = 0, int page = 0) {
    return codec.PutTag(fd, kind, page, tag, &value, 4) == 1;
}

bool PutShort(TiffCodec& codec, int fd, uint16_t tag, uint16_t value, uint32_t kind = 0, int page = 0) {
    return codec.PutTag(fd, kind, page, tag, &value, 2) == 1;
}

// A grey picture's IFD with the given strip height and compression.
void DescribeGrey(TiffCodec& codec, int fd, uint32_t width, uint32_t height, uint32_t rowsPerStrip,
                  uint16_t compression = 1) {
    ASSERT_TRUE(PutLong(codec, fd, kTagImageWidth, width));
    ASSERT_TRUE(PutLong(codec, fd, kTagImageLength, height));
    ASSERT_TRUE(PutShort(codec, fd, kTagBitsPerSample, 8));
    ASSERT_TRUE(PutShort(codec, fd, kTagCompression, compression));
    ASSERT_TRUE(PutShort(codec, fd, kTagPhotometric, 1));
    ASSERT_TRUE(PutLong(codec, fd, kTagRowsPerStrip, rowsPerStrip));
}

}  // namespace

TEST(TiffCodec, TagsAreKeptInOrderAndReplacedInPlace) {
    ScratchFile f;
    TiffCodec codec;
    ASSERT_TRUE(PutLong(codec, f.fd, kTagImageLength, 9));
    ASSERT_TRUE(PutLong(codec, f.fd, kTagImageWidth, 4));
    const char text[] = "first text";
    ASSERT_EQ(codec.PutTag(f.fd, 0, 0, kTagSoftware, text, sizeof text), 1);
    const char same[] = "other text";  // as long: written over the old one
    ASSERT_EQ(codec.PutTag(f.fd, 0, 0, kTagSoftware, same, sizeof same), 1);
    ASSERT_TRUE(PutLong(codec, f.fd, kTagImageWidth, 5));
    // A tag the writer has no type for is refused.
    uint32_t v = 1;
    EXPECT_EQ(codec.PutTag(f.fd, 0, 0, 999, &v, 4), 0);
    std::vector<uint8_t> bytes = ReadBytes(f.path);
    uint32_t ifd = ReadLe32(&bytes[4]);
    ASSERT_EQ(ReadLe16(&bytes[ifd]), 6);  // with NewSubfileType and the two strip entries
    const uint16_t order[] = {254, 256, 257, 273, 279, 305};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(ReadLe16(&bytes[ifd + 2 + 12 * i]), order[i]);
    EXPECT_EQ(ReadLe32(&bytes[ifd + 2 + 12 + 8]), 5u);
    EXPECT_EQ(bytes.size(), ifd + 2 + 12 * 6 + 4u);  // the IFD is the last thing in the file
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()).find("first"), std::string::npos);
    std::vector<uint32_t> width;
    EXPECT_EQ(codec.GetTag(f.fd, 0, 0, kTagImageWidth, width, 1), 1);
    EXPECT_EQ(width, std::vector<uint32_t>{5});
    EXPECT_EQ(codec.GetTag(f.fd, 1, 0, kTagImageWidth, width, 1), 0);
}

TEST(TiffCodec, StripsAreWrittenInOrderWithinTheRequestLimit) {
    ScratchFile f;
    TiffCodec codec;
    DescribeGrey(codec, f.fd, 1000, 100, 40);
    std::vector<uint8_t> rows(40 * 1000, 7);
    // Strips go in order, each starting at a strip boundary.
    EXPECT_EQ(codec.WriteStrip(f.fd, 0, 0, 40, 40, rows.data()), 0);
    EXPECT_EQ(codec.WriteStrip(f.fd, 0, 0, 0, 40, rows.data()), 40);
    EXPECT_EQ(codec.WriteStrip(f.fd, 0, 0, 41, 10, rows.data()), 0);
    EXPECT_EQ(codec.WriteStrip(f.fd, 0, 0, 40, 40, rows.data()), 40);
    EXPECT_EQ(codec.WriteStrip(f.fd, 0, 0, 80, 21, rows.data()), 0);  // past the last row
    EXPECT_EQ(codec.WriteStrip(f.fd, 0, 0, 80, 20, rows.data()), 20);
    EXPECT_EQ(codec.FinishImage(f.fd, 0, 0), 1);
    std::vector<uint8_t> row(1000);
    for (int r : {0, 99, 45, 44}) EXPECT_EQ(codec.ReadRows(f.fd, 0, 0, r, 1, row.data(), 1000), 1);
    EXPECT_EQ(codec.ReadRows(f.fd, 0, 0, 99, 2, row.data(), 2000), 0);
    codec.Release();
    RgbPicture peer;
    ASSERT_TRUE(PillowRead(f.path, &peer));
    EXPECT_EQ(peer.height, 100);

    // More than 65535 bytes in one request is refused.
    ScratchFile big;
    DescribeGrey(codec, big.fd, 1000, 100, 100);
    std::vector<uint8_t> many(100 * 1000, 1);
    EXPECT_EQ(codec.WriteStrip(big.fd, 0, 0, 0, 66, many.data()), 0);
    EXPECT_EQ(codec.WriteStrip(big.fd, 0, 0, 0, 65, many.data()), 65);
    codec.Release();

    // Several whole strips in one call are recorded as the strips they are.
    std::vector<uint8_t> numbered(100 * 1000);
    for (size_t i = 0; i < numbered.size(); ++i) numbered[i] = static_cast<uint8_t>(i / 1000);
    for (uint16_t compression : {1, 5, 32773}) {
        SCOPED_TRACE(compression);
        ScratchFile together;
        DescribeGrey(codec, together.fd, 1000, 100, 40, compression);
        EXPECT_EQ(codec.WriteStrips(together.fd, 0, 0, 0, 50, numbered.data()), 0);  // ends in a strip
        EXPECT_EQ(codec.WriteStrips(together.fd, 0, 0, 0, 80, numbered.data()), 80);
        EXPECT_EQ(codec.WriteStrips(together.fd, 0, 0, 80, 20, numbered.data() + 80 * 1000), 20);
        EXPECT_EQ(codec.FinishImage(together.fd, 0, 0), 1);
        for (int r : {0, 39, 40, 79, 80, 99}) {
            ASSERT_EQ(codec.ReadRows(together.fd, 0, 0, r, 1, row.data(), 1000), 1);
            EXPECT_EQ(row, std::vector<uint8_t>(1000, static_cast<uint8_t>(r))) << r;
        }
        codec.Release();
        ASSERT_TRUE(PillowRead(together.path, &peer));
        EXPECT_EQ(peer.rgb[3 * 1000 * 99], 99);
    }
}

TEST(TiffCodec, AnIfdWithDataBehindItMovesToTheEndWhenItGrows) {
    ScratchFile f;
    TiffCodec codec;
    DescribeGrey(codec, f.fd, 10, 2, 2, 32773);
    std::vector<uint8_t> rows(20, 3);
    ASSERT_EQ(codec.WriteStrip(f.fd, 0, 0, 0, 2, rows.data()), 2);
    ASSERT_EQ(codec.FinishImage(f.fd, 0, 0), 1);
    uint64_t before = ReadBytes(f.path).size();
    const char text[] = "added afterwards";
    ASSERT_EQ(codec.PutTag(f.fd, 0, 0, kTagSoftware, text, sizeof text), 1);
    std::vector<uint8_t> bytes = ReadBytes(f.path);
    EXPECT_GT(ReadLe32(&bytes[4]), before);
    std::vector<uint8_t> row(10);
    EXPECT_EQ(codec.ReadRows(f.fd, 0, 0, 1, 1, row.data(), 10), 1);
    EXPECT_EQ(row, std::vector<uint8_t>(10, 3));
}
