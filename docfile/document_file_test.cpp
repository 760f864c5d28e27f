/*
 * Exercises the image document classes through the BMP and JPEG documents over memory files. It
 * checks state folding, the default crossed-out drawing, fitting rectangles to an attached image,
 * description from an image, deep clones, and borrowed versus attached files. It also covers
 * thumbnails and reading into a raster of another kind. A line-recording device and small raster
 * builders feed the checks. Thumbnails are compared with a box average of the same document read
 * at full size.
 */
#include <gtest/gtest.h>

#include <vector>

#include "docfile/bmp_doc_file.h"
#include "docfile/jpeg_doc_file.h"
#include "docfile/memory_file.h"
#include "docfile/test_peers.h"
#include "raster/dib_raster.h"

namespace {

// Records every DrawLine call as its four coordinates, in order, so a test can compare the exact
// line sequence; fills and rows are ignored.
class LineRecorder : public DrawingDevice {
public:
    void DrawLine(int x0, int y0, int x1, int y1) override { lines.push_back({x0, y0, x1, y1}); }
    void FillSolid(const Rect&, SystemColour) override {}
    void PutBgrRow(int, int, int, const uint8_t*) override {}
    std::vector<std::vector<int>> lines;
};

// An RGB raster of the given size with no palette; the tests that attach it only use its
// proportions and width.
std::unique_ptr<DibRaster> Image(int w, int h) {
    auto image = std::make_unique<DibRaster>();
    image->Create(kKindRgb, w, h, nullptr);
    return image;
}

}  // namespace

// Each code from 0 to 12 goes in: SetState returns the folded value while GetState keeps the raw
// one, e.g. code 5 returns 7 but GetState gives 5.
TEST(ImageDocument, StateFoldsToZeroOneTwoOrSeven) {
    NPXBMPImageDocFile doc;
    for (int code = 0; code <= 12; ++code) {
        // Mirrors the folding rule: 0, 1 and 2 come back unchanged, every larger code comes back
        // as 7.
        int folded = code <= 2 ? code : 7;
        EXPECT_EQ(doc.SetState(code), folded) << code;
        EXPECT_EQ(doc.GetState(), code);
    }
}

// A document without a picture of its own draws the two diagonals. For {10,20,110,70} the first
// line runs from the top-left to the bottom-right corner, the second from the top-right to the
// bottom-left.
TEST(ImageDocument, DrawCrossesTheRectangleOut) {
    NPXBMPImageDocFile doc;
    LineRecorder device;
    doc.Draw(device, Rect{10, 20, 110, 70});
    EXPECT_EQ(device.lines, (std::vector<std::vector<int>>{{10, 20, 110, 70}, {110, 20, 10, 70}}));
}

// Worked case: 640x480 has ratio 1.333; in 56x56 the width stays 56 and the height is
// int(56/1.333)=42, so dy=(56-42)/2=7 gives {0,7,56,49}. In 100x20 the height 75 is clamped to 20
// and the width becomes int(20*1.333)=26, so dx=37 gives {37,0,63,20}.
TEST(ImageDocument, FitRectangleCentresTheImageProportions) {
    struct Case { int w, h; Rect in, out; };
    for (Case c : {Case{640, 480, {0, 0, 56, 56}, {0, 7, 56, 49}},
                   {480, 640, {0, 0, 56, 56}, {7, 0, 49, 56}},
                   {100, 100, {5, 5, 61, 61}, {5, 5, 61, 61}},
                   {480, 640, {0, 0, 20, 100}, {2, 40, 18, 60}},
                   // Cells that are far from square: the result stays inside them.
                   {640, 480, {0, 0, 100, 20}, {37, 0, 63, 20}},
                   {480, 640, {0, 0, 100, 20}, {42, 0, 58, 20}}}) {
        NPXBMPImageDocFile doc;
        Rect r = c.in;
        doc.FitRectangle(r);
        // With no image attached FitRectangle returns at once, so the same r goes unchanged into
        // the fitted call below.
        EXPECT_EQ(r, c.in) << "no image, no change";
        doc.SetImage(Image(c.w, c.h));
        doc.FitRectangle(r);
        EXPECT_EQ(r, c.out) << c.w << "x" << c.h << " in " << c.in.Width() << "x" << c.in.Height();
    }
}

