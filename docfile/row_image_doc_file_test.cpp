/*
 * Tests the row-document base with a made-up format whose hooks record the blocks they see, and a
 * memory file that counts opens and closes. Each test drives Read, Write, EnsureInfo or
 * LoadPreview. It then checks the state left behind, the block heights and the bytes moved. It
 * also checks that every open is matched by a close and every successful begin by an end hook.
 */
#include "docfile/row_image_doc_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <vector>

#include "docfile/memory_file.h"
#include "raster/dib_raster.h"

namespace {

// A memory file that counts how often it is opened and closed, copies included.
class CountingFile : public NPXMemoryFile {
public:
    // The counters live outside the file, so clones made with Clone count into the same ints.
    explicit CountingFile(int* o, int* c) : opens(o), closes(c) {}
    std::unique_ptr<NPXFile> Clone() const override {
        return std::make_unique<CountingFile>(opens, closes);
    }
    int Open(int mode) override {
        ++*opens;
        // Every open adds modeCreate, so the file starts a fresh empty block each time and needs
        // no data beforehand.
        return NPXMemoryFile::Open(mode | modeCreate);
    }
    // Close only counts and does nothing else.
    void Close() override { ++*closes; }
    int* opens;
    int* closes;
};

// A row format of its own: rows are made up (reading) or kept (writing), and every hook can
// be told to fail.
class FakeRowDoc : public NPXRowImageDocFile {
public:
    FakeRowDoc() : NPXRowImageDocFile(0x10099) {}
    std::unique_ptr<NPXDocumentFile> Clone() const override {
        // Copies through the private copy constructor, layout and failure settings included.
        return std::unique_ptr<NPXDocumentFile>(new FakeRowDoc(*this));
    }

    int16_t WriteBegin(TransferRequest* r) override {
        // A nonzero beginResult is returned as is, and nothing else is set up.
        if (beginResult) return beginResult;
        // There is one destination, the source itself, so rows go out unscaled and unconverted.
        r->destinations[0] = r->source;
        r->destinationCount = 1;
        r->rowCodes[0] = r->source.bitsPerPixel == 24 ? 7 : 1;
        written.clear();
        return 0;
    }
    int16_t WriteFormatBegin(TransferRequest*) override { return 0; }
    int16_t WriteRows(TransferRequest* r) override {
        blocks.push_back({r->firstRow, r->rowCount});
        // blocks counts from 1 after the push, so failAtBlock 1 fails the first block and 0 never
        // fails.
        if (static_cast<int>(blocks.size()) == failAtBlock) return rowsResult;
        // Only the bytes of the rows in this block are kept, rowCount times bytesPerRow.
        written.insert(written.end(), r->rows,
                       r->rows + static_cast<size_t>(r->rowCount) * r->destinations[0].bytesPerRow);
        return r->rowCount;
    }
    int16_t WriteFormatEnd(TransferRequest*) override { return 0; }
    int16_t WriteEnd(TransferRequest*) override {
        ++ends;
        return 0;
    }
    int16_t ReadBegin(TransferRequest* r) override {
        if (beginResult) return beginResult;
        r->source = layout;
        r->destinations[0] = layout;
        r->destinationCount = 1;
        r->rowCodes[0] = layout.bitsPerPixel == 24 ? 7 : 1;
        // The palette gets a count of 2 and entry 1 set to {1, 2, 3}, which ReadInfo turns into
        // the document's palette.
        if (r->palette) {
            r->palette->count = 2;
            r->palette->entries[1] = {1, 2, 3};
        }
        return 0;
    }
    int16_t ReadFormatBegin(TransferRequest*) override { return 0; }
    int16_t ReadRows(TransferRequest* r) override {
        blocks.push_back({r->firstRow, r->rowCount});
        if (static_cast<int>(blocks.size()) == failAtBlock) return rowsResult;
        for (int i = 0; i < r->rowCount; ++i)
            for (int x = 0; x < layout.bytesPerRow; ++x)
                r->rows[i * layout.bytesPerRow + x] = Sample(r->firstRow + i, x);
        return r->rowCount;
    }
    int16_t ReadFormatEnd(TransferRequest*) override { return 0; }
    int16_t ReadEnd(TransferRequest*) override {
        ++ends;
        return 0;
    }
    int16_t ReadHeader(int, ImageFormat* d, TransferRequest* r) override {
        ++headerReads;
        // Fails under the same setting as ReadBegin, so header and read tests share one switch.
        if (beginResult) return 0;
        TransferRequest own;
        own.palette = r->palette;
        // Runs ReadBegin on a request of its own that shares the caller's palette, so the header
        // and the rows describe one layout.
        ReadBegin(&own);
        *d = own.source;
        return 1;
    }
    int16_t ReadThumbnail(int, ImageFormat* f, UniqueBlock* rows) override {
        if (!thumbnail) return 0;
        *f = thumbnailFormat;
        rows->reset(AllocateBlock(thumbnailBytes));
        BlockLock lock(*rows);
        // Byte i holds i modulo 256, which the preview test compares after the image round trip.
        for (size_t i = 0; i < thumbnailBytes; ++i) lock.Bytes()[i] = static_cast<uint8_t>(i);
        return 1;
    }

