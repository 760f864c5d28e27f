/*
 * Tests the photo documents against an in-memory photo source. It covers how they are described
 * from a camera status record or from the file itself, how a read releases the picture and later
 * fetches it again, and how failures set results and state. It also covers how previews choose a
 * thumbnail or a reduced JPEG decode, and how colour correction follows the stored setting, its
 * override and the kind of file. Pictures are BMP bytes written by the BMP document, camera files
 * from the file builder, or JPEGs from cjpeg, with reference decodes from djpeg.
 */
#include "codec/photo_image_doc_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "codec/all_formats.h"
#include "codec/cam_file_builder.h"
#include "codec/cam_image_doc_file.h"
#include "codec/colour_correction.h"
#include "codec/test_support.h"
#include "codec/tone_tables.h"
#include "common/settings_names.h"
#include "docfile/bmp_doc_file.h"
#include "docfile/disk_file.h"
#include "docfile/doc_file_types.h"
#include "docfile/test_peers.h"
#include "platform/scoped_config_home.h"
#include "platform/settings_store.h"

namespace {

// A source whose pictures are byte strings handed out as memory files (or disk files, when
// `onDisk` names them), each with a status record.
class ListSource : public PhotoSource {
public:
    SourceResult Connect() override { return kSourceOk; }
    SourceResult Disconnect() override { return kSourceOk; }
    SourceResult Reopen() override { return kSourceOk; }
    // Hands out the last error once and clears it.
    uint32_t TakeLastError() override { return std::exchange(lastError, 0); }
    SourceResult SetConnection(const void*, std::size_t) override { return kSourceOk; }
    SourceResult GetConnection(void*, std::size_t) override { return kSourceOk; }
    SourceResult GetInfo(CameraInfo&) override { return kSourceOk; }
    bool IsCamera() override { return camera; }
    SourceResult GetPictureCount(uint16_t& count) override {
        count = static_cast<uint16_t>(pictures.size());
        return kSourceOk;
    }
    // An index out of range fails and records kCameraNoAnswer as the last error.
    SourceResult GetPictureStatus(PictureStatus& status, int32_t index) override {
        if (!Valid(index)) return Fail();
        status = statuses[static_cast<size_t>(index)];
        return kSourceOk;
    }
    SourceResult AddPicture(int32_t, NPXFile&) override { return kSourceOk; }
    SourceResult GetPicture(std::unique_ptr<NPXFile>& picture, int32_t index,
                            CProgressFunction*) override {
        // Only picture fetches are counted, not thumbnails, so a test can tell when a document
        // went back to the source for the picture.
        ++fetches;
        return Serve(picture, index);
    }
    SourceResult GetThumbnail(std::unique_ptr<NPXFile>& thumbnail, int32_t index) override {
        return Serve(thumbnail, index);
    }
    SourceResult ErasePicture(int32_t) override { return kSourceOk; }
    void SetLastError(uint32_t code) override { lastError = code; }

    // The default status is {1, 2, 3}. An empty path serves the bytes from memory; a non-empty one
    // opens that disk file and the bytes go unused.
    void Add(std::vector<uint8_t> bytes, PictureStatus status = {1, 2, 3}, std::string path = {}) {
        pictures.push_back(std::move(bytes));
        statuses.push_back(status);
        paths.push_back(std::move(path));
    }