// A null source returns 0 and changes nothing. A real source copies size, kind, palette and one
// resolution for both axes, and marks the document described, so the getters never read a header
// (none is attached).
TEST(ImageDocument, SetInfoFromImageDescribesTheDocument) {
    NPXBMPImageDocFile doc;
    EXPECT_EQ(doc.SetInfoFromImage(nullptr), 0);
    Palette palette(3);
    palette.entries[2] = {9, 8, 7};
    DibRaster image;
    image.Create(kKindPalette, 12, 34, &palette);
    image.resolution = 300;
    EXPECT_EQ(doc.SetInfoFromImage(&image), 1);
    EXPECT_EQ(doc.GetWidth(), 12) << "described: no header is read";
    // GetWidth's EnsureInfo finds the document described and stores ImageOK, which is why the
    // state reads OK here.
    EXPECT_EQ(doc.GetState(), ImageOK);
    EXPECT_EQ(doc.GetHeight(), 34);
    EXPECT_EQ(doc.GetColorModel(), kKindPalette);
    ASSERT_NE(doc.GetPalette(), nullptr);
    EXPECT_EQ(*doc.GetPalette(), palette);
    int16_t x = 0, y = 0;
    // Page 1 is the first page accepted; a page below 1 returns 0 and leaves x and y untouched.
    doc.GetResolution(1, &x, &y);
    EXPECT_EQ(x, 300);
    EXPECT_EQ(y, 300);
}

// The copy is deep: its file and image are new objects with the same contents. Its state starts at
// ImageOK because the copy constructors never copy `state`.
TEST(ImageDocument, CloneIsDeepAndStartsInStateZero) {
    NPXBMPImageDocFile doc;
    NPXMemoryFile file;
    file.Open(modeCreate | modeWrite);
    file.Write("BM", 2);
    doc.AttachFile(&file);
    doc.SetImage(Image(3, 2));
    DibRaster image;
    image.Create(kKindRgb, 5, 6, nullptr);
    doc.SetInfoFromImage(&image);
    // A failure state is set on purpose, so the copy's ImageOK shows that the state is not carried
    // over.
    doc.SetState(ImageBadFile);
    auto copy = doc.Clone();
    ASSERT_TRUE(copy);
    auto* c = static_cast<NPXBMPImageDocFile*>(copy.get());
    EXPECT_EQ(c->GetState(), ImageOK);
    EXPECT_EQ(c->GetTypeCode(), kBmpTypeCode);
    EXPECT_EQ(c->GetWidth(), 5);
    ASSERT_NE(c->GetFile(), nullptr);
    EXPECT_NE(c->GetFile(), doc.GetFile());
    EXPECT_EQ(c->GetFile()->GetSize(), 2u);
    ASSERT_NE(c->GetImage(), nullptr);
    EXPECT_NE(c->GetImage(), doc.GetImage());
    EXPECT_EQ(c->GetImage()->width, 3);
}

// A borrowing document uses the caller's file object itself, while a clone still gets a file of
// its own. When the borrower is destroyed without ReleaseFile, DestroyFile skips the delete
// because of the borrowed flag.
TEST(ImageDocument, ABorrowedFileStaysWithItsOwner) {
    NPXMemoryFile file;
    file.Open(modeCreate | modeWrite);
    {
        NPXBMPImageDocFile doc;
        doc.BorrowFile(&file);
        EXPECT_EQ(doc.GetFile(), &file);
        auto copy = doc.Clone();  // owns a copy of its own
        ASSERT_TRUE(copy);
        EXPECT_NE(copy->GetFile(), &file);
    }  // the document goes without releasing the file: it must not destroy it
    // The successful write proves the file object outlived the borrowing document and is still
    // open.
    EXPECT_EQ(file.Write("x", 1), 1);
    NPXBMPImageDocFile doc;
    doc.BorrowFile(&file);
    // ReleaseFile drops the pointer and the borrowed flag without touching the file, which stays
    // writable.
    doc.ReleaseFile();
    EXPECT_EQ(doc.GetFile(), nullptr);
    EXPECT_EQ(file.Write("y", 1), 1);
}