    // For row 1, byte 2 this gives 11; values wrap at 256.
    static uint8_t Sample(int row, int x) { return static_cast<uint8_t>(row * 5 + x * 3); }

    ImageFormat layout;
    int16_t beginResult = 0;
    int failAtBlock = 0;
    int16_t rowsResult = 0;
    int ends = 0;
    int headerReads = 0;
    std::vector<std::pair<int, int>> blocks;
    std::vector<uint8_t> written;
    bool thumbnail = false;
    ImageFormat thumbnailFormat;
    size_t thumbnailBytes = 0;

    using NPXImageDocFile::described;
    using NPXImageDocFile::xResolution;

private:
    FakeRowDoc(const FakeRowDoc&) = default;
};

ImageFormat Rgb(int16_t w, int16_t h) {
    ImageFormat f;
    f.colorType = kColorRgb;
    f.bitsPerPixel = 24;
    f.width = w;
    f.height = h;
    f.xResolution = f.yResolution = 150;
    f.bytesPerRow = RowBytes(24, w);
    return f;
}

class RowDocTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The counters are fixture members, so they outlive this local file and any clone of it.
        CountingFile file(&opens, &closes);
        doc.AttachFile(&file);
        // 640 RGB pixels make 1920 bytes a row, so reads go in blocks of 64 rows.
        doc.layout = Rgb(640, 150);
    }
    int opens = 0, closes = 0;
    FakeRowDoc doc;
};

// An image that takes rows, or refuses them as one whose memory cannot be locked.
class RefusingSink : public DibRaster {
public:
    explicit RefusingSink(bool r) : refuse(r) {}
    int PutRows(const uint8_t* buffer, int stride, const Rect& rect, ChannelFormat format,
                int flags) override {
        // A refusing sink reports an error through SetError instead of storing the rows.
        return refuse ? SetError(kReasonNotOffered)
                      : DibRaster::PutRows(buffer, stride, rect, format, flags);
    }
    bool refuse;
};

// A progress callback that stops after a given number of questions.
class StopAfter : public SimpleProgress {
public:
    explicit StopAfter(int n) { cancelAfterQueries = n; }
};

}  // namespace

TEST(BlockHeight, AboutOneHundredTwentyEightKibibytesInPowersOfTwo) {
    struct Case { int32_t bytes; int rows; };
    // 0 counts as 1 byte, and 0x30000 gives a quotient of 0 that is raised to 1. 1024 fits exactly
    // 128 rows, while 1025 gives 127, rounded down to 64.
    for (Case c : {Case{1, 128}, {0, 128}, {1920, 64}, {3000, 32}, {0x20000, 1}, {0x30000, 1},
                   {1024, 128}, {1025, 64}})
        EXPECT_EQ(BlockHeight(c.bytes), c.rows) << c.bytes;
}

TEST_F(RowDocTest, ReadGivesEveryBlockToTheImageAndReportsProgress) {
    DibRaster sink;
    ASSERT_EQ(sink.Create(kKindRgb, 640, 150, nullptr), kImageOk);
    SimpleProgress progress;
    ASSERT_EQ(doc.Read(&sink, &progress), 0);
    EXPECT_EQ(doc.GetState(), ImageOK);
    // 150 rows in blocks of 64 leave a last block of 22.
    EXPECT_EQ(doc.blocks, (std::vector<std::pair<int, int>>{{0, 64}, {64, 64}, {128, 22}}));
    EXPECT_EQ(progress.total, 100);
    // ShouldStop is asked once per block.
    EXPECT_EQ(progress.cancelQueries, 3);
    std::vector<uint8_t> row(1920);
    // Rows 63 and 64 sit on either side of the first block boundary, and 149 is the last row.
    for (int y : {0, 63, 64, 149}) {
        sink.GetRect(row.data(), 1920, Rect{0, static_cast<int16_t>(y), 640,
                                            static_cast<int16_t>(y + 1)}, 0, 1);
        for (int x : {0, 1, 1919}) EXPECT_EQ(row[x], FakeRowDoc::Sample(y, x)) << y << "," << x;
    }
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(doc.ends, 1);
}

