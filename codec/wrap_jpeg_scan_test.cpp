/*
 * Checks how a headed scan is wrapped into a JPEG file. It pins the exact place of every marker,
 * table and scan byte, and it checks that two decoders read the result as they read the JPEG the
 * scan was cut from. It also covers a scan length field that is too large or too small, a short
 * block and a null block. One 640 x 480 scene is compressed and cut into a headed scan once for
 * the whole suite.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "codec/picture_codec.h"
#include "codec/picture_data.h"
#include "codec/test_support.h"
#include "common/byte_order.h"
#include "docfile/test_peers.h"
#include "codec/headed_jpeg_scan.h"
#include "codec/test_scene.h"

namespace {

class WrapJpegScanTest : public testing::Test {
protected:
    // Built once for the suite and shared; tests that alter the scan work on a copy of it.
    static void SetUpTestSuite() {
        std::vector<uint8_t> rgb = MakeScene(640, 480, 21);
        jpeg_ = new std::vector<uint8_t>(CompressBaselineJpeg(rgb.data(), 640, 480, 85));
        scan_ = new std::vector<uint8_t>(HeadedScanFromJpeg(*jpeg_));
    }
    static void TearDownTestSuite() {
        delete jpeg_;
        delete scan_;
    }

    // Passes the bytes through blocks as the codec takes them; an empty vector stands for a null
    // result.
    static std::vector<uint8_t> Wrap(const std::vector<uint8_t>& scan) {
        UniqueBlock in = MakeBlock(scan);
        UniqueBlock out(WrapJpegScan(in.get()));
        return out ? BlockBytes(out.get()) : std::vector<uint8_t>{};
    }

    static std::vector<uint8_t>* jpeg_;
    static std::vector<uint8_t>* scan_;
};
std::vector<uint8_t>* WrapJpegScanTest::jpeg_;
std::vector<uint8_t>* WrapJpegScanTest::scan_;

}  // namespace

TEST_F(WrapJpegScanTest, LaysOutAJfifFileAroundTheScan) {
    const std::vector<uint8_t>& scan = *scan_;
    ASSERT_GT(scan.size(), kPictureHeaderSize);
    const size_t n = ReadBe32(&scan[4]);
    ASSERT_EQ(n, scan.size() - kPictureHeaderSize);
    std::vector<uint8_t> out = Wrap(scan);
    // 473 added bytes: the scan data starts at 607 in the output and at 136 in the input, and the
    // two-byte end marker follows it, so 607 - 136 + 2.
    ASSERT_EQ(out.size(), scan.size() + 473);

    auto at = [&](size_t offset, std::vector<uint8_t> bytes) {
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), out.begin() + offset)) << offset;
    };
    at(0, {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J',  'F',  'I',  'F',
           0x00, 0x01, 0x01, 0x01, 0x01, 0x2C, 0x01, 0x2C, 0x00, 0x00});
    at(20, {0xFF, 0xDB, 0x00, 0x84, 0x00});
    // The two quantisation tables come from the scan header, 64 bytes each at offsets 8 and 72,
    // with a one-byte table number between them: 20 + 5 + 64 = 89, then 89 + 1 + 64 = 154.
    at(25, std::vector<uint8_t>(scan.begin() + 8, scan.begin() + 72));
    at(89, {0x01});
    at(90, std::vector<uint8_t>(scan.begin() + 72, scan.begin() + 136));
    at(154, {0xFF, 0xC0, 0x00, 0x11, 0x08, 0x01, 0xE0, 0x02, 0x80, 0x03, 0x01, 0x22, 0x00, 0x02,
             0x11, 0x01, 0x03, 0x11, 0x01});
    // Only the Huffman segment's header and the first table's class byte are pinned; the four
    // tables fill the 416 bytes from 177 up to the scan header at 593, and 593 + 14 = 607.
    at(173, {0xFF, 0xC4, 0x01, 0xA2, 0x00});
    at(593, {0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01, 0x00, 0x02, 0x11, 0x03, 0x11, 0x00, 0x3F, 0x00});
    at(607, std::vector<uint8_t>(scan.begin() + 136, scan.end()));
    at(607 + n, {0xFF, 0xD9});
}

// Equal pixels from both djpeg and Pillow show that the wrapped headers describe the scan as the
// original file's did.
TEST_F(WrapJpegScanTest, WrappedFileDecodesLikeTheJpegTheScanCameFrom) {
    TempDir dir;
    WriteBytes(dir.Path("original.jpg"), *jpeg_);
    WriteBytes(dir.Path("wrapped.jpg"), Wrap(*scan_));

    RgbPicture original, wrapped;
    for (const char* name : {"original", "wrapped"})
        ASSERT_TRUE(RunCommand("djpeg -ppm -outfile " + dir.Path(std::string(name) + ".ppm") + " " +
                               dir.Path(std::string(name) + ".jpg")));
    ASSERT_TRUE(ReadPnm(dir.Path("original.ppm"), &original));
    ASSERT_TRUE(ReadPnm(dir.Path("wrapped.ppm"), &wrapped));
    EXPECT_EQ(wrapped.width, 640);
    EXPECT_EQ(wrapped.height, 480);
    EXPECT_TRUE(original.rgb == wrapped.rgb);

    ASSERT_TRUE(PillowRead(dir.Path("original.jpg"), &original));
    ASSERT_TRUE(PillowRead(dir.Path("wrapped.jpg"), &wrapped));
    EXPECT_EQ(wrapped.mode, "RGB");
    EXPECT_EQ(wrapped.width, 640);
    EXPECT_EQ(wrapped.height, 480);
    EXPECT_TRUE(original.rgb == wrapped.rgb);
}

TEST_F(WrapJpegScanTest, ScanLengthBeyondTheBlockIsCutToTheBlock) {
    std::vector<uint8_t> scan = *scan_;
    // A length far past the block is cut to the block's size less its 136-byte header, so the
    // whole data is copied and the end marker lands on the last two bytes.
    WriteBe32(&scan[4], 0xFFFFFFF0);
    std::vector<uint8_t> out = Wrap(scan);
    ASSERT_EQ(out.size(), scan.size() + 473);
    EXPECT_TRUE(std::equal(scan.begin() + 136, scan.end(), out.begin() + 607));
    EXPECT_EQ(out[out.size() - 2], 0xFF);
    EXPECT_EQ(out[out.size() - 1], 0xD9);
}

TEST_F(WrapJpegScanTest, ShorterScanLengthLeavesZerosAfterTheEnd) {
    std::vector<uint8_t> scan = *scan_;
    // Ten bytes past the stated length: the output is still sized from the block, but only n data
    // bytes are copied, and the test expects the ten spare bytes after the end marker to read
    // zero.
    scan.resize(scan.size() + 10, 0x77);
    std::vector<uint8_t> out = Wrap(scan);
    const size_t n = ReadBe32(&scan[4]);
    ASSERT_EQ(out.size(), scan.size() + 473);
    EXPECT_EQ(out[607 + n], 0xFF);
    EXPECT_EQ(out[608 + n], 0xD9);
    EXPECT_TRUE(std::all_of(out.begin() + 609 + n, out.end(), [](uint8_t b) { return b == 0; }));
}

TEST_F(WrapJpegScanTest, BlockWithoutAWholeHeaderIsRefused) {
    // 135 bytes is one short of the header, so the wrap is refused just as it is for a null block.
    std::vector<uint8_t> scan(scan_->begin(), scan_->begin() + 135);
    EXPECT_TRUE(Wrap(scan).empty());
    EXPECT_EQ(WrapJpegScan(nullptr), nullptr);
}

// A 320 x 240 JPEG and three bytes that form no complete file both give an empty scan.
TEST(HeadedScanFromJpeg, TakesOnlyTheCamerasKindOfJpeg) {
    std::vector<uint8_t> rgb = MakeScene(320, 240, 2);
    EXPECT_TRUE(HeadedScanFromJpeg(CompressBaselineJpeg(rgb.data(), 320, 240, 85)).empty());
    EXPECT_TRUE(HeadedScanFromJpeg({0xFF, 0xD8, 0xFF}).empty());
}