// AttachFile stores a clone each time, destroying the previous one. Attaching b (never opened,
// empty) replaces a's copy, and nullptr clears the file and still returns true.
TEST(ImageDocument, AttachingAFileKeepsACopyAndReplacesTheOldOne) {
    NPXBMPImageDocFile doc;
    NPXMemoryFile a, b;
    a.Open(modeCreate | modeWrite);
    a.Write("aaa", 3);
    EXPECT_TRUE(doc.AttachFile(&a));
    EXPECT_NE(doc.GetFile(), &a);
    EXPECT_EQ(doc.GetFile()->GetSize(), 3u);
    EXPECT_TRUE(doc.AttachFile(&b));
    EXPECT_EQ(doc.GetFile()->GetSize(), 0u);
    EXPECT_TRUE(doc.AttachFile(nullptr));
    EXPECT_EQ(doc.GetFile(), nullptr);
    // With no file the header cannot be read: the call returns the folded ImageFailed while
    // GetState keeps ImageOpenFailed.
    EXPECT_EQ(doc.EnsureInfo(0), ImageFailed);
    EXPECT_EQ(doc.GetState(), ImageOpenFailed);
}

namespace {

// The average of each block of source pixels that a thumbnail pixel stands for.
RgbPicture BoxShrink(const RgbPicture& p, int w, int h) {
    // Averages, for each output pixel and channel, the source block [x0,x1) x [y0,y1). For 640 to
    // 96 columns, x=0 covers 0..6 and x=1 covers 6..13. The max keeps each block at least one
    // pixel wide when the output is not smaller.
    RgbPicture out;
    out.width = w;
    out.height = h;
    out.rgb.resize(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                int x0 = x * p.width / w, x1 = std::max(x0 + 1, (x + 1) * p.width / w);
                int y0 = y * p.height / h, y1 = std::max(y0 + 1, (y + 1) * p.height / h);
                long sum = 0;
                for (int yy = y0; yy < y1; ++yy)
                    for (int xx = x0; xx < x1; ++xx) sum += p.rgb[(yy * p.width + xx) * 3 + c];
                // The sum of up to a whole block of bytes fits a long; dividing by the block's
                // pixel count gives the mean.
                out.rgb[(y * w + x) * 3 + c] = static_cast<uint8_t>(sum / ((x1 - x0) * (y1 - y0)));
            }
    return out;
}

// Plain ramps, which any way of shrinking shows alike.
std::unique_ptr<DibRaster> Ramps(PixelKind kind, int w, int h) {
    Palette palette(16);
    for (int i = 0; i < 16; ++i)
        palette.entries[i] = {static_cast<uint8_t>(i * 17), static_cast<uint8_t>(255 - i * 17), 99};
    auto image = std::make_unique<DibRaster>();
    image->Create(kind, w, h, &palette);
    // RGB rows take three bytes per pixel; palette and grey rows take one byte, an index or a
    // level.
    int bpp = kind == kKindRgb ? 3 : 1;
    std::vector<uint8_t> rows(static_cast<size_t>(w) * h * bpp);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rows[(static_cast<size_t>(y) * w + x) * bpp];
            if (kind == kKindRgb) {
                // RGB rows get three ramps: across, down and diagonal. Palette rows step through
                // indices 0..15 across the width, and grey rows ramp along the diagonal.
                p[0] = static_cast<uint8_t>(x * 255 / w);
                p[1] = static_cast<uint8_t>(y * 255 / h);
                p[2] = static_cast<uint8_t>((x + y) * 255 / (w + h));
            } else if (kind == kKindPalette) {
                p[0] = static_cast<uint8_t>(x * 16 / w);
            } else {
                p[0] = static_cast<uint8_t>((x + y) * 255 / (w + h));
            }
        }
    // The whole picture is stored in one call from the packed rows, with a row stride of w*bpp.
    image->PutRect(rows.data(), w * bpp, Rect{0, 0, static_cast<int16_t>(w), static_cast<int16_t>(h)},
                   0, 1, 0);
    return image;
}

}  // namespace