    bool camera = true;
    int fetches = 0;
    uint32_t lastError = 0;
    std::vector<std::vector<uint8_t>> pictures;
    std::vector<PictureStatus> statuses;
    std::vector<std::string> paths;

private:
    bool Valid(int32_t index) const { return index >= 0 && size_t(index) < pictures.size(); }
    SourceResult Fail() {
        lastError = kCameraNoAnswer;
        return kSourceFailed;
    }
    SourceResult Serve(std::unique_ptr<NPXFile>& file, int32_t index) {
        if (!Valid(index)) return Fail();
        const auto& bytes = pictures[size_t(index)];
        if (!paths[size_t(index)].empty()) {
            file = std::make_unique<NPXDiskFile>(paths[size_t(index)]);
        } else {
            // Each fetch gets a fresh memory block made from the stored bytes.
            file = std::make_unique<NPXMemoryFile>(MakeBlock(bytes), uint32_t(bytes.size()));
        }
        return kSourceOk;
    }
};

// Writes the RGB picture through the BMP document to a temporary file and returns the file's
// bytes, giving genuine BMP data to put in a source.
std::vector<uint8_t> BmpOf(const std::vector<uint8_t>& rgb, int width, int height) {
    TempDir dir;
    DibRaster image;
    image.Create(kKindRgb, width, height, nullptr);
    image.PutRect(rgb.data(), width * 3, {0, 0, int16_t(width), int16_t(height)}, 0, 1, 0);
    NPXBMPImageDocFile bmp;
    NPXDiskFile file(dir.Path("p.bmp"));
    bmp.AttachFile(&file);
    bmp.SetInfoFromImage(&image);
    EXPECT_EQ(bmp.Write(&image, nullptr), 0);
    return ReadBytes(dir.Path("p.bmp"));
}


// An ASSERT failing in this void helper returns only from the helper, and the calling test then
// goes on.
void SetCorrection(uint32_t value) {
    SettingsKey key;
    ASSERT_TRUE(key.Create(kSettingsKeyMixedCase));
    ASSERT_TRUE(key.WriteNumber(kColorCorrectionValue, value));
}

class PhotoDocTest : public ::testing::Test {
protected:
    // Registers every document format so picture bytes can be recognised; clearing again in the
    // destructor keeps the registrations out of other tests.
    PhotoDocTest() {
        ClearDocFileTypes();
        RegisterAllDocumentFormats();
    }
    ~PhotoDocTest() override { ClearDocFileTypes(); }