TEST_F(RowDocTest, ReadFailuresEndInTheirStateAndCloseTheFile) {
    struct Case {
        const char* what;
        int16_t begin;
        int failAt;
        int16_t rows;
        bool refusingSink;
        int stopAfter;
        int state;
        int folded;
    };
    // A Read that ends cancelled returns 1, and other failures return ImageFailed. Hook failures
    // set at block 2 let one block through first.
    for (Case c : {Case{"begin", kHookBadFile, 0, 0, false, -1, ImageBadFile, ImageFailed},
                   {"short read", 0, 2, kHookShortTransfer, false, -1, ImageBadFile, ImageFailed},
                   {"hook cancels", 0, 2, kHookCancelled, false, -1, ImageCancelled, 1},
                   {"sink refuses", 0, 0, 0, true, -1, ImageSinkFailed, ImageFailed},
                   {"user cancels", 0, 0, 0, false, 1, ImageCancelled, 1}}) {
        SCOPED_TRACE(c.what);
        opens = closes = doc.ends = 0;
        doc.blocks.clear();
        doc.beginResult = c.begin;
        doc.failAtBlock = c.failAt;
        doc.rowsResult = c.rows;
        RefusingSink sink(c.refusingSink);
        sink.Create(kKindRgb, 640, 150, nullptr);
        StopAfter progress(c.stopAfter);
        EXPECT_EQ(doc.Read(&sink, &progress), c.folded);
        EXPECT_EQ(doc.GetState(), c.state);
        EXPECT_EQ(closes, opens);
        // When begin fails, no end hook exists yet, so ends stays 0.
        EXPECT_EQ(doc.ends, c.begin ? 0 : 1) << "the end hook frees what begin took";
        if (c.stopAfter >= 0) {
            // With stopAfter 1, two blocks are read before Read stops.
            EXPECT_EQ(doc.blocks.size(), 2u);
        }
    }
    FakeRowDoc noFile;
    DibRaster sink;
    // A document with no file attached fails at the open.
    EXPECT_EQ(noFile.Read(&sink, nullptr), ImageFailed);
    EXPECT_EQ(noFile.GetState(), ImageOpenFailed);
}

TEST_F(RowDocTest, WriteTakesRowsFromTheImageInBlocks) {
    DibRaster source;
    // 100 RGB pixels take 300 bytes a row, so BlockHeight gives 128 rows and 300 rows split into
    // 128, 128 and 44.
    ASSERT_EQ(source.Create(kKindRgb, 100, 300, nullptr), kImageOk);
    std::vector<uint8_t> rows(300 * 300);
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<uint8_t>(i * 13);
    source.PutRect(rows.data(), 300, Rect{0, 0, 100, 300}, 0, 1, 0);
    source.resolution = 200;
    ASSERT_EQ(doc.SetInfoFromImage(&source), 1);
    ASSERT_EQ(doc.Write(&source, nullptr), 0);
    EXPECT_EQ(doc.blocks, (std::vector<std::pair<int, int>>{{0, 128}, {128, 128}, {256, 44}}));
    // The format receives exactly the bytes put into the image, so nothing is converted or scaled
    // on the way.
    EXPECT_TRUE(doc.written == rows);
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(doc.ends, 1);
}

TEST_F(RowDocTest, WriteFailuresEndInTheirStateAndCloseTheFile) {
    DibRaster source;
    source.Create(kKindRgb, 20, 10, nullptr);
    struct Case { const char* what; int16_t begin; int failAt; int16_t rows; int state; };
    // Any negative begin result, the memory one included, ends as ImageBadFile. Ten rows of 20
    // pixels make a single block, so failAt 1 fails that block.
    for (Case c : {Case{"begin", kHookNoMemory, 0, 0, ImageBadFile},
                   {"short write", 0, 1, kHookShortTransfer, ImageBadFile},
                   {"hook cancels", 0, 1, kHookCancelled, ImageCancelled}}) {
        SCOPED_TRACE(c.what);
        opens = closes = 0;
        doc.blocks.clear();
        doc.beginResult = c.begin;
        doc.failAtBlock = c.failAt;
        doc.rowsResult = c.rows;
        doc.SetInfoFromImage(&source);
        doc.Write(&source, nullptr);
        EXPECT_EQ(doc.GetState(), c.state);
        EXPECT_EQ(closes, opens);
    }
    doc.beginResult = 0;
    doc.failAtBlock = 0;

    // An image without storage cannot deliver rows.
    RasterImage empty;
    empty.width = 20;
    empty.height = 10;
    doc.SetInfoFromImage(&empty);
    // The file has been opened by this point, and ImageSourceFailed comes only from GetRect.
    EXPECT_EQ(doc.Write(&empty, nullptr), ImageFailed);
    EXPECT_EQ(doc.GetState(), ImageSourceFailed);

    // Nothing to write, or a layout no row format takes: refused before the file is made.
    opens = 0;
    // A zero-size picture fails the width check before the file is opened.
    RasterImage zero;
    doc.SetInfoFromImage(&zero);
    EXPECT_EQ(doc.Write(&zero, nullptr), ImageFailed);
    EXPECT_EQ(doc.GetState(), ImageBadFile);
    EXPECT_EQ(doc.Write(nullptr, nullptr), ImageFailed);
    DibRaster ycc;
    ycc.Create(kKindYcc, 4, 4, nullptr);
    doc.SetInfoFromImage(&ycc);
    EXPECT_EQ(doc.Write(&ycc, nullptr), ImageFailed);
    EXPECT_EQ(doc.GetState(), ImageUnsupported);
    // None of the three refused writes opened the file.
    EXPECT_EQ(opens, 0);
}

