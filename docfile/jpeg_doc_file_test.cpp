/*
 * Checks the JPEG document against outside tools: its writes must match cjpeg byte for byte, its
 * reads must match djpeg pixel for pixel, and Pillow must accept what it writes. ReadJpeg and
 * WriteJpeg drive the document the way the window does, while Cjpeg and Djpeg run the command-line
 * tools in a per-test temporary directory. WithThumbnail splices a JFXX segment into a compressed
 * file. Failures are checked through the document's state codes, and a debug environment variable
 * makes library messages reach stderr, where some tests look for them.
 */
#include "docfile/jpeg_doc_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>

#include "common/byte_order.h"
#include "docfile/disk_file.h"
#include "docfile/memory_file.h"
#include "docfile/test_peers.h"

namespace {

// Reads a file as the window does: describe, make an image like it, read into it.
std::unique_ptr<DibRaster> ReadJpeg(const NPXFile& file, int* state = nullptr) {
    NPXJPEGImageDocFile doc;
    doc.AttachFile(&file);
    auto image = std::make_unique<DibRaster>();
    // The image is made from the document's own width, height and colour model, so Read always
    // gets a sink that matches the picture.
    int result = doc.EnsureInfo(0);
    if (result == 0) {
        EXPECT_EQ(image->Create(doc.GetColorModel(), doc.GetWidth(), doc.GetHeight(), nullptr),
                  kImageOk);
        result = doc.Read(image.get(), nullptr);
    }
    // The state is reported even on failure, so callers can tell error codes apart; the image
    // itself is returned only when every step returned 0.
    if (state) *state = doc.GetState();
    return result == 0 ? std::move(image) : nullptr;
}

int WriteJpeg(RasterImage* image, NPXFile& file) {
    NPXJPEGImageDocFile doc;
    // Borrowing leaves the caller's file object in charge, so its bytes can be read back or
    // written again afterwards, as AFailedWriteIsALibraryError does with one memory file.
    doc.BorrowFile(&file);
    int result = doc.Write(image, nullptr);
    doc.ReleaseFile();
    return result;
}

class JpegTest : public ::testing::Test {
protected:
    RgbPicture Picture(PixelKind kind, int w, int h) { return ToRgb(*MakePicture(kind, w, h)); }

    // Compresses with cjpeg; `grey` feeds it a PGM.
    std::vector<uint8_t> Cjpeg(const RgbPicture& p, bool grey, const std::string& switches = "") {
        // Grey sources go to cjpeg as PGM, so it writes a one-component file. A failed command is
        // flagged, but the output bytes are still read and returned.
        std::string source = dir.Path(grey ? "in.pgm" : "in.ppm");
        WritePnm(source, p, grey);
        EXPECT_TRUE(RunCommand("cjpeg " + switches + " -outfile " + dir.Path("c.jpg") + " " + source));
        return ReadBytes(dir.Path("c.jpg"));
    }

    RgbPicture Djpeg(const std::vector<uint8_t>& jpeg) {
        WriteBytes(dir.Path("d.jpg"), jpeg);
        RgbPicture p;
        // Removing the old output means a djpeg run that writes nothing cannot leave a stale
        // picture for ReadPnm to accept.
        std::remove(dir.Path("d.pnm").c_str());
        // djpeg ends with status 2 after a warning, having written the picture all the same.
        RunCommand("djpeg -outfile " + dir.Path("d.pnm") + " " + dir.Path("d.jpg") + " 2>/dev/null");
        EXPECT_TRUE(ReadPnm(dir.Path("d.pnm"), &p));
        return p;
    }

    TempDir dir;
};

// A JFXX extension segment holding `thumbnail`, put right after the JFIF segment of `main`.
std::vector<uint8_t> WithThumbnail(std::vector<uint8_t> main, const std::vector<uint8_t>& thumbnail,
                                   uint8_t code = 0x10) {
    // Bytes 4 and 5 hold the JFIF APP0 length, which counts itself but not the marker before it.
    // With the usual length of 16, jfifEnd is 4 + 16 = 20.
    size_t jfifEnd = 4 + ReadBe16(&main[4]);
    std::vector<uint8_t> segment = {0xFF, 0xE0, 0, 0, 'J', 'F', 'X', 'X', 0, code};
    segment.insert(segment.end(), thumbnail.begin(), thumbnail.end());
    // The length excludes the two marker bytes. A 500-byte thumbnail gives a 510-byte segment, so
    // the stored length is 508.
    WriteBe16(&segment[2], static_cast<uint16_t>(segment.size() - 2));
    main.insert(main.begin() + static_cast<ptrdiff_t>(jfifEnd), segment.begin(), segment.end());
    return main;
}

}  // namespace

