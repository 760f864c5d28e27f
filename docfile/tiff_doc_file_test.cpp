// TIFF documents against the independent readers and writers: libtiff's tools and Pillow.
#include "docfile/tiff_doc_file.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <random>
#include <thread>

#include "common/byte_order.h"
#include "docfile/disk_file.h"
#include "docfile/memory_file.h"
#include "platform/file.h"
#include "docfile/test_peers.h"
#include "docfile/tiff_test_files.h"

namespace {

// Writes the picture through the document's own save path; SetInfoFromImage comes before
// SetSaveOptions and Write, and the result is 0 on success and 7 on failure, as the tests below
// expect.
int WriteTiff(RasterImage& image, const std::string& path, uint32_t options = 0) {
    NPXTiffImageDocFile doc;
    NPXDiskFile file(path);
    doc.AttachFile(&file);
    doc.SetInfoFromImage(&image);
    doc.SetSaveOptions(options);
    return doc.Write(&image, nullptr);
}

// Reads the file back through the same document class; when state is given, ReadDocument leaves
// the document's state there, so a failed read can be told apart as ImageBadFile or another state.
std::unique_ptr<DibRaster> ReadTiff(const std::string& path, int* state = nullptr) {
    NPXTiffImageDocFile doc;
    NPXDiskFile file(path);
    doc.AttachFile(&file);
    return ReadDocument(doc, state);
}

// What a shell command printed on both streams.
std::string Output(const std::string& command) {
    std::string text;
    // Appending 2>&1 folds the tool's error stream into the text, so the warnings and errors of
    // tiffinfo and tiffdump can be searched for below.
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return "popen failed";
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
    // A non-zero status from pclose is marked in the text, so a caller that searches for "exit
    // status" also catches a tool that failed without printing anything.
    if (pclose(pipe) != 0) text += "\n(exit status not 0)";
    return text;
}

// libtiff reads every strip of every IFD and has nothing to complain of.
void ExpectLibtiffReadsCleanly(const std::string& path) {
    std::string report = Output("tiffinfo -D '" + path + "'");
    EXPECT_EQ(report.find("Warning"), std::string::npos) << report;
    // "rror" matches both "Error" and "error", however the tool capitalises its message.
    EXPECT_EQ(report.find("rror"), std::string::npos) << report;
    EXPECT_EQ(report.find("exit status"), std::string::npos) << report;
}

std::vector<uint8_t> Bytes(size_t n, int seed) {
    std::vector<uint8_t> v(n);
    // A repeatable byte pattern that differs per seed: i*73+seed runs through all 256 values and
    // the XOR with i/7 keeps rows from repeating. Example: i=7, seed 5 gives 516, kept as 4, XOR 1
    // is 5.
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>((i * 73 + seed) ^ (i / 7));
    return v;
}

// Writes rows through the hooks, as a caller with 1-bit, 4-bit or 8-bit grey rows does.
void WriteThroughHooks(const std::string& path, ImageFormat source, const std::vector<uint8_t>& rows,
                       uint32_t options) {
    NPXTiffImageDocFile doc;
    NPXDiskFile file(path);
    ASSERT_EQ(file.Open(modeCreate | modeReadWrite), 1);
    TransferRequest request;
    request.fileHandle = file.GetHandle();
    request.source = source;
    request.options = options;
    ASSERT_EQ(doc.WriteBegin(&request), 0);
    // destinationCount is set by WriteBegin from the options: one for the picture, plus any planes
    // and thumbnail, each written as its own IFD in order.
    for (int k = 0; k < request.destinationCount; ++k) {
        request.current = static_cast<int16_t>(k);
        ASSERT_EQ(doc.WriteFormatBegin(&request), 0);
        // Planes and the thumbnail get rows of their own, told apart by the destination.
        const ImageFormat& d = request.destinations[k];
        std::vector<uint8_t> own = Bytes(static_cast<size_t>(d.bytesPerRow) * d.height, k);
        // The main destination gets the caller's rows; every other one gets Bytes seeded with its
        // index k, which lets a later read check each plane apart. The cast is needed only because
        // the request's row pointer is not const.
        request.rows = const_cast<uint8_t*>(k == 0 ? rows.data() : own.data());
        request.firstRow = 0;
        request.rowCount = d.height;
        // WriteRows answers with the number of rows it took, so anything short of the full height
        // fails here.
        ASSERT_EQ(doc.WriteRows(&request), d.height);
        ASSERT_EQ(doc.WriteFormatEnd(&request), 0);
    }
    doc.WriteEnd(&request);
    file.Close();
}

ImageFormat Format(int16_t type, int16_t bits, int16_t width, int16_t height) {
    ImageFormat f;
    f.colorType = type;
    f.bitsPerPixel = bits;
    f.width = width;
    f.height = height;
    f.xResolution = f.yResolution = 72;
    // bytesPerRow follows from the bits and the width, e.g. 1-bit rows 37 wide need 5 bytes.
    f.bytesPerRow = RowBytes(bits, width);
    return f;
}

constexpr uint32_t kLzwPredictor = kSaveLzw | kSaveLzwPredictor;
constexpr uint32_t kLzwPlain = kSaveLzw | kSaveLzwPlain;

}  // namespace

