/*
 * Runs WritePictureFile over each kind of data it takes and compares the bytes written with what
 * the codec functions give directly. It also checks which failure gives which result code, and
 * that the file is closed once whenever it was opened.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "codec/picture_codec.h"
#include "codec/test_support.h"
#include "common/byte_order.h"
#include "raster/dib_header.h"
#include "docfile/test_peers.h"
#include "codec/cam_encoder.h"
#include "codec/headed_jpeg_scan.h"
#include "codec/test_scene.h"

namespace {

std::vector<uint8_t> CamData() {
    return EncodeCamPicture(MakeScene(320, 240, 31).data(), 80).bytes;
}

std::vector<uint8_t> HeadedScan() {
    std::vector<uint8_t> rgb = MakeScene(640, 480, 32);
    return HeadedScanFromJpeg(CompressBaselineJpeg(rgb.data(), 640, 480, 75));
}

int Write(TestFile* file, const std::vector<uint8_t>& data) {
    return WritePictureFile(file, data.data(), data.size());
}

}  // namespace

TEST(WritePictureFile, CamPictureBecomesABmpFile) {
    std::vector<uint8_t> cam = CamData();
    TestFile file;
    ASSERT_EQ(Write(&file, cam), kPictureWritten);
    EXPECT_EQ(file.closes, 1);
    std::vector<uint8_t> bytes = file.Bytes();
    // The 14-byte file header followed by the decoded DIB.
    ASSERT_EQ(bytes.size(), 14u + 230440);
    std::optional<BmpFileHeader> fileHeader = ReadBmpFileHeader(bytes);
    ASSERT_TRUE(fileHeader) << "BM";
    EXPECT_EQ(fileHeader->fileSize, 230454u);
    EXPECT_EQ(ReadLe32(&bytes[6]), 0u) << "reserved";
    EXPECT_EQ(fileHeader->pixelOffset, 54u);
    UniqueBlock in = MakeBlock(cam);
    UniqueBlock dib(DecodeCamPicture(in.get()));
    EXPECT_TRUE(std::vector<uint8_t>(bytes.begin() + 14, bytes.end()) == BlockBytes(dib.get()));

    TempDir dir;
    WriteBytes(dir.Path("picture.bmp"), bytes);
    RgbPicture read;
    ASSERT_TRUE(PillowRead(dir.Path("picture.bmp"), &read));
    EXPECT_EQ(read.width, 320);
    EXPECT_EQ(read.height, 240);
    // BMP rows run bottom to top, 960 bytes (320 x 3) each, in blue-green-red order: channel c of
    // pixel (x, y) is read from row 239 - y at byte 3x + 2 - c, after the 54-byte start.
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(read.rgb[(y * 320 + x) * 3 + c],
                          bytes[54 + (239 - y) * 960 + 3 * x + 2 - c]);
}

TEST(WritePictureFile, HeadedScanBecomesTheWrappedJpeg) {
    std::vector<uint8_t> scan = HeadedScan();
    TestFile file;
    ASSERT_EQ(Write(&file, scan), kPictureWritten);
    UniqueBlock in = MakeBlock(scan);
    UniqueBlock wrapped(WrapJpegScan(in.get()));
    EXPECT_TRUE(file.Bytes() == BlockBytes(wrapped.get()));
    EXPECT_EQ(file.closes, 1);
}

TEST(WritePictureFile, JpegFileGoesOutUnchanged) {
    std::vector<uint8_t> rgb = MakeScene(64, 48, 3);
    std::vector<uint8_t> jpeg = CompressBaselineJpeg(rgb.data(), 64, 48, 75);
    // Both orders of the first two bytes must be taken as a JPEG file and written unchanged.
    std::vector<uint8_t> swapped = jpeg;
    std::swap(swapped[0], swapped[1]);
    for (const auto& data : {jpeg, swapped}) {
        TestFile file;
        ASSERT_EQ(Write(&file, data), kPictureWritten);
        EXPECT_TRUE(file.Bytes() == data);
    }
}

TEST(WritePictureFile, FailuresAndTheirCodes) {
    const std::vector<uint8_t> cam = CamData(), scan = HeadedScan();
    const std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xD9};
    // Word 2 matches no kind the writer takes, and a single byte is too short to hold a word.
    const std::vector<uint8_t> unknown = {0x02, 0x00, 1, 2, 3}, tiny = {0x03};
    struct Case {
        const char* what;
        const std::vector<uint8_t>* data;
        bool refuseOpen, shortWrites;
        // Largest block allocation allowed during the write; SIZE_MAX is the value restored after
        // each case.
        size_t memoryLimit;
        int result;
    };
    // A limit one byte under the data's size stops the copy into a block; the 153599-byte limit
    // with camera data is expected to end in kPictureNoMemory as well.
    const Case cases[] = {
        {"unknown kind", &unknown, false, false, SIZE_MAX, kPictureNotWritten},
        {"one byte", &tiny, false, false, SIZE_MAX, kPictureNotWritten},
        {"no open", &cam, true, false, SIZE_MAX, kPictureNotWritten},
        {"short jpeg", &jpeg, false, true, SIZE_MAX, kPictureNotWritten},
        {"short scan", &scan, false, true, SIZE_MAX, kPictureNotWritten},
        {"short bmp", &cam, false, true, SIZE_MAX, kPictureNotWritten},
        {"no copy of the scan", &scan, false, false, scan.size() - 1, kPictureNoMemory},
        {"no copy of the picture", &cam, false, false, cam.size() - 1, kPictureNoMemory},
        {"no room to decode", &cam, false, false, 153599, kPictureNoMemory},
    };
    for (const Case& c : cases) {
        TestFile file;
        file.refuseOpen = c.refuseOpen;
        file.shortWrites = c.shortWrites;
        SetBlockAllocationLimit(c.memoryLimit);
        int result = Write(&file, *c.data);
        // Restored at once so that the limit touches only this one write.
        SetBlockAllocationLimit(SIZE_MAX);
        EXPECT_EQ(result, c.result) << c.what;
        // Closed whenever it opened.
        EXPECT_EQ(file.closes, c.refuseOpen ? 0 : 1) << c.what;
    }
}
