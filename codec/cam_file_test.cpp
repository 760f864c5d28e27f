/*
 * Tests reading .cam files both as NPXCamImageDocFile documents and through LoadCamPictureData.
 * BuildCamFile builds the files in a temporary directory, in either byte order, from lists of
 * entries (id, data and, in some cases, a stated size). Decoded pictures are compared with
 * references made another way: the CAM entry through DecodeCamPicture's bitmap, and the JPEG entry
 * through the JPEG document. The cases pin down the directory walk, which ids count as pictures,
 * the size checks against the file length, the preview, cancellation and the refusal to write.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "codec/cam_file.h"
#include "codec/cam_file_builder.h"
#include "codec/cam_image_doc_file.h"
#include "codec/picture_codec.h"
#include "codec/test_support.h"
#include "docfile/disk_file.h"
#include "docfile/jpeg_doc_file.h"
#include "docfile/test_peers.h"

namespace {

// Attaches a fresh document to the file at `path`; a missing file still attaches, and the failure
// shows only when the document opens it.
std::unique_ptr<NPXCamImageDocFile> CamDocument(const std::string& path) {
    std::unique_ptr<NPXCamImageDocFile> document(
        static_cast<NPXCamImageDocFile*>(NPXCamImageDocFile::CreateNPXCamImageDocFile()));
    NPXDiskFile file(path);
    EXPECT_TRUE(document->AttachFile(&file));
    return document;
}


// The packed bitmap of GetCodeBmpM as RGB rows, top first.
std::vector<uint8_t> DibRgb(const std::vector<uint8_t>& dib) {
    // The bitmap is stored bottom-up after a 40-byte header, at 960 bytes a row (320 x 3, no
    // padding).
    std::vector<uint8_t> rgb(320 * 240 * 3);
    for (int y = 0; y < 240; ++y) {
        // Picture row 0 is the last stored row, so it starts at byte 40 + 239 x 960 = 229480.
        const uint8_t* row = dib.data() + 40 + (239 - y) * 960;
        for (int x = 0; x < 320; ++x) {
            // Stored pixels are blue, green, red; taking byte 2 - c turns them into red, green,
            // blue.
            for (int c = 0; c < 3; ++c) rgb[(y * 320 + x) * 3 + c] = row[x * 3 + 2 - c];
        }
    }
    return rgb;
}

std::vector<uint8_t> CamReference() {
    // The decoder takes the header lengths big-endian, so the big-endian entry is the one decoded
    // directly.
    UniqueBlock data = MakeBlock(CamPictureEntry(true));
    UniqueBlock dib(DecodeCamPicture(data.get()));
    return DibRgb(BlockBytes(dib.get()));
}

std::vector<uint8_t> JpegReference() {
    std::vector<uint8_t> jpeg = JpegPictureEntry();
    NPXMemoryFile file = MemoryFileOf(jpeg);
    NPXJPEGImageDocFile document;
    document.AttachFile(&file);
    DibRaster image;
    document.EnsureInfo(0);
    // The raster is sized to the JPEG entry's 640 x 480 after EnsureInfo has read its header.
    image.Create(kKindRgb, 640, 480, nullptr);
    EXPECT_EQ(document.Read(&image, nullptr), 0);
    return ToRgb(image).rgb;
}

class CamFileTest : public ::testing::Test {
protected:
    std::string Write(const std::vector<CamEntry>& entries, bool bigEndian = true,
                      const std::string& name = "picture.cam") {
        // Every call uses the same name unless one is given, so each case overwrites the file of
        // the case before.
        WriteBytes(dir.Path(name), BuildCamFile(entries, bigEndian));
        return dir.Path(name);
    }
    TempDir dir;
};

TEST_F(CamFileTest, ReadsCamAndJpegPicturesInBothByteOrders) {
    const std::vector<uint8_t> cam = CamReference(), jpeg = JpegReference();
    for (bool bigEndian : {true, false}) {
        for (uint16_t id : {3, 4}) {
            SCOPED_TRACE(testing::Message() << "big-endian " << bigEndian << " id " << id);
            // Only the CAM entry depends on byte order; the JPEG entry is the same bytes in both
            // files.
            std::vector<uint8_t> data = id == 3 ? CamPictureEntry(bigEndian) : JpegPictureEntry();
            // Entry 1 and the thumbnail come first, so the picture's offset is found only by
            // adding their sizes.
            auto document = CamDocument(Write({{1, {9, 9, 9}}, {2, ThumbnailEntry()}, {id, data}},
                                              bigEndian));
            RgbPicture picture = ReadDocumentRgb(*document);
            EXPECT_EQ(picture.width, id == 3 ? 320 : 640);
            EXPECT_EQ(picture.height, id == 3 ? 240 : 480);
            EXPECT_TRUE(picture.rgb == (id == 3 ? cam : jpeg));
            int16_t x = 0, y = 0;
            // ReadDirectory sets 72 for both resolutions of every readable picture.
            document->GetResolution(1, &x, &y);
            EXPECT_EQ(x, 72);
            EXPECT_EQ(document->GetTypeCode(), kCamTypeCode);
        }
    }
}

TEST_F(CamFileTest, DirectoryRules) {
    const std::vector<uint8_t> cam = CamPictureEntry(true);
    std::vector<uint8_t> camPlusTwo = cam, camPlusOne = cam;
    camPlusTwo.insert(camPlusTwo.end(), {0, 0});
    camPlusOne.push_back(0);
    // ReadDirectory accepts a CAM entry exactly as long as its header plus three lengths, or two
    // bytes longer, so one extra byte fails. The last picture id in the directory wins. Ids 5 and
    // 6 count as pictures but are neither CAM nor JPEG. A thumbnail must be exactly the thumbnail
    // RGB size. A stated size reaching past the file's end is refused before any data is read.
    struct Case {
        const char* what;
        std::vector<CamEntry> entries;
        int width;  // 0: unreadable, state ImageReadError
    } cases[] = {
        {"two bytes beyond the lengths", {{3, camPlusTwo}}, 320},
        {"one byte beyond the lengths", {{3, camPlusOne}}, 0},
        {"the later picture entry counts", {{3, cam}, {4, JpegPictureEntry()}}, 640},
        {"ids 0, 1 and 14 advance the offset", {{0, {1, 2}}, {1, {3}}, {14, {4, 5, 6}}, {3, cam}}, 320},
        {"a thumbnail of another size", {{2, std::vector<uint8_t>(100)}, {3, cam}}, 0},
        {"no picture entry", {{2, ThumbnailEntry()}}, 0},
        {"ids 5 and 6 are not read", {{5, JpegPictureEntry()}}, 0},
        {"a JPEG id without a JPEG", {{7, cam}}, 0},
        {"a stated size past the end", {{3, cam, static_cast<int64_t>(cam.size()) + 500}}, 0},
        {"a huge stated size", {{4, {0xFF, 0xD8, 0xFF}, 0x7FFFFFFF}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // In the case with ids 0, 1 and 14, four entries put the data at 6 + 16 x 4 = 70, and the
        // sizes 2, 1 and 3 of the skipped ids move the CAM data to 76.
        auto document = CamDocument(Write(c.entries));
        // Failure shows in two places: EnsureInfo returns ImageFailed while the state holds the
        // reason.
        EXPECT_EQ(document->EnsureInfo(0), c.width ? 0 : ImageFailed);
        EXPECT_EQ(document->GetState(), c.width ? ImageOK : ImageReadError);
        if (c.width) {
            EXPECT_EQ(document->GetWidth(), c.width);
        }
    }
}

TEST_F(CamFileTest, RefusesBrokenHeaders) {
    // The file is big-endian with one entry, so the count is stored as 00 01 and byte 5 is its low
    // byte.
    std::vector<uint8_t> good = BuildCamFile({{3, CamPictureEntry(true)}}, true);
    struct Case {
        const char* what;
        size_t at;
        uint8_t value;
    } cases[] = {{"first byte", 0, 0x08}, {"second byte", 1, 0x21}, {"mark", 2, 'X'},
                 {"zero count", 5, 0}};
    // Bytes 0 and 1 must be 07 20, bytes 2 and 3 must be "MM" or "II", and the count must be
    // nonzero; changing any one of these refuses the file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = good;
        bytes[c.at] = c.value;
        WriteBytes(dir.Path("bad.cam"), bytes);
        auto document = CamDocument(dir.Path("bad.cam"));
        EXPECT_EQ(document->EnsureInfo(0), ImageFailed);
        EXPECT_EQ(document->GetState(), ImageReadError);
    }
    // Three bytes cannot fill the 6-byte header, so the header read fails.
    WriteBytes(dir.Path("short.cam"), {0x07, 0x20, 'M'});
    EXPECT_EQ(CamDocument(dir.Path("short.cam"))->EnsureInfo(0), ImageFailed);
    // A file that does not exist fails at open, not at parsing.
    auto missing = CamDocument(dir.Path("missing.cam"));
    missing->EnsureInfo(0);
    EXPECT_EQ(missing->GetState(), ImageOpenFailed);
}

TEST_F(CamFileTest, PreviewIsTheThumbnailEntry) {
    const std::vector<uint8_t> thumbnail = ThumbnailEntry();
    // In a little-endian file the thumbnail's RGB bytes still reach the preview unchanged.
    auto document = CamDocument(Write({{2, thumbnail}, {3, CamPictureEntry(false)}}, false));
    ASSERT_EQ(document->LoadPreview(), 0);
    ASSERT_NE(document->GetImage(), nullptr);
    EXPECT_EQ(ToRgb(*document->GetImage()).rgb, thumbnail);

    // With no entry 2 nothing is made up: the preview fails and no image is set.
    auto bare = CamDocument(Write({{3, CamPictureEntry(true)}}, true, "bare.cam"));
    EXPECT_EQ(bare->LoadPreview(), ImageFailed);
    EXPECT_EQ(bare->GetState(), ImagePreviewFailed);
    EXPECT_EQ(bare->GetImage(), nullptr);
}

TEST_F(CamFileTest, CancelAfterTheLuminanceLeavesTheImageAlone) {
    auto document = CamDocument(Write({{3, CamPictureEntry(true)}}));
    ASSERT_EQ(document->EnsureInfo(0), 0);
    DibRaster image;
    image.Create(kKindRgb, 320, 240, nullptr);
    const std::vector<uint8_t> before = ToRgb(image).rgb;
    SimpleProgress progress;
    // With zero queries allowed, the first ShouldStop, after the luminance, cancels; PutRect runs
    // only after all three planes, so the raster keeps its pixels.
    progress.cancelAfterQueries = 0;
    EXPECT_EQ(document->Read(&image, &progress), ImageCancelled);
    EXPECT_EQ(document->GetState(), ImageCancelled);
    EXPECT_EQ(ToRgb(image).rgb, before);
}

TEST_F(CamFileTest, CannotBeWritten) {
    auto document = CamDocument(dir.Path("new.cam"));
    DibRaster image;
    image.Create(kKindRgb, 4, 4, nullptr);
    // Write refuses even with a valid raster and a path that does not yet exist.
    EXPECT_EQ(document->Write(&image, nullptr), ImageFailed);
    EXPECT_EQ(document->GetState(), ImageUnsupported);
}

TEST_F(CamFileTest, LoadImageDataHandsOverThePictureEntry) {
    const std::vector<uint8_t> cam = CamPictureEntry(true), jpeg = JpegPictureEntry();
    // The two bytes after the coded data are in the file but not in the block, because
    // ReadCamEntry copies only the header and the lengths' total.
    std::vector<uint8_t> camPadded = cam;
    camPadded.insert(camPadded.end(), {0, 0});
    struct Case {
        const char* what;
        std::vector<CamEntry> entries;
        std::vector<uint8_t> expected;  // empty: none
    } cases[] = {
        {"the CAM entry", {{2, ThumbnailEntry()}, {3, camPadded}}, cam},
        {"entry 4 before entry 3", {{3, cam}, {4, jpeg}}, jpeg},
        {"no picture", {{2, ThumbnailEntry()}}, {}},
        {"an entry past the end", {{4, jpeg, static_cast<int64_t>(jpeg.size()) + 1}}, {}},
        {"a huge claim in a small file", {{4, {0xFF, 0xD8}, 0xFFFFFFFF}}, {}},
    };
    // Entry 4 wins over entry 3 in either order; a size one byte past the end, or 0xFFFFFFFF in a
    // tiny file, gives nullptr from FindCamEntry's 64-bit size check.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UniqueBlock block(LoadCamPictureData(Write(c.entries).c_str()));
        if (c.expected.empty()) {
            EXPECT_EQ(block, nullptr);
        } else {
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(BlockBytes(block.get()), c.expected);
        }
    }
    EXPECT_EQ(LoadCamPictureData(dir.Path("missing.cam").c_str()), nullptr);

    // A CAM entry cut short of what its lengths say is refused.
    std::vector<uint8_t> file = BuildCamFile({{3, cam}}, true);
    // Cutting 10 bytes makes entry 3's stated size reach past the end of the file, so FindCamEntry
    // refuses it.
    file.resize(file.size() - 10);
    WriteBytes(dir.Path("cut.cam"), file);
    EXPECT_EQ(LoadCamPictureData(dir.Path("cut.cam").c_str()), nullptr);

    // The CAM entry decodes with the camera decoder to the document's picture, in either
    // byte order of the file.
    const std::vector<uint8_t> expected = ReadDocumentRgb(*CamDocument(Write({{3, cam}}))).rgb;
    for (bool bigEndian : {true, false}) {
        SCOPED_TRACE(bigEndian);
        UniqueBlock data(
            LoadCamPictureData(Write({{3, CamPictureEntry(bigEndian)}}, bigEndian).c_str()));
        UniqueBlock dib(DecodeCamPicture(data.get()));
        ASSERT_NE(dib, nullptr);
        EXPECT_EQ(DibRgb(BlockBytes(dib.get())), expected);
    }
}

}  // namespace