TEST_F(RowDocTest, ReadInfoDescribesOnceWithModelAndPalette) {
    struct Case { int16_t type; int model; };
    for (Case c : {Case{kColorRgb, kKindRgb}, {kColorBilevel, kKindBilevel},
                   {kColorGray, kKindGray}, {kColorPalette, kKindPalette},
                   {kColorFourSamples, -1}}) {
        FakeRowDoc d;
        CountingFile file(&opens, &closes);
        d.AttachFile(&file);
        d.layout = Rgb(30, 20);
        d.layout.colorType = c.type;
        if (c.model < 0) {
            EXPECT_EQ(d.EnsureInfo(0), ImageFailed);
            EXPECT_EQ(d.GetState(), ImageUnsupported);
            continue;
        }
        EXPECT_EQ(d.GetColorModel(), c.model);
        EXPECT_EQ(d.GetWidth(), 30);
        EXPECT_EQ(d.GetHeight(), 20);
        // Several getters ran, yet the header was read only once.
        EXPECT_EQ(d.headerReads, 1) << "described once";
        int16_t x = 0, y = 0;
        EXPECT_EQ(d.GetResolution(0, &x, &y), 0);
        EXPECT_EQ(d.GetResolution(1, &x, &y), 1);
        EXPECT_EQ(x, 150);
        const Palette* p = d.GetPalette();
        EXPECT_EQ(p != nullptr, c.model == kKindPalette);
        if (p) {
            EXPECT_EQ(p->count, 2);
            EXPECT_EQ(p->entries[1], (RgbTriple{1, 2, 3}));
        }
    }
    // With the header failing, nothing is described, and the file is still closed.
    FakeRowDoc bad;
    CountingFile file(&opens, &closes);
    bad.AttachFile(&file);
    bad.beginResult = kHookBadFile;
    EXPECT_EQ(bad.EnsureInfo(0), ImageFailed);
    EXPECT_EQ(bad.GetState(), ImageBadFile);
    EXPECT_EQ(bad.described, 0);
    EXPECT_EQ(closes, opens);
}

TEST_F(RowDocTest, PreviewFromTheThumbnailTheFileCarries) {
    struct Case { int16_t bits; size_t bytes; int found; int state; PixelKind kind; };
    for (Case c : {Case{24, 4 * 3 * 3, 1, ImageOK, kKindRgb}, {8, 4 * 3, 1, ImageOK, kKindGray},
                   {16, 4 * 3 * 2, 1, ImageUnsupported, 0}, {24, 20, 1, ImageBadFile, 0},
                   {24, 0, 0, ImageBadFile, 0}}) {
        doc.thumbnail = c.found;
        doc.thumbnailFormat = Rgb(4, 3);
        doc.thumbnailFormat.bitsPerPixel = c.bits;
        doc.thumbnailBytes = c.bytes;
        // An image set before each LoadPreview shows that a failing preview leaves none behind.
        doc.SetImage(std::make_unique<DibRaster>());
        doc.LoadPreview();
        EXPECT_EQ(doc.IsPreview(), 1);
        EXPECT_EQ(doc.GetState(), c.state) << c.bits << " " << c.bytes;
        ASSERT_EQ(doc.GetImage() != nullptr, c.state == ImageOK);
        if (!doc.GetImage()) continue;
        RasterImage& image = *doc.GetImage();
        EXPECT_EQ(image.kind, c.kind);
        EXPECT_EQ(image.width, 4);
        EXPECT_EQ(image.height, 3);
        uint8_t rows[36];
        // The stride is the width times bytes per pixel, so byte i of the thumbnail block comes
        // back as byte i here.
        image.GetRect(rows, 4 * (c.bits / 8), Rect{0, 0, 4, 3}, 0, 1);
        for (size_t i = 0; i < c.bytes; ++i) EXPECT_EQ(rows[i], i);
    }
}