// Each case must match cjpeg's defaults exactly, and Pillow must read it back in the expected mode
// with a PSNR above 30 dB.
TEST_F(JpegTest, WhatWeWriteIsWhatCjpegWritesAndPillowReadsItClose) {
    struct Case { PixelKind kind; int w, h; const char* mode; };
    for (Case c : {Case{kKindRgb, 64, 48, "RGB"}, {kKindRgb, 640, 480, "RGB"},
                   {kKindGray, 33, 17, "L"}, {kKindRgb, 1, 1, "RGB"}}) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.w << "x" << c.h);
        auto image = MakePicture(c.kind, c.w, c.h);
        // The 300 set here must not reach the file. The checks below expect density unit 0 (byte
        // 13) with X and Y density 1 (bytes 14 to 17).
        image->resolution = 300;
        NPXDiskFile file(dir.Path("w.jpg"));
        ASSERT_EQ(WriteJpeg(image.get(), file), 0);
        std::vector<uint8_t> ours = ReadBytes(dir.Path("w.jpg"));
        // The library's defaults: quality 75, and no resolution (density 1:1, no unit).
        EXPECT_TRUE(ours == Cjpeg(ToRgb(*image), c.kind == kKindGray));
        ASSERT_GT(ours.size(), 20u);
        EXPECT_EQ(ours[13], 0);
        EXPECT_EQ(ReadBe16(&ours[14]), 1);
        EXPECT_EQ(ReadBe16(&ours[16]), 1);
        RgbPicture peer;
        ASSERT_TRUE(PillowRead(dir.Path("w.jpg"), &peer));
        EXPECT_EQ(peer.mode, c.mode);
        EXPECT_GT(Psnr(peer, ToRgb(*image)), 30);
    }
}

// Progressive files, restart markers, optimized tables, full chroma and the float DCT must all
// decode identically to djpeg, and the grey file must describe itself as kKindGray.
TEST_F(JpegTest, ReadsWhatCjpegWritesAsDjpegDecodesIt) {
    struct Case { const char* what; bool grey; const char* switches; PixelKind model; };
    RgbPicture colour = Picture(kKindRgb, 97, 61);
    for (Case c : {Case{"colour", false, "", kKindRgb}, {"grey", true, "", kKindGray},
                   {"progressive", false, "-progressive", kKindRgb},
                   {"restart markers", false, "-restart 1", kKindRgb},
                   {"grey restarts", true, "-restart 2B -optimize", kKindGray},
                   {"full chroma, fine", false, "-sample 1x1 -quality 95 -dct float", kKindRgb}}) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> jpeg = Cjpeg(colour, c.grey, c.switches);
        NPXMemoryFile file = MemoryFileOf(jpeg);
        NPXJPEGImageDocFile doc;
        doc.AttachFile(&file);
        EXPECT_EQ(doc.GetColorModel(), c.model);
        EXPECT_EQ(doc.GetWidth(), 97);
        EXPECT_EQ(doc.GetHeight(), 61);
        int state = -1;
        auto image = ReadJpeg(file, &state);
        ASSERT_TRUE(image) << state;
        RgbPicture ours = ToRgb(*image), peer = Djpeg(jpeg);
        EXPECT_TRUE(ours.rgb == peer.rgb) << Psnr(ours, peer);
    }
}

TEST_F(JpegTest, DensityReadsAsDotsPerInchWhateverItsUnit) {
    std::vector<uint8_t> jpeg = Cjpeg(Picture(kKindRgb, 8, 8), false);
    struct Case { uint8_t unit; uint16_t x, y; int dpiX, dpiY; };
    // Unit 0 reads as the 72 default. Units 1 and 2 keep their numbers unchanged. The pair 15 and
    // 4097 makes both axes fall back to 72, while 16 and 4096 are kept.
    for (Case c : {Case{0, 1, 1, 72, 72}, {1, 300, 300, 300, 300}, {2, 118, 118, 118, 118},
                   {1, 15, 4097, 72, 72}, {1, 16, 4096, 16, 4096}}) {
        jpeg[13] = c.unit;
        WriteBe16(&jpeg[14], c.x);
        WriteBe16(&jpeg[16], c.y);
        NPXMemoryFile file = MemoryFileOf(jpeg);
        NPXJPEGImageDocFile doc;
        doc.AttachFile(&file);
        ASSERT_EQ(doc.EnsureInfo(0), 0);
        int16_t x = 0, y = 0;
        doc.GetResolution(1, &x, &y);
        EXPECT_EQ(x, c.dpiX) << int(c.unit) << " " << c.x;
        EXPECT_EQ(y, c.dpiY) << int(c.unit) << " " << c.y;
    }
}