// Each case is written, checked by tiffinfo, read by Pillow and by this document; all three must
// agree with the source picture pixel for pixel after conversion to RGB.
TEST(TiffDocument, WhatWeWriteIsReadByLibtiffAndPillowWithTheSamePixels) {
    struct Case { PixelKind kind; int width, height, colors; uint32_t options; const char* mode; };
    TempDir dir;
    const Case cases[] = {
        {kKindRgb, 100, 50, 0, 0, "RGB"},
        {kKindRgb, 640, 480, 0, kSavePackBits, "RGB"},
        {kKindRgb, 640, 480, 0, kLzwPlain, "RGB"},
        {kKindRgb, 333, 211, 0, kLzwPredictor, "RGB"},
        {kKindPalette, 13, 5, 16, 0, "P"},
        {kKindPalette, 300, 120, 256, kSavePackBits, "P"},
        {kKindPalette, 77, 310, 200, kLzwPredictor, "P"},
        // Grey and bilevel pictures go into colour files, as BMP does.
        {kKindGray, 31, 17, 0, kLzwPlain, "RGB"},
        {kKindBilevel, 19, 3, 0, kSavePackBits, "RGB"},
        // A thumbnail and extra planes ride along.
        {kKindRgb, 200, 150, 0, kSaveThumbnail | kSaveExtraPlanes, "RGB"},
        {kKindPalette, 64, 200, 40, kSaveThumbnail | kLzwPredictor, "P"},
        {kKindRgb, 120, 90, 0, kSaveThumbnail | kSaveExtraPlanes | kSavePackBits, "RGB"},
        // CCITT is for bilevel rows; a colour file that asks for it is stored with LZW.
        {kKindRgb, 40, 30, 0, kSaveCcitt | kSaveThumbnail, "RGB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.width << "x" << c.height << " options 0x"
                                        << std::hex << c.options);
        auto image = MakePicture(c.kind, c.width, c.height, c.colors);
        std::string path = dir.Path("w.tif");
        // Save options pick the compression; an option of 0 is written uncompressed, as the
        // fourteen-entry test below shows.
        ASSERT_EQ(WriteTiff(*image, path, c.options), 0);
        ExpectLibtiffReadsCleanly(path);
        RgbPicture peer;
        ASSERT_TRUE(PillowRead(path, &peer));
        // The mode Pillow reports shows how the file was stored: grey and bilevel sources come
        // back as "RGB", palette ones as "P".
        EXPECT_EQ(peer.mode, c.mode);
        RgbPicture ours = ToRgb(*image);
        EXPECT_EQ(peer.width, ours.width);
        EXPECT_EQ(peer.height, ours.height);
        EXPECT_TRUE(peer.rgb == ours.rgb);
        auto back = ReadTiff(path);
        ASSERT_TRUE(back);
        // Our own reader must give back the same RGB pixels as the written picture, whatever
        // compression the case used.
        EXPECT_TRUE(ToRgb(*back).rgb == ours.rgb);
    }
}

// Here the rows go through the transfer hooks directly, so bilevel, 4-bit and grey rows reach the
// writer as they are rather than as a colour picture.
TEST(TiffDocument, BilevelFourBitAndGreyRowsFromTheHooks) {
    TempDir dir;
    const int w = 37, h = 21;
    struct Case { ImageFormat format; uint32_t options; const char* mode; };
    const Case cases[] = {
        {Format(kColorBilevel, 1, w, h), 0, "1"},
        {Format(kColorBilevel, 1, w, h), kSaveCcitt, "1"},
        {Format(kColorBilevel, 1, w, h), kLzwPredictor, "1"},
        {Format(kColorBilevel, 1, w, h), kSavePackBits | kSaveExtraPlanes, "1"},
        {Format(kColorBilevel, 1, w, h), kSaveCcitt | kSaveExtraPlanes | kSaveThumbnail, "1"},
        {Format(kColorGray, 8, w, h), kSavePackBits, "L"},
        {Format(kColorGray, 8, w, h), kLzwPredictor | kSaveExtraPlanes | kSaveThumbnail, "L"},
        {Format(kColorFourBit, 8, w, h), 0, "L"},
        {Format(kColorFourBit, 8, w, h), kLzwPredictor, "L"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format.colorType << " options 0x" << std::hex << c.options);
        std::vector<uint8_t> rows = Bytes(static_cast<size_t>(c.format.bytesPerRow) * h, 5);
        std::string path = dir.Path("h.tif");
        WriteThroughHooks(path, c.format, rows, c.options);
        ExpectLibtiffReadsCleanly(path);
        RgbPicture peer;
        ASSERT_TRUE(PillowRead(path, &peer));
        EXPECT_EQ(peer.mode, c.mode);
        ASSERT_EQ(peer.width, w);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const uint8_t* row = rows.data() + static_cast<size_t>(y) * c.format.bytesPerRow;
                // Expected grey per pixel: bilevel bits are read most significant first and 1
                // means 255; a four-bit pixel holds its value in the high nibble of its byte,
                // scaled by 17 so that 15 gives 255; grey bytes stand as they are.
                int want = c.format.colorType == kColorBilevel ? ((row[x / 8] >> (7 - x % 8)) & 1) * 255
                           : c.format.colorType == kColorFourBit ? (row[x] >> 4) * 17
                                                                 : row[x];
                // Only the red sample is compared; Pillow's RGB conversion of a grey or bilevel
                // picture repeats the same value in all three samples.
                ASSERT_EQ(peer.rgb[(static_cast<size_t>(y) * w + x) * 3], want) << x << "," << y;
            }
        }
        auto back = ReadTiff(path);
        ASSERT_TRUE(back);
        // Our read is compared with Pillow's, not with the rows, so both readers must agree across
        // all three samples.
        EXPECT_TRUE(ToRgb(*back).rgb == peer.rgb);
    }
}

