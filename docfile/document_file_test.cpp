#include <gtest/gtest.h>

#include <vector>

#include "docfile/bmp_doc_file.h"
#include "docfile/memory_file.h"
#include "raster/dib_raster.h"

namespace {

class LineRecorder : public DrawingDevice {
public:
    void DrawLine(int x0, int y0, int x1, int y1) override { lines.push_back({x0, y0, x1, y1}); }
    std::vector<std::vector<int>> lines;
};

std::unique_ptr<DibRaster> Image(int w, int h) {
    auto image = std::make_unique<DibRaster>();
    image->Create(kKindRgb, w, h, nullptr);
    return image;
}

}  // namespace

TEST(ImageDocument, StateFoldsToZeroOneTwoOrSeven) {
    NPXBMPImageDocFile doc;
    for (int code = 0; code <= 12; ++code) {
        int folded = code <= 2 ? code : 7;
        EXPECT_EQ(doc.SetState(code), folded) << code;
        EXPECT_EQ(doc.GetState(), code);
    }
}

TEST(ImageDocument, DrawCrossesTheRectangleOut) {
    NPXBMPImageDocFile doc;
    LineRecorder device;
    doc.Draw(device, Rect{10, 20, 110, 70});
    EXPECT_EQ(device.lines, (std::vector<std::vector<int>>{{10, 20, 110, 70}, {110, 20, 10, 70}}));
}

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
        EXPECT_EQ(r, c.in) << "no image, no change";
        doc.SetImage(Image(c.w, c.h));
        doc.FitRectangle(r);
        EXPECT_EQ(r, c.out) << c.w << "x" << c.h << " in " << c.in.Width() << "x" << c.in.Height();
    }
}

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
    EXPECT_EQ(doc.GetState(), ImageOK);
    EXPECT_EQ(doc.GetHeight(), 34);
    EXPECT_EQ(doc.GetColorModel(), kKindPalette);
    ASSERT_NE(doc.GetPalette(), nullptr);
    EXPECT_EQ(*doc.GetPalette(), palette);
    int16_t x = 0, y = 0;
    doc.GetResolution(1, &x, &y);
    EXPECT_EQ(x, 300);
    EXPECT_EQ(y, 300);
}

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
    EXPECT_EQ(file.Write("x", 1), 1);
    NPXBMPImageDocFile doc;
    doc.BorrowFile(&file);
    doc.ReleaseFile();
    EXPECT_EQ(doc.GetFile(), nullptr);
    EXPECT_EQ(file.Write("y", 1), 1);
}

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
    EXPECT_EQ(doc.EnsureInfo(0), ImageFailed);
    EXPECT_EQ(doc.GetState(), ImageOpenFailed);
}