// Pillow writes a four-component CMYK file. Both EnsureInfo and Read must refuse it with
// ImageFailed and leave the state at ImageUnsupported.
TEST_F(JpegTest, FourComponentFilesAreRefused) {
    ASSERT_TRUE(RunPython("import sys\nfrom PIL import Image\n"
                          "Image.new('CMYK', (8, 8), (10, 20, 30, 40)).save(sys.argv[1])\n",
                          dir.Path("cmyk.jpg")));
    NPXDiskFile file(dir.Path("cmyk.jpg"));
    NPXJPEGImageDocFile doc;
    doc.AttachFile(&file);
    EXPECT_EQ(doc.EnsureInfo(0), ImageFailed);
    EXPECT_EQ(doc.GetState(), ImageUnsupported);
    DibRaster sink;
    sink.Create(kKindRgb, 8, 8, nullptr);
    EXPECT_EQ(doc.Read(&sink, nullptr), ImageFailed);
    EXPECT_EQ(doc.GetState(), ImageUnsupported);
}

TEST_F(JpegTest, AnEmptyFileIsALibraryErrorAndSaysSo) {
    // With the debug variable set, the library's own message must reach stderr, and the failure
    // must be reported as ImageNoMemory.
    setenv("DORVELT_DEBUG", "1", 1);
    NPXMemoryFile file = MemoryFileOf({});
    NPXJPEGImageDocFile doc;
    doc.AttachFile(&file);
    testing::internal::CaptureStderr();
    EXPECT_EQ(doc.EnsureInfo(0), ImageNoMemory);
    std::string said = testing::internal::GetCapturedStderr();
    unsetenv("DORVELT_DEBUG");
    EXPECT_EQ(doc.GetState(), ImageNoMemory);
    EXPECT_NE(said.find("Empty input file\n"), std::string::npos) << said;
}

TEST_F(JpegTest, ATruncatedFileDecodesToItsEndLikeDjpeg) {
    std::vector<uint8_t> jpeg = Cjpeg(Picture(kKindRgb, 80, 64), false);
    // Keeping two thirds of the bytes, the library only warns, so the read succeeds with ImageOK
    // and the pixels still equal what djpeg makes of the same bytes.
    jpeg.resize(jpeg.size() * 2 / 3);
    setenv("DORVELT_DEBUG", "1", 1);
    testing::internal::CaptureStderr();
    int state = -1;
    auto image = ReadJpeg(MemoryFileOf(jpeg), &state);
    std::string said = testing::internal::GetCapturedStderr();
    unsetenv("DORVELT_DEBUG");
    ASSERT_TRUE(image);
    EXPECT_EQ(state, ImageOK);
    EXPECT_NE(said.find("Premature end of JPEG file"), std::string::npos) << said;
    EXPECT_TRUE(ToRgb(*image).rgb == Djpeg(jpeg).rgb);
}