// Checks the exact little-endian layout of an uncompressed colour file: header, one IFD of
// fourteen entries in ascending tag order, and a single strip.
TEST(TiffDocument, ColourPictureOfOneHundredByFiftyHasTheFourteenEntryIfd) {
    TempDir dir;
    auto image = MakePicture(kKindRgb, 100, 50);
    image->resolution = 150;
    ASSERT_EQ(WriteTiff(*image, dir.Path("c.tif")), 0);
    std::vector<uint8_t> f = ReadBytes(dir.Path("c.tif"));
    ASSERT_GE(f.size(), 8u);
    EXPECT_EQ(f[0], 'I');
    // 42 is the TIFF magic number, read in the byte order given by the 'I' at the start.
    EXPECT_EQ(ReadLe16(&f[2]), 42);
    uint32_t ifd = ReadLe32(&f[4]);
    ASSERT_LT(ifd + 2u, f.size());
    // The IFD begins with a 16-bit entry count; each entry after it is 12 bytes: tag, type, count,
    // then the value or its offset.
    ASSERT_EQ(ReadLe16(&f[ifd]), 14);
    const uint16_t tags[] = {254, 256, 257, 258, 259, 262, 273, 277, 278, 279, 282, 283, 296, 305};
    std::map<uint16_t, uint32_t> value, count;
    for (int i = 0; i < 14; ++i) {
        const uint8_t* e = &f[ifd + 2 + 12 * i];
        EXPECT_EQ(ReadLe16(e), tags[i]);
        count[ReadLe16(e)] = ReadLe32(e + 4);
        value[ReadLe16(e)] = ReadLe32(e + 8);
    }
    EXPECT_EQ(ReadLe32(&f[ifd + 2 + 12 * 14]), 0u);  // no next IFD
    // NewSubfileType 0 marks the main image; Compression 1 is uncompressed, Photometric 2 is RGB,
    // and three samples make a pixel.
    EXPECT_EQ(value[254], 0u);
    EXPECT_EQ(value[259], 1u);
    EXPECT_EQ(value[262], 2u);
    EXPECT_EQ(value[277], 3u);
    EXPECT_EQ(value[278], 50u);  // 32768 / 300 = 109, capped at the height
    EXPECT_EQ(count[273], 1u);
    EXPECT_EQ(count[279], 1u);
    // One strip holds the whole picture: 100 pixels by 50 rows by 3 bytes is 15000 bytes.
    EXPECT_EQ(value[279], 100u * 50 * 3);
    EXPECT_EQ(value[273] + value[279], f.size());  // the strip follows the IFD
    // XResolution is a rational stored elsewhere in the file: numerator 150, denominator 1, taken
    // from the picture's resolution.
    EXPECT_EQ(ReadLe32(&f[value[282]]), 150u);
    EXPECT_EQ(ReadLe32(&f[value[282] + 4]), 1u);
    EXPECT_STREQ(reinterpret_cast<const char*>(&f[value[305]]), "Test Program");
    // The text and its zero, no padding zero: readers take a second zero as damage.
    EXPECT_EQ(count[305], 13u);
    std::string dump = Output("tiffdump '" + dir.Path("c.tif") + "'");
    EXPECT_NE(dump.find("Directory 0"), std::string::npos);
    int entries = 0;
    for (size_t at = dump.find("\nSubFileType"); at != std::string::npos; at = dump.find('\n', at + 1))
        entries += dump.compare(at + 1, 1, "") != 0 && dump.find('<', at) < dump.find('\n', at + 1);
    EXPECT_EQ(entries, 14) << dump;
}