    ScopedConfigHome config;
    ListSource source;
};

// After a read, a second Read on the same document fails with ImageGeneralError, while a fresh
// ReadDocumentRgb succeeds, so the source counts two fetches in all.
TEST_F(PhotoDocTest, ReadReleasesThePictureUntilItIsDescribedAgain) {
    const std::vector<uint8_t> rgb = TestScene(40, 30);
    source.Add(BmpOf(rgb, 40, 30));
    NPXPhotoImageDocFile document(&source, 0);
    EXPECT_EQ(document.GetWidth(), 40);
    EXPECT_EQ(document.GetTypeCode(), 0x10008u);
    EXPECT_EQ(ReadDocumentRgb(document).rgb, rgb);
    DibRaster image;
    image.Create(kKindRgb, 40, 30, nullptr);
    EXPECT_EQ(document.Read(&image, nullptr), ImageFailed);
    EXPECT_EQ(document.GetState(), ImageGeneralError);
    EXPECT_EQ(ReadDocumentRgb(document).rgb, rgb);
    EXPECT_EQ(source.fetches, 2);
}

TEST_F(PhotoDocTest, FailuresTellWhy) {
    // Eight bytes of no known format make EnsureInfo fail with ImageNoMemory.
    source.Add({1, 2, 3, 4, 5, 6, 7, 8});
    NPXPhotoImageDocFile unknown(&source, 0);
    EXPECT_EQ(unknown.EnsureInfo(0), ImageNoMemory);

    NPXPhotoImageDocFile missing(&source, 5);
    // Index 5 is past the only picture: the source's failure comes back, and its last error
    // becomes the document's state.
    EXPECT_EQ(missing.EnsureInfo(0), kSourceFailed);
    EXPECT_EQ(missing.GetState(), int32_t(kCameraNoAnswer));

    NPXPhotoImageDocFile none(&source, -1);
    EXPECT_EQ(none.EnsureInfo(0), 10);
    DibRaster image;
    EXPECT_EQ(none.Write(&image, nullptr), ImageFailed);
    EXPECT_EQ(none.GetState(), ImageUnsupported);
}

// Each case puts a BMP at c.index behind empty pictures, with flag 5, extra 6 and the case's kind.
// The size must come from the kind, not from the BMP.
TEST_F(PhotoDocTest, CameraDescriptionComesFromThePictureStatus) {
    const std::vector<uint8_t> bmp = BmpOf(TestScene(8, 6), 8, 6);
    struct Case {
        int32_t index;
        uint8_t kind;
        const char* name;
        int width, height;
    } cases[] = {{0, 3, "ZTC    1.cam", 320, 240},   {41, 9, "ZTC   42.cam", 640, 480},
                 {99999, 5, "ZTC100000.cam", 1024, 768}, {7, 6, "ZTC    8.cam", 800, 600},
                 {8, 12, "ZTC    9.cam", 1280, 960}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListSource big;
        // For index 99999 this adds 100000 pictures, of which only the last has bytes.
        for (int32_t i = 0; i <= c.index; ++i) big.Add(i == c.index ? bmp : std::vector<uint8_t>{}, {5, 6, c.kind});
        NPXPhotoImageDocFile document(&big, c.index);
        ASSERT_EQ(document.LoadPreview(), 0);
        PictureDescription d;
        document.Describe(d);
        EXPECT_STREQ(d.name, c.name);
        EXPECT_EQ(d.width, c.width);
        EXPECT_EQ(d.height, c.height);
        EXPECT_EQ(d.index, c.index);
        EXPECT_EQ(d.typeCode, kCamTypeCode);
        EXPECT_EQ(d.flag, 5);
        EXPECT_EQ(d.extra, 6);
    }
}

// From a folder, a camera file's preview is its thumbnail entry while a BMP's preview is the
// picture itself. The camera file's description takes its name without the folder and its width
// from the file's own document.
TEST_F(PhotoDocTest, PreviewOfCameraFileIsItsThumbnailOtherwiseThePicture) {
    TempDir dir;
    WriteBytes(dir.Path("one.cam"), BuildCamFile({{2, ThumbnailEntry()}, {3, CamPictureEntry(true)}}, true));
    source.camera = false;
    source.Add({}, {}, dir.Path("one.cam"));
    const std::vector<uint8_t> rgb = TestScene(20, 10);
    source.Add(BmpOf(rgb, 20, 10));

    NPXFolderPhotoImageDocFile cam(&source, 0);
    ASSERT_EQ(cam.LoadPreview(), 0);
    EXPECT_EQ(ToRgb(*cam.GetImage()).rgb, ThumbnailEntry());
    PictureDescription d;
    cam.Describe(d);
    EXPECT_STREQ(d.name, "one.cam");
    EXPECT_EQ(d.width, 320);
    EXPECT_EQ(d.typeCode, kCamTypeCode);

    NPXFolderPhotoImageDocFile bmp(&source, 1);
    ASSERT_EQ(bmp.LoadPreview(), 0);
    EXPECT_EQ(ToRgb(*bmp.GetImage()).rgb, rgb);
    // The preview leaves no file behind: the picture is fetched for a read.
    EXPECT_EQ(ReadDocumentRgb(bmp).rgb, rgb);
}

// A JPEG picture asked for a smaller preview decodes at the largest of the library's reductions
// that keeps the size asked for, row for row what djpeg gives at that scale; without a size,
// or when no reduction keeps it, the preview is the whole picture.
TEST_F(PhotoDocTest, JpegPreviewDecodesAtTheReductionTheSizeAllows) {
    TempDir dir;
    for (bool grey : {false, true}) {
        SCOPED_TRACE(grey ? "grey" : "colour");
        RgbPicture scene{"", 203, 150, TestScene(203, 150)};
        const std::string jpeg = dir.Path(grey ? "g.jpg" : "c.jpg");
        WritePnm(dir.Path("in.pnm"), scene, grey);
        // Needs the cjpeg and djpeg tools to be runnable by name.
        ASSERT_TRUE(RunCommand("cjpeg -outfile " + jpeg + " " + dir.Path("in.pnm")));
        ListSource folder;
        folder.camera = false;
        folder.Add({}, {}, jpeg);
        struct Case { int askW, askH, scale; };
        // With 203 x 150, scale s gives ceil(203/s) x ceil(150/s). A request of 102 x 75 fits
        // scale 2, 103 x 75 needs 1, and 40 x 30 stops at 4 because 8 gives 26 x 19. A request of
        // 26 x 19 allows 8, 27 x 19 drops to 4, and 204 x 10 is wider than the picture, so it
        // stays at 1.
        for (Case c : {Case{0, 0, 1}, {204, 10, 1}, {102, 75, 2}, {103, 75, 1}, {40, 30, 4},
                       {26, 19, 8}, {27, 19, 4}}) {
            SCOPED_TRACE(testing::Message() << c.askW << "x" << c.askH);
            NPXFolderPhotoImageDocFile document(&folder, 0);
            document.SetPreviewSize(c.askW, c.askH);
            ASSERT_EQ(document.LoadPreview(), 0);
            RgbPicture peer;
            ASSERT_TRUE(RunCommand("djpeg -scale 1/" + std::to_string(c.scale) + " -outfile " +
                                   dir.Path("out.pnm") + " " + jpeg));
            ASSERT_TRUE(ReadPnm(dir.Path("out.pnm"), &peer));
            RgbPicture ours = ToRgb(*document.GetImage());
            // Reduced sizes round up; for example, scale 4 gives 51 x 38.
            EXPECT_EQ(ours.width, (203 + c.scale - 1) / c.scale);
            EXPECT_EQ(ours.height, (150 + c.scale - 1) / c.scale);
            EXPECT_TRUE(ours.rgb == peer.rgb);
        }
    }
}

// Camera pictures, whether from a camera or from a folder, are tone-mapped exactly when the stored
// setting or the override turns correction on; a BMP in a folder is never changed.
TEST_F(PhotoDocTest, ColourCorrectionFollowsTheSettingAndTheKindOfFile) {
    TempDir dir;
    const std::vector<uint8_t> camFile = BuildCamFile({{3, CamPictureEntry(true)}}, true);
    WriteBytes(dir.Path("a.cam"), camFile);
    const std::vector<uint8_t> rgb = TestScene(16, 12);
    WriteBytes(dir.Path("b.bmp"), BmpOf(rgb, 16, 12));

    ListSource folder;
    folder.camera = false;
    folder.Add({}, {}, dir.Path("a.cam"));
    folder.Add({}, {}, dir.Path("b.bmp"));
    ListSource camera;
    camera.Add(camFile);

    // The plain reference is read through the camera document directly, and the corrected
    // reference maps each of its bytes through the tone table.
    NPXCamImageDocFile* raw = static_cast<NPXCamImageDocFile*>(NPXCamImageDocFile::CreateNPXCamImageDocFile());
    std::unique_ptr<NPXDocumentFile> owner(raw);
    NPXDiskFile camDisk(dir.Path("a.cam"));
    raw->AttachFile(&camDisk);
    const std::vector<uint8_t> plain = ReadDocumentRgb(*raw).rgb;
    std::vector<uint8_t> corrected = plain;
    for (uint8_t& b : corrected) b = PictureToneTable[b];

    struct Case {
        const char* what;
        std::optional<uint32_t> setting;
        CorrectionChoice choice;
        bool on;
    } cases[] = {{"no value", std::nullopt, CorrectionChoice::kStored, false},
                 {"value 0", 0, CorrectionChoice::kStored, false},
                 {"value 1", 1, CorrectionChoice::kStored, true},
                 {"overridden off", 1, CorrectionChoice::kOff, false},
                 {"overridden on", 0, CorrectionChoice::kOn, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own configuration home, so the "no value" case finds no stored
        // number.
        ScopedConfigHome fresh;
        if (c.setting) SetCorrection(*c.setting);
        OverrideColorCorrection(c.choice);
        NPXPhotoImageDocFile fromCamera(&camera, 0);
        NPXFolderPhotoImageDocFile camInFolder(&folder, 0), bmpInFolder(&folder, 1);
        EXPECT_EQ(ReadDocumentRgb(fromCamera).rgb, c.on ? corrected : plain);
        EXPECT_EQ(ReadDocumentRgb(camInFolder).rgb, c.on ? corrected : plain);
        EXPECT_EQ(ReadDocumentRgb(bmpInFolder).rgb, rgb);
        // The override is reset after each case so it does not carry into the next case.
        OverrideColorCorrection(CorrectionChoice::kStored);
    }
}

// Grey images pass through unchanged even with correction forced on, while a flat colour image of
// 168 becomes 212 in every sample.
TEST(ColourCorrection, MapsOnlyColourImages) {
    ScopedConfigHome config;
    OverrideColorCorrection(CorrectionChoice::kOn);
    DibRaster grey;
    grey.Create(kKindGray, 5, 3, nullptr);
    std::vector<uint8_t> samples(15, 168);
    grey.PutRect(samples.data(), 5, {0, 0, 5, 3}, 0, 1, 0);
    ApplyColorCorrection(grey);
    std::vector<uint8_t> after(15);
    grey.GetRect(after.data(), 5, {0, 0, 5, 3}, 0, 1);
    EXPECT_EQ(after, samples);

    DibRaster colour;
    colour.Create(kKindRgb, 5, 3, nullptr);
    std::vector<uint8_t> flat(45, 168);
    colour.PutRect(flat.data(), 15, {0, 0, 5, 3}, 0, 1, 0);
    ApplyColorCorrection(colour);
    std::vector<uint8_t> mapped(45);
    colour.GetRect(mapped.data(), 15, {0, 0, 5, 3}, 0, 1);
    EXPECT_EQ(mapped, std::vector<uint8_t>(45, 212));
    // Restores the stored choice so later tests see the setting and not this override.
    OverrideColorCorrection(CorrectionChoice::kStored);
}

}  // namespace