TEST_F(JpegTest, ThePreviewIsTheEmbeddedThumbnail) {
    RgbPicture small = Picture(kKindRgb, 16, 12);
    std::vector<uint8_t> thumbnail = Cjpeg(small, false);
    std::vector<uint8_t> greyThumbnail = Cjpeg(small, true);
    std::vector<uint8_t> main = Cjpeg(Picture(kKindRgb, 120, 90), false);
    struct Case { const char* what; std::vector<uint8_t> file; int state; PixelKind kind; };
    std::vector<uint8_t> damaged = {'X', 'Y', 'Z', 0};
    // Code 0x10 is a JPEG-coded JFXX thumbnail, the only kind expected to load. Codes 0x11
    // (palette) and 0x13 (RGB), a missing segment, and an undecodable one must each leave no
    // image.
    for (const Case& c :
         {Case{"colour", WithThumbnail(main, thumbnail), ImageOK, kKindRgb},
          {"grey", WithThumbnail(main, greyThumbnail), ImageOK, kKindGray},
          {"none", main, ImageNoThumbnail, 0},
          {"palette thumbnail", WithThumbnail(main, thumbnail, 0x11), ImageNoThumbnail, 0},
          {"RGB thumbnail", WithThumbnail(main, thumbnail, 0x13), ImageNoThumbnail, 0},
          {"damaged", WithThumbnail(main, damaged), ImageNoMemory, 0}}) {
        SCOPED_TRACE(c.what);
        NPXMemoryFile file = MemoryFileOf(c.file);
        NPXJPEGImageDocFile doc;
        doc.AttachFile(&file);
        doc.LoadPreview();
        EXPECT_EQ(doc.GetState(), c.state);
        // IsPreview stays 1 whether or not a thumbnail was found.
        EXPECT_EQ(doc.IsPreview(), 1);
        // The document goes on describing the picture itself, whatever became of the preview.
        EXPECT_EQ(doc.GetWidth(), 120);
        EXPECT_EQ(doc.GetHeight(), 90);
        EXPECT_EQ(doc.GetColorModel(), kKindRgb);
        ASSERT_EQ(doc.GetImage() != nullptr, c.state == ImageOK);
        if (c.state != ImageOK) continue;
        EXPECT_EQ(doc.GetImage()->kind, c.kind);
        EXPECT_TRUE(ToRgb(*doc.GetImage()).rgb ==
                    Djpeg(c.kind == kKindGray ? greyThumbnail : thumbnail).rgb);
        // The picture itself still reads as djpeg sees it.
        auto image = ReadJpeg(file);
        ASSERT_TRUE(image);
        EXPECT_TRUE(ToRgb(*image).rgb == Djpeg(c.file).rgb);
    }
}

TEST_F(JpegTest, OnlyGreyAndRgbPicturesAreWritten) {
    struct Case { PixelKind kind; int w, h; int state; };
    // Palette, bilevel and BGR sources are unsupported, and a zero width counts as a bad file. All
    // of these are refused before the disk file exists.
    for (Case c : {Case{kKindPalette, 4, 4, ImageUnsupported}, {kKindBilevel, 4, 4, ImageUnsupported},
                   {kKindBgr, 4, 4, ImageUnsupported}, {kKindRgb, 0, 4, ImageBadFile}}) {
        Palette palette(2);
        DibRaster image;
        image.Create(c.kind, c.w, c.h, &palette);
        NPXDiskFile file(dir.Path("no.jpg"));
        NPXJPEGImageDocFile doc;
        doc.AttachFile(&file);
        EXPECT_EQ(doc.Write(&image, nullptr), ImageFailed);
        EXPECT_EQ(doc.GetState(), c.state) << c.kind;
        EXPECT_EQ(file.Exists(), 0) << "refused before the file is made";
    }
    NPXJPEGImageDocFile doc;
    // A null source is refused as a bad file even with no file attached.
    EXPECT_EQ(doc.Write(nullptr, nullptr), ImageFailed);
    EXPECT_EQ(doc.GetState(), ImageBadFile);
}

TEST_F(JpegTest, AFailedWriteIsALibraryError) {
    auto image = MakePicture(kKindRgb, 200, 200);
    NPXMemoryFile file;
    // Under a 4096-byte block limit the 200x200 write fails as a library error. Lifting the limit
    // lets the same memory file take a full write.
    SetBlockAllocationLimit(4096);
    EXPECT_EQ(WriteJpeg(image.get(), file), ImageNoMemory);
    SetBlockAllocationLimit(SIZE_MAX);
    ASSERT_EQ(WriteJpeg(image.get(), file), 0);
    EXPECT_GT(Psnr(ToRgb(*ReadJpeg(file)), ToRgb(*image)), 30) << "memory files serve alike";
}

TEST_F(JpegTest, CancelStopsTheDecode_AndOtherSinksGetConvertedRows) {
    std::vector<uint8_t> jpeg = Cjpeg(Picture(kKindRgb, 40, 40), false);
    NPXMemoryFile file = MemoryFileOf(jpeg);
    NPXJPEGImageDocFile doc;
    doc.AttachFile(&file);
    DibRaster rgb, grey;
    rgb.Create(kKindRgb, 40, 40, nullptr);
    grey.Create(kKindGray, 40, 40, nullptr);
    SimpleProgress progress;
    // Cancelling on the first query still takes two queries in all before Read returns
    // ImageCancelled.
    progress.cancelAfterQueries = 1;
    EXPECT_EQ(doc.Read(&rgb, &progress), ImageCancelled);
    EXPECT_EQ(progress.cancelQueries, 2);
    SimpleProgress whole;
    // The same document reads again after a cancel, and the progress reaches a total of 100.
    EXPECT_EQ(doc.Read(&rgb, &whole), 0);
    EXPECT_EQ(whole.total, 100);

    ASSERT_EQ(doc.Read(&grey, nullptr), 0);
    RgbPicture colour = Djpeg(jpeg), levels = ToRgb(grey);
    for (size_t i = 0; i < colour.rgb.size(); i += 3)
        ASSERT_EQ(levels.rgb[i], (77 * colour.rgb[i] + 150 * colour.rgb[i + 1] +
                                  29 * colour.rgb[i + 2]) >> 8) << i;

    // An image that cannot take rows at all.
    RasterImage none;
    // The sink's kind lies past the kinds the test uses, so it takes no rows, and Read fails with
    // ImageSinkFailed.
    none.kind = kKindYcc + 5;
    EXPECT_EQ(doc.Read(&none, nullptr), ImageFailed);
    EXPECT_EQ(doc.GetState(), ImageSinkFailed);
}