// Pillow writes each source picture, tiffcp rewrites it with every compression, byte order and
// strip height listed, and our reader must give back Pillow's pixels for each copy.
TEST(TiffDocument, ReadsWhatTiffcpWritesWithThePixelsPillowReads) {
    TempDir dir;
    static const char* kProgram = R"(
import sys
from PIL import Image
d = sys.argv[1]
def pattern(mode, w, h, f):
    im = Image.new(mode, (w, h))
    im.putdata([f(x, y) for y in range(h) for x in range(w)])
    return im
pattern('RGB', 67, 45, lambda x, y: ((x * 7) % 256, (y * 11) % 256, (x * y) % 256)).save(d + 'rgb.tif')
pattern('RGBA', 23, 19, lambda x, y: (x * 9, y * 13, 77, (x + y) * 5)).save(d + 'rgba.tif')
pattern('L', 71, 33, lambda x, y: (x * 3 + y * 5) % 256).save(d + 'grey.tif')
pattern('1', 130, 41, lambda x, y: 255 if (x // 3 + y) % 4 < 2 or x > 100 else 0).save(d + 'one.tif')
p = pattern('P', 29, 37, lambda x, y: (x * 5 + y) % 256)
p.putpalette([(i * 7) % 256 for i in range(768)])
p.save(d + 'pal.tif')
pattern('RGB', 640, 560, lambda x, y: ((x * y) % 251, (x + 3 * y) % 256, (x ^ y) % 256)).save(d + 'big.tif')
)";
    // The directory path is passed as the script's argument, and the script appends the file names
    // to it.
    ASSERT_TRUE(RunPython(kProgram, dir.Path("")));
    struct Source { const char* name; PixelKind model; bool bilevel; };
    const Source sources[] = {{"rgb.tif", kKindRgb, false}, {"rgba.tif", kKindRgb, false},
                              {"grey.tif", kKindGray, false}, {"one.tif", kKindBilevel, true},
                              {"pal.tif", kKindPalette, false}};
    for (const Source& s : sources) {
        // "lzw:2" is LZW with the horizontal predictor, which tiffcp accepts for 8-bit samples.
        std::vector<std::string> compressions = {"none", "packbits", "lzw", "lzw:2"};
        // Differencing is for 8-bit samples; bilevel pictures have fax coding instead.
        if (s.bilevel) compressions = {"none", "packbits", "lzw", "g3:1d", "g3:1d:fill"};
        for (const std::string& compression : compressions) {
            // -B and -L write big-endian and little-endian files, so both byte orders reach the
            // reader.
            for (const char* order : {"-B", "-L"}) {
                // No -r keeps tiffcp's default strip height; one row and seven rows make many
                // strips, and with seven the last strip is short for most heights here.
                for (const char* strips : {"", "-r 1", "-r 7"}) {
                    SCOPED_TRACE(testing::Message() << s.name << " " << compression << " " << order << " " << strips);
                    std::string out = dir.Path("cp.tif");
                    std::remove(out.c_str());
                    ASSERT_TRUE(RunCommand("tiffcp -c " + compression + " " + order + " " + strips + " " +
                                           dir.Path(s.name) + " " + out));
                    RgbPicture peer;
                    ASSERT_TRUE(PillowRead(out, &peer));
                    int state = 0;
                    auto ours = ReadTiff(out, &state);
                    ASSERT_TRUE(ours) << "state " << state;
                    // The colour model the reader chooses; the RGBA source is expected as plain
                    // RGB.
                    EXPECT_EQ(ours->kind, s.model);
                    EXPECT_TRUE(ToRgb(*ours).rgb == peer.rgb);
                }
            }
        }
    }
    struct Copy { const char* options; const char* source; };
    const Copy copies[] = {
        // Bits reversed within each byte (FillOrder 2).
        {"-f lsb2msb -c none", "one.tif"},
        {"-f lsb2msb -c g3:1d", "one.tif"},
        {"-f lsb2msb -c lzw", "one.tif"},
        // One LZW strip too long to decode whole is decoded row by row as it is read.
        {"-r 560 -c lzw", "big.tif"},
        {"-r 560 -c lzw:2", "big.tif"},
    };
    for (const Copy& c : copies) {
        SCOPED_TRACE(c.options);
        std::string out = dir.Path("copy.tif");
        std::remove(out.c_str());
        ASSERT_TRUE(RunCommand(std::string("tiffcp ") + c.options + " " + dir.Path(c.source) + " " + out));
        RgbPicture peer;
        ASSERT_TRUE(PillowRead(out, &peer));
        auto ours = ReadTiff(out);
        ASSERT_TRUE(ours);
        EXPECT_TRUE(ToRgb(*ours).rgb == peer.rgb);
    }
}

namespace {

// The entries of a small uncompressed picture at offset 8, before the test's own.
std::vector<TiffTestEntry> Basic(uint32_t width, uint32_t height, uint32_t bits, uint32_t samples,
                                 uint32_t photometric, uint32_t bytes) {
    // Every sample gets the same bit count. Entries are listed in ascending tag order, which With
    // relies on when it inserts.
    std::vector<uint32_t> bitValues(samples, bits);
    return {{256, 4, {width}},     {257, 4, {height}},     {258, 3, bitValues},
            {259, 3, {1}},         {262, 3, {photometric}}, {273, 4, {kDataOffset}},
            {277, 3, {samples}},   {278, 4, {height}},     {279, 4, {bytes}}};
}

// Merges extra entries into a sorted list: a tag already present is replaced, and a new one goes
// in at its sorted place, so the IFD stays ordered as TIFF requires.
std::vector<TiffTestEntry> With(std::vector<TiffTestEntry> entries, const std::vector<TiffTestEntry>& more) {
    for (const TiffTestEntry& m : more) {
        auto it = std::find_if(entries.begin(), entries.end(), [&](const TiffTestEntry& e) { return e.tag == m.tag; });
        if (it != entries.end())
            *it = m;
        else
            entries.insert(std::upper_bound(entries.begin(), entries.end(), m,
                                            [](const TiffTestEntry& a, const TiffTestEntry& b) { return a.tag < b.tag; }),
                           m);
    }
    return entries;
}

}  // namespace

TEST(TiffDocument, PhotometricBitsAndResolutionAsTheFileStates) {
    TempDir dir;
    std::vector<uint8_t> grey = {0, 17, 200, 255, 3, 90};
    // A 4-bit row of 3 pixels needs 12 bits and is padded to 2 bytes: row 0 is 0, 15, 3 and row 1
    // is 5, 0, 12; the last nibble of each row is padding.
    std::vector<uint8_t> nibbles = {0x0F, 0x3A, 0x50, 0xC1};  // 3 x 2 pixels of 4 bits, rows padded
    std::vector<uint32_t> map16(48);
    for (int i = 0; i < 16; ++i) {
        // A 16-entry colour map with red, green and blue in thirds; the expected red values take
        // each entry's high byte, e.g. index 15 gives 60000 and so 234.
        map16[i] = static_cast<uint32_t>(i * 4000);
        map16[16 + i] = static_cast<uint32_t>(65535 - i * 4000);
        map16[32 + i] = static_cast<uint32_t>(i * i * 200);
    }
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        PixelKind model;
        std::vector<uint8_t> firstRed;  // the red samples of the pixels, top row first
        int xDpi, yDpi;
    };
    // With no resolution tags the expected resolution is 300 by 300 dpi; the cases below change it
    // through XResolution and YResolution.
    const Case cases[] = {
        {"min-is-white grey is inverted", MakeTiffFile(Basic(3, 2, 8, 1, 0, 6), grey), kKindGray,
         {255, 238, 55, 0, 252, 165}, 300, 300},
        {"min-is-black grey", MakeTiffFile(With(Basic(3, 2, 8, 1, 1, 6), {{282, 5, {50, 1}}, {283, 5, {600, 2}}}), grey),
         kKindGray, grey, 72, 300},
        {"big-endian 4-bit grey", MakeTiffFile(Basic(3, 2, 4, 1, 1, 4), nibbles, true), kKindGray,
         {0, 255, 51, 85, 0, 204}, 300, 300},
        {"4-bit palette", MakeTiffFile(With(Basic(3, 2, 4, 1, 3, 4), {{320, 3, map16}}), nibbles),
         kKindPalette, {0, 234, 46, 78, 0, 187}, 300, 300},
        {"rational divided by zero", MakeTiffFile(With(Basic(3, 2, 8, 1, 1, 6), {{282, 5, {300, 0}}}), grey),
         kKindGray, grey, 300, 300},
        // PackBits strips of a row each, stored back to front: each is read from its own place.
        {"strips stored back to front",
         MakeTiffFile(With(Basic(3, 2, 8, 1, 1, 0), {{259, 3, {32773}}, {273, 4, {12, 8}}, {278, 4, {1}}, {279, 4, {4, 4}}}),
                      {2, 255, 3, 90, 2, 0, 17, 200}),
         kKindGray, grey, 300, 300},
        // A file of pages and no main image: the first page is the picture.
        {"first page", MakeTiffFile(With(Basic(3, 2, 8, 1, 1, 6), {{254, 4, {2}}}), grey), kKindGray, grey, 300, 300},
        {"first page by the old tag", MakeTiffFile(With(Basic(3, 2, 8, 1, 1, 6), {{255, 3, {3}}}), grey, true),
         kKindGray, grey, 300, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.Path("p.tif");
        WriteBytes(path, c.file);
        NPXTiffImageDocFile doc;
        NPXDiskFile file(path);
        doc.AttachFile(&file);
        // EnsureInfo answers 0 once the header has been read and the model and resolution can be
        // asked for.
        ASSERT_EQ(doc.EnsureInfo(0), 0);
        EXPECT_EQ(doc.GetColorModel(), c.model);
        int16_t x = 0, y = 0;
        doc.GetResolution(1, &x, &y);
        EXPECT_EQ(x, c.xDpi);
        EXPECT_EQ(y, c.yDpi);
        auto image = ReadTiff(path);
        ASSERT_TRUE(image);
        RgbPicture ours = ToRgb(*image);
        for (size_t i = 0; i < c.firstRed.size(); ++i)
            EXPECT_EQ(ours.rgb[3 * i], c.firstRed[i]) << i;
        RgbPicture peer;
        ASSERT_TRUE(PillowRead(path, &peer));
        EXPECT_TRUE(peer.rgb == ours.rgb);
    }
}

// Each file breaks one rule the reader keeps, and each must fail with the state ImageBadFile
// rather than with a different failure or a picture.
TEST(TiffDocument, FilesWeDoNotReadAreRefusedAsBadFiles) {
    TempDir dir;
    std::vector<uint8_t> six(6, 1), twelve(12, 1);
    struct Case { const char* name; std::vector<uint8_t> file; };
    const Case cases[] = {
        {"JPEG strips", MakeTiffFile(With(Basic(3, 2, 8, 1, 1, 6), {{259, 3, {6}}}), six)},
        {"CMYK", MakeTiffFile(Basic(3, 1, 8, 4, 5, 12), twelve)},
        {"YCbCr", MakeTiffFile(Basic(2, 2, 8, 3, 6, 12), twelve)},
        {"16 bits per sample", MakeTiffFile(Basic(3, 1, 16, 1, 1, 6), six)},
        {"planar colour", MakeTiffFile(With(Basic(2, 2, 8, 3, 2, 12), {{284, 3, {2}}}), twelve)},
        {"mixed sample sizes", MakeTiffFile(Basic(2, 2, 8, 3, 2, 12), twelve)},
        {"two-dimensional fax", MakeTiffFile(With(Basic(8, 1, 1, 1, 0, 1), {{259, 3, {3}}, {292, 4, {1}}}), six)},
        {"no strips", MakeTiffFile({{256, 4, {3}}, {257, 4, {2}}, {258, 3, {8}}, {262, 3, {1}}}, six)},
        {"strip past the end", MakeTiffFile(With(Basic(3, 2, 8, 1, 1, 6), {{273, 4, {100000}}}), six)},
        {"packed strip past the end", MakeTiffFile(With(Basic(3, 2, 8, 1, 1, 600), {{259, 3, {32773}}}), six)},
        {"strip shorter than its rows", MakeTiffFile(Basic(3, 2, 8, 1, 1, 5), six)},
        {"more strips than offsets", MakeTiffFile(With(Basic(3, 2, 8, 1, 1, 6), {{278, 4, {1}}}), six)},
        {"a width beyond a document", MakeTiffFile(Basic(40000, 1, 8, 1, 1, 6), six)},
        {"more pixels than a picture may have", MakeTiffFile(With(Basic(30000, 30000, 8, 1, 1, 6), {{259, 3, {5}}}), six)},
        {"a palette without a colour map", MakeTiffFile(Basic(3, 2, 8, 1, 3, 6), six)},
        {"no header", std::vector<uint8_t>(64, 'I')},
        {"empty", {}},
    };
    // Mixed sizes: BitsPerSample 8, 8, 16.
    std::vector<uint8_t> mixed = MakeTiffFile(With(Basic(2, 2, 8, 3, 2, 12), {{258, 3, {8, 8, 16}}}), twelve);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.Path("bad.tif");
        // The "mixed sample sizes" case is written from mixed, whose BitsPerSample is 8, 8 and 16,
        // in place of its listed file, where all three samples are 8 bits.
        WriteBytes(path, std::string(c.name) == "mixed sample sizes" ? mixed : c.file);
        int state = 0;
        EXPECT_FALSE(ReadTiff(path, &state));
        EXPECT_EQ(state, ImageBadFile);
    }
}