// Expected sizes follow min(96/w, 96/h), with no enlarging. 640x480 gives 0.15, so 96x72. 10x1000
// gives 0.096, and int(0.96)=0 is raised to 1. 300x120 gives 0.32, so 96x38. 50x40 and 30x20 stay
// as they are. A palette picture gets an RGB thumbnail, a grey one a grey thumbnail.
TEST(ImageDocument, ThumbnailsFitNinetySixWithoutEnlarging) {
    struct Case { PixelKind kind; int w, h; bool jpeg; int tw, th; PixelKind thumbKind; };
    for (Case c : {Case{kKindRgb, 640, 480, false, 96, 72, kKindRgb},
                   {kKindPalette, 200, 100, false, 96, 48, kKindRgb},
                   {kKindRgb, 10, 1000, false, 1, 96, kKindRgb},
                   {kKindRgb, 50, 40, false, 50, 40, kKindRgb},
                   {kKindGray, 300, 120, true, 96, 38, kKindGray},
                   {kKindGray, 30, 20, true, 30, 20, kKindGray}}) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.w << "x" << c.h);
        auto picture = Ramps(c.kind, c.w, c.h);
        std::unique_ptr<NPXImageDocFile> doc;
        if (c.jpeg) doc = std::make_unique<NPXJPEGImageDocFile>();
        else doc = std::make_unique<NPXBMPImageDocFile>();
        NPXMemoryFile file;
        // The picture is written through a borrowed empty memory file. The document is then
        // switched to an attached copy of the written bytes, so MakeThumbnail reads from a file
        // the document owns.
        doc->BorrowFile(&file);
        doc->SetInfoFromImage(picture.get());
        ASSERT_EQ(doc->Write(picture.get(), nullptr), 0);
        doc->ReleaseFile();
        doc->AttachFile(&file);

        ASSERT_EQ(doc->MakeThumbnail(), 0);
        RasterImage* thumbnail = doc->GetImage();
        ASSERT_NE(thumbnail, nullptr);
        EXPECT_EQ(thumbnail->kind, c.thumbKind);
        EXPECT_EQ(thumbnail->width, c.tw);
        EXPECT_EQ(thumbnail->height, c.th);
        // What the document reads at full size, shrunk by averaging, is what the thumbnail
        // shows; a small picture is shown as it is. (One column shows one sample, no average.)
        if (c.tw == 1) continue;
        DibRaster full;
        // The full-size read goes into a raster of the thumbnail's kind, so both sides go through
        // the same kind conversion before comparison.
        full.Create(c.thumbKind, c.w, c.h, nullptr);
        ASSERT_EQ(doc->Read(&full, nullptr), 0);
        RgbPicture want = BoxShrink(ToRgb(full), c.tw, c.th), got = ToRgb(*thumbnail);
        // An unshrunk thumbnail must match byte for byte; a shrunk one need only stay above a PSNR
        // of 28 against the box average.
        if (c.tw == c.w) EXPECT_TRUE(got.rgb == want.rgb);
        else EXPECT_GT(Psnr(got, want), 28);
    }
    // With no file, MakeThumbnail fails inside EnsureInfo and returns the folded ImageFailed,
    // while the state keeps ImageOpenFailed.
    NPXBMPImageDocFile noFile;
    EXPECT_EQ(noFile.MakeThumbnail(), ImageFailed);
    EXPECT_EQ(noFile.GetState(), ImageOpenFailed);
}

// A palette picture written to a BMP document and read back into an RGB raster must give the same
// RGB pixels as the original converted directly.
TEST(ImageDocument, ReadingIntoAnImageOfAnotherKindConverts) {
    auto picture = MakePicture(kKindPalette, 20, 10, 5);
    NPXBMPImageDocFile doc;
    NPXMemoryFile file;
    doc.BorrowFile(&file);
    doc.SetInfoFromImage(picture.get());
    ASSERT_EQ(doc.Write(picture.get(), nullptr), 0);
    DibRaster rgb;
    rgb.Create(kKindRgb, 20, 10, nullptr);
    ASSERT_EQ(doc.Read(&rgb, nullptr), 0);
    EXPECT_TRUE(ToRgb(rgb).rgb == ToRgb(*picture).rgb);
    doc.ReleaseFile();
}