TEST_F(JpegTest, ABorrowedFileIsReadWhereItStands) {
    std::vector<uint8_t> bytes(100, 0xAA);
    std::vector<uint8_t> jpeg = Cjpeg(Picture(kKindRgb, 24, 10), false);
    bytes.insert(bytes.end(), jpeg.begin(), jpeg.end());
    NPXMemoryFile file = MemoryFileOf(bytes);
    ASSERT_EQ(file.Open(modeRead), 1);
    // The JPEG starts after 100 bytes of 0xAA, so the borrowed file must be read from where it
    // stands, not from offset 0.
    file.Seek(kSeekStart, 100);
    NPXJPEGImageDocFile doc;
    doc.BorrowFile(&file);
    EXPECT_EQ(doc.EnsureInfo(0), 0);
    EXPECT_EQ(doc.GetWidth(), 24);
    // Reading the header moved the position, so the file is sought back to 100 before Decode,
    // which starts at the current position.
    file.Seek(kSeekStart, 100);
    DibRaster sink;
    sink.Create(kKindRgb, 24, 10, nullptr);
    EXPECT_EQ(doc.Decode(&sink, nullptr), 0);
    EXPECT_TRUE(ToRgb(sink).rgb == Djpeg(jpeg).rgb);
    doc.ReleaseFile();
}

TEST_F(JpegTest, DamagedFilesFailCleanly) {
    std::vector<uint8_t> good = Cjpeg(Picture(kKindRgb, 30, 20), false);
    // Frame headers claiming sizes beyond what a document describes or the pixel cap allows.
    int state = -1;
    for (uint16_t side : {60000, 20000}) {
        std::vector<uint8_t> huge = good;
        // In a 0xFFC0 frame header, the height sits at offset 5 and the width at offset 7. Both
        // sides are set to the same value, and at 60000 or 20000 the file must be refused as
        // unsupported.
        for (size_t i = 2; i + 9 < huge.size(); ++i)
            if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
                WriteBe16(&huge[i + 5], side);
                WriteBe16(&huge[i + 7], side);
            }
        NPXMemoryFile file = MemoryFileOf(huge);
        NPXJPEGImageDocFile doc;
        doc.AttachFile(&file);
        EXPECT_EQ(doc.EnsureInfo(0), ImageFailed) << side;
        EXPECT_EQ(doc.GetState(), ImageUnsupported) << side;
    }
    // A lone start marker and a BMP header both end as library errors.
    EXPECT_FALSE(ReadJpeg(MemoryFileOf({0xFF, 0xD8, 0xFF}), &state));
    EXPECT_EQ(state, ImageNoMemory);
    EXPECT_FALSE(ReadJpeg(MemoryFileOf({'B', 'M', 0, 0}), &state));
    EXPECT_EQ(state, ImageNoMemory);

    // The fixed seed makes the 300 damaged files the same on every run. Each round changes one to
    // four bytes among the first 400, and in one round in three also truncates the file.
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> damaged = good;
        for (int n = rng() % 4 + 1; n > 0; --n)
            damaged[rng() % std::min<size_t>(damaged.size(), 400)] = static_cast<uint8_t>(rng());
        if (rng() % 3 == 0) damaged.resize(rng() % damaged.size());
        ReadJpeg(MemoryFileOf(damaged), &state);
        EXPECT_TRUE(state == ImageOK || state == ImageNoMemory || state == ImageUnsupported ||
                    state == ImageSinkFailed)
            << state;
        NPXMemoryFile file = MemoryFileOf(damaged);
        NPXJPEGImageDocFile doc;
        doc.AttachFile(&file);
        // Reading the preview of the damaged bytes is also exercised; its state is not checked.
        doc.LoadPreview();
    }
}