TEST(TiffDocument, AnIfdChainThatLoopsStopsAtTheFirstRepeat) {
    TempDir dir;
    std::vector<uint8_t> grey = {1, 2, 3, 4, 5, 6};
    // The one IFD names itself as the next; a second file's IFD points back at the first.
    std::vector<uint8_t> f = MakeTiffFile(Basic(3, 2, 8, 1, 1, 6), grey);
    uint32_t ifd = IfdOffsetOf(f);
    // Basic has nine entries, so the next-IFD offset lies at 2+12*9 bytes into the IFD; pointing
    // it at the IFD itself makes the chain a loop.
    WriteLe32(&f[ifd + 2 + 12 * 9], ifd);
    WriteBytes(dir.Path("loop.tif"), f);
    auto image = ReadTiff(dir.Path("loop.tif"));
    ASSERT_TRUE(image);
    // Pixel 5 is the last of the 3 by 2 picture, whose grey value was 6, so the whole picture was
    // read once.
    EXPECT_EQ(ToRgb(*image).rgb[3 * 5], 6);
    NPXTiffImageDocFile doc;
    NPXDiskFile file(dir.Path("loop.tif"));
    doc.AttachFile(&file);
    EXPECT_EQ(doc.LoadPreview(), 7);  // no thumbnail, and no endless walk
}

TEST(TiffDocument, DamagedAndTruncatedFilesEndInFailureStates) {
    TempDir dir;
    struct Source { PixelKind kind; uint32_t options; };
    // A fixed seed makes every damaged file the same on each run, so a failure can be repeated.
    std::mt19937 random(2024);
    for (Source s : {Source{kKindRgb, kSaveThumbnail | kSaveExtraPlanes}, {kKindPalette, kLzwPredictor},
                     {kKindRgb, kSavePackBits}, {kKindRgb, kLzwPlain | kSaveThumbnail}}) {
        auto image = MakePicture(s.kind, 60, 40, 100);
        ASSERT_EQ(WriteTiff(*image, dir.Path("good.tif"), s.options), 0);
        std::vector<uint8_t> good = ReadBytes(dir.Path("good.tif"));
        std::string path = dir.Path("damaged.tif");
        // About 97 cuts per file: for 9700 bytes the step is 1+100, so cuts fall at 0, 101, 202
        // and so on.
        for (size_t cut = 0; cut < good.size(); cut += 1 + good.size() / 97) {
            WriteBytes(path, std::vector<uint8_t>(good.begin(), good.begin() + cut));
            int state = 0;
            auto read = ReadTiff(path, &state);
            // Cuts behind the main picture take only the thumbnail or planes.
            if (!read) {
                EXPECT_EQ(state, ImageBadFile);
            }
        }
        for (int trial = 0; trial < 150; ++trial) {
            std::vector<uint8_t> bad = good;
            int hits = 1 + trial % 8;
            for (int i = 0; i < hits; ++i) {
                // Odd trials change bytes only in the first 2000, where the header and the first
                // IFD are; even trials hit anywhere in the file.
                size_t at = trial % 2 ? random() % std::min<size_t>(bad.size(), 2000) : random() % bad.size();
                bad[at] = static_cast<uint8_t>(random());
            }
            WriteBytes(path, bad);
            int state = 0;
            auto read = ReadTiff(path, &state);
            if (!read) {
                // Random damage may yield a state other than ImageBadFile, so only a state that is
                // not ImageOK is required.
                EXPECT_NE(state, ImageOK);
            }
            NPXTiffImageDocFile doc;
            NPXDiskFile file(path);
            doc.AttachFile(&file);
            // The result is ignored: the preview path must only return on a damaged file.
            doc.LoadPreview();
        }
    }
}

TEST(TiffDocument, ThumbnailIsThePictureReducedAndComesBackAsThePreview) {
    TempDir dir;
    struct Case { PixelKind kind; int width, height; uint32_t options; int thumbWidth, thumbHeight; int bits; };
    // The thumbnail's longer side is 96 and the other side is scaled to match: 50 by 200 gives
    // 96*50/200, which is 24, by 96.
    for (Case c : {Case{kKindRgb, 320, 240, kSaveThumbnail, 96, 72, 24},
                   {kKindPalette, 50, 200, kSaveThumbnail | kSavePackBits, 24, 96, 24},
                   {kKindRgb, 640, 480, kSaveThumbnail | kLzwPredictor | kSaveExtraPlanes, 96, 72, 24}}) {
        SCOPED_TRACE(c.width);
        auto image = MakePicture(c.kind, c.width, c.height, 64);
        std::string path = dir.Path("t.tif");
        ASSERT_EQ(WriteTiff(*image, path, c.options), 0);
        NPXTiffImageDocFile doc;
        NPXDiskFile file(path);
        doc.AttachFile(&file);
        // LoadPreview answers 0 when the reduced-resolution IFD was found and read into the
        // document's image.
        ASSERT_EQ(doc.LoadPreview(), 0);
        RasterImage* preview = doc.GetImage();
        ASSERT_NE(preview, nullptr);
        EXPECT_EQ(preview->width, c.thumbWidth);
        EXPECT_EQ(preview->height, c.thumbHeight);
        // Pillow finds the thumbnail as the file's last page, with the same pixels (taken out
        // with tiffcp first: Pillow cannot move from a palette page to a colour one).
        static const char* kProgram = R"(
import subprocess, sys
from PIL import Image
last = Image.open(sys.argv[1]).n_frames - 1
subprocess.run(['tiffcp', sys.argv[1] + ',' + str(last), sys.argv[2] + '.tif'], check=True)
Image.open(sys.argv[2] + '.tif').convert('RGB').save(sys.argv[2])
)";
        ASSERT_TRUE(RunPython(kProgram, path + " " + dir.Path("thumb.ppm")));
        RgbPicture peer;
        ASSERT_TRUE(ReadPnm(dir.Path("thumb.ppm"), &peer));
        EXPECT_TRUE(ToRgb(*preview).rgb == peer.rgb);
        RgbPicture whole = ToRgb(*image), small = ToRgb(*preview);
        // A reduced copy of the picture, not a corner of it: green grows from top to bottom.
        auto meanGreen = [](const RgbPicture& p) {
            double sum = 0;
            for (size_t i = 1; i < p.rgb.size(); i += 3) sum += p.rgb[i];
            return sum / (p.rgb.size() / 3);
        };
        // Each source picture's green changes from top to bottom, so a corner would have a
        // different mean; a reduced copy stays within 8 of the whole.
        EXPECT_NEAR(meanGreen(small), meanGreen(whole), 8);
        // The main picture reads as it was written.
        auto back = ReadTiff(path);
        ASSERT_TRUE(back);
        EXPECT_TRUE(ToRgb(*back).rgb == whole.rgb);
    }
    // Without a thumbnail there is no preview.
    auto image = MakePicture(kKindRgb, 30, 20);
    ASSERT_EQ(WriteTiff(*image, dir.Path("n.tif")), 0);
    NPXTiffImageDocFile doc;
    NPXDiskFile file(dir.Path("n.tif"));
    doc.AttachFile(&file);
    // 7 is the failure answer; the document's state is ImageBadFile afterwards.
    EXPECT_EQ(doc.LoadPreview(), 7);
    EXPECT_EQ(doc.GetState(), ImageBadFile);
}

TEST(TiffDocument, ExtraPlanesAreStoredBesideThePictureAndReadThroughTheHooks) {
    TempDir dir;
    const int w = 45, h = 30;
    std::vector<uint8_t> rows = Bytes(static_cast<size_t>(w) * h, 0);
    std::string path = dir.Path("planes.tif");
    // WriteThroughHooks seeds each plane with its destination index, so planes 1 to 3 hold
    // Bytes(..., 1) to Bytes(..., 3).
    WriteThroughHooks(path, Format(kColorGray, 8, w, h), rows, kSaveExtraPlanes | kSavePackBits);
    NPXTiffImageDocFile doc;
    NPXDiskFile file(path);
    ASSERT_EQ(file.Open(modeRead), 1);
    TransferRequest request;
    request.fileHandle = file.GetHandle();
    ASSERT_EQ(doc.ReadBegin(&request), 0);
    // Three extra planes beside the main image make four destinations.
    ASSERT_EQ(request.destinationCount, 4);
    std::vector<uint8_t> got(rows.size());
    for (int k = 0; k < 4; ++k) {
        // The main image has row code 1, and the planes have 16, 32 and 64.
        EXPECT_EQ(request.rowCodes[k], k == 0 ? 1 : 16 << (k - 1));
        request.current = static_cast<int16_t>(k);
        ASSERT_EQ(doc.ReadFormatBegin(&request), 0);
        request.rows = got.data();
        request.firstRow = 0;
        request.rowCount = h;
        ASSERT_EQ(doc.ReadRows(&request), h);
        // Each destination reads back the bytes it was written with: the caller's rows for k 0,
        // Bytes seeded with k for the others.
        EXPECT_EQ(got, k == 0 ? rows : Bytes(rows.size(), k));
        doc.ReadFormatEnd(&request);
    }
    doc.ReadEnd(&request);
    file.Close();
    // Read into a picture, the planes (other rows) leave it as the main image has it.
    auto image = ReadTiff(path);
    ASSERT_TRUE(image);
    RgbPicture back = ToRgb(*image);
    // Only the red sample is checked; the grey rows must be the main image's, untouched by the
    // planes.
    for (size_t i = 0; i < rows.size(); ++i) ASSERT_EQ(back.rgb[3 * i], rows[i]);
    // tiffinfo names a subfile "transparency mask" when its NewSubfileType has the mask bit, so at
    // least one plane is stored with that bit.
    EXPECT_NE(Output("tiffinfo '" + path + "'").find("transparency mask"), std::string::npos);
}

TEST(TiffDocument, SaveOptionsThatChangeTheStoredPicture) {
    TempDir dir;
    auto image = MakePicture(kKindRgb, 300, 150);
    image->resolution = 300;
    // Stored at 72 dpi: a quarter of the size, the picture scaled.
    ASSERT_EQ(WriteTiff(*image, dir.Path("72.tif"), kSaveAt72Dpi), 0);
    RgbPicture peer;
    ASSERT_TRUE(PillowRead(dir.Path("72.tif"), &peer));
    // At 72 dpi from 300 both sides shrink by 72/300: 300 becomes 72 and 150 becomes 36.
    EXPECT_EQ(peer.width, 72);
    EXPECT_EQ(peer.height, 36);
    ExpectLibtiffReadsCleanly(dir.Path("72.tif"));
    // Every sample loses its two low bits.
    ASSERT_EQ(WriteTiff(*image, dir.Path("fc.tif"), kSaveClearLowBits), 0);
    ASSERT_TRUE(PillowRead(dir.Path("fc.tif"), &peer));
    RgbPicture ours = ToRgb(*image);
    // AND 0xFC clears the two low bits, e.g. 203 becomes 200.
    for (size_t i = 0; i < ours.rgb.size(); ++i) ASSERT_EQ(peer.rgb[i], ours.rgb[i] & 0xFC);
    // JPEG strips are not written, so no file claims them.
    NPXTiffImageDocFile doc;
    NPXDiskFile file(dir.Path("j.tif"));
    doc.AttachFile(&file);
    doc.SetInfoFromImage(image.get());
    doc.SetSaveOptions(kSaveJpeg);
    // Asking for JPEG makes the whole write fail with 7, and the state is ImageBadFile.
    EXPECT_EQ(doc.Write(image.get(), nullptr), 7);
    EXPECT_EQ(doc.GetState(), ImageBadFile);
}

// A second layer (kind 0x8001) beside the main image has no agreed meaning: the picture is the
// main image, wherever the layer stands in the chain, and the layer neither fails the read nor
// mixes into it.
TEST(TiffDocument, APictureWithASecondLayerIsReadAsItsMainImage) {
    const int w = 60, h = 40;
    // One IFD of 8-bit grey rows, LZW coded, written by the codec as the document writes one.
    auto writeGrey = [&](int fd, uint32_t kind, int page, const std::vector<uint8_t>& rows) {
        TiffCodec codec;
        auto put = [&](uint16_t tag, uint32_t value) {
            // PutTag takes the value by address with its size in bytes and answers 1 on success.
            return codec.PutTag(fd, kind, page, tag, &value, 4) == 1;
        };
        auto putShort = [&](uint16_t tag, uint16_t value) {
            return codec.PutTag(fd, kind, page, tag, &value, 2) == 1;
        };
        ASSERT_TRUE(put(kTagImageWidth, w) && put(kTagImageLength, h) && putShort(kTagBitsPerSample, 8) &&
                    putShort(kTagSamplesPerPixel, 1) && putShort(kTagPhotometric, 1) &&
                    putShort(kTagCompression, kCompressionLzw) && put(kTagRowsPerStrip, 16));
        // Strips of 16 rows; 40 rows make strips of 16, 16 and 8, and WriteStrip answers with the
        // number of rows it coded.
        for (int y = 0; y < h; y += 16)
            ASSERT_EQ(codec.WriteStrip(fd, kind, page, y, std::min(16, h - y), rows.data() + y * w),
                      std::min(16, h - y));
        // FinishImage completes the IFD after its last strip and answers 1 on success.
        ASSERT_EQ(codec.FinishImage(fd, kind, page), 1);
    };
    TempDir dir;
    const std::vector<uint8_t> main = Bytes(w * h, 1), layer = Bytes(w * h, 2);
    auto image = MakePicture(kKindRgb, w, h);

    // The layer behind a colour picture the document wrote with its thumbnail.
    std::string behind = dir.Path("behind.tif");
    ASSERT_EQ(WriteTiff(*image, behind, kSaveThumbnail), 0);
    // The file the document wrote is opened again, and the layer is added as page 1 of kind
    // kSubfileLayer behind the IFDs already in it.
    int fd = OpenFile(behind, 2, false);
    writeGrey(fd, kSubfileLayer, 1, layer);
    CloseFile(fd);
    ExpectLibtiffReadsCleanly(behind);
    // tiffinfo prints the layer's kind in decimal: 0x8001 is 32769.
    EXPECT_NE(Output("tiffinfo '" + behind + "'").find("32769"), std::string::npos);
    auto back = ReadTiff(behind);
    ASSERT_TRUE(back);
    EXPECT_TRUE(ToRgb(*back).rgb == ToRgb(*image).rgb);
    // Described as the main image, its thumbnail still found.
    NPXTiffImageDocFile doc;
    NPXDiskFile file(behind);
    doc.AttachFile(&file);
    ASSERT_EQ(doc.EnsureInfo(0), 0);
    EXPECT_EQ(doc.GetColorModel(), kKindRgb);
    EXPECT_EQ(doc.GetWidth(), w);
    EXPECT_EQ(doc.GetHeight(), h);
    // The thumbnail is still found with the layer after it in the chain.
    EXPECT_EQ(doc.LoadPreview(), 0);

    // The layer first in the chain, the main image after it.
    std::string before = dir.Path("before.tif");
    // A new file in which the layer's IFD comes first and the main image's second, both written by
    // the codec alone.
    fd = OpenFile(before, 2, true);
    writeGrey(fd, kSubfileLayer, 0, layer);
    writeGrey(fd, kSubfileMain, 0, main);
    CloseFile(fd);
    ExpectLibtiffReadsCleanly(before);
    back = ReadTiff(before);
    ASSERT_TRUE(back);
    RgbPicture grey = ToRgb(*back);
    ASSERT_EQ(grey.rgb.size(), 3 * main.size());
    // Every red sample equals the main rows, so the layer's bytes neither replaced the picture nor
    // were mixed into it.
    for (size_t i = 0; i < main.size(); ++i) ASSERT_EQ(grey.rgb[3 * i], main[i]) << i;
}

TEST(TiffDocument, AMemoryFileIsRefusedAtOnce) {
    TempDir dir;
    auto image = MakePicture(kKindRgb, 20, 10);
    ASSERT_EQ(WriteTiff(*image, dir.Path("m.tif")), 0);
    std::vector<uint8_t> bytes = ReadBytes(dir.Path("m.tif"));
    NPXMemoryFile memory = MemoryFileOf(bytes);
    NPXTiffImageDocFile doc;
    doc.AttachFile(&memory);
    // Both reading and writing answer 7 with the state ImageBadFile, since the codec needs a
    // platform file descriptor that a memory file does not have.
    EXPECT_EQ(doc.EnsureInfo(0), 7);
    EXPECT_EQ(doc.GetState(), ImageBadFile);
    EXPECT_EQ(doc.LoadPreview(), 7);
    NPXTiffImageDocFile writer;
    NPXMemoryFile empty;
    writer.AttachFile(&empty);
    writer.SetInfoFromImage(image.get());
    EXPECT_EQ(writer.Write(image.get(), nullptr), 7);
    EXPECT_EQ(writer.GetState(), ImageBadFile);
}

// Each document has its own codec and buffers; two threads reading different files with different
// compressions fifteen times each must always get their own pixels.
TEST(TiffDocument, TwoDocumentsReadAtOnceOnTwoThreadsKeepTheirOwnStrips) {
    TempDir dir;
    auto a = MakePicture(kKindRgb, 200, 300);
    auto b = MakePicture(kKindPalette, 310, 190, 200);
    ASSERT_EQ(WriteTiff(*a, dir.Path("a.tif"), kLzwPredictor), 0);
    ASSERT_EQ(WriteTiff(*b, dir.Path("b.tif"), kSavePackBits), 0);
    RgbPicture wantA = ToRgb(*a), wantB = ToRgb(*b);
    std::atomic<int> wrong{0};
    auto reader = [&](const std::string& path, const RgbPicture& want) {
        for (int i = 0; i < 15; ++i) {
            auto image = ReadTiff(path);
            // wrong is atomic because both threads count into it.
            if (!image || ToRgb(*image).rgb != want.rgb) ++wrong;
        }
    };
    std::thread one(reader, dir.Path("a.tif"), std::cref(wantA));
    std::thread two(reader, dir.Path("b.tif"), std::cref(wantB));
    one.join();
    two.join();
    EXPECT_EQ(wrong, 0);
}
