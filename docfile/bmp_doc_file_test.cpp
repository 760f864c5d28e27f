/*
 * Tests the bitmap document against Pillow in both directions, against files built byte by byte,
 * and against damaged or cut-short headers. Helpers write a picture through Write on a borrowed
 * file, read one back through ReadDocument, drive the write hooks directly, and parse or overwrite
 * a file's two headers so a case can damage a single field. Memory files are used where no outside
 * reader needs the file.
 */
#include "docfile/bmp_doc_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <span>
#include <random>

#include "common/byte_order.h"
#include "docfile/disk_file.h"
#include "docfile/memory_file.h"
#include "docfile/test_peers.h"
#include "raster/dib_header.h"

namespace {

// Writes into `file` itself, which the document borrows.
int WriteBmp(RasterImage& image, NPXFile& file, uint32_t options = 0) {
    NPXBMPImageDocFile doc;
    doc.BorrowFile(&file);
    doc.SetInfoFromImage(&image);
    doc.SetSaveOptions(options);
    int result = doc.Write(&image, nullptr);
    doc.ReleaseFile();
    return result;
}

int WriteBmp(RasterImage& image, const std::string& path, uint32_t options = 0) {
    NPXDiskFile file(path);
    return WriteBmp(image, file, options);
}

std::unique_ptr<DibRaster> ReadBmp(const NPXFile& file, int* state = nullptr) {
    NPXBMPImageDocFile doc;
    doc.AttachFile(&file);
    return ReadDocument(doc, state);
}

std::unique_ptr<DibRaster> ReadBmp(const std::string& path, int* state = nullptr) {
    return ReadBmp(NPXDiskFile(path), state);
}

// Writes rows through the hooks, as a caller with 1-bit or 8-bit grey rows does.
void WriteThroughHooks(const std::string& path, ImageFormat source, PaletteDescription* palette,
                       const std::vector<uint8_t>& rows, uint32_t options = 0) {
    // Opens the file for writing itself, then calls WriteBegin, one WriteRows for every row from
    // row 0, and WriteEnd.
    NPXBMPImageDocFile doc;
    NPXDiskFile file(path);
    doc.AttachFile(&file);
    ASSERT_EQ(doc.GetFile()->Open(modeCreate | modeReadWrite), 1);
    TransferRequest request;
    request.source = source;
    request.options = options;
    request.palette = palette;
    ASSERT_EQ(doc.WriteBegin(&request), 0);
    request.rows = const_cast<uint8_t*>(rows.data());
    request.firstRow = 0;
    request.rowCount = source.height;
    ASSERT_EQ(doc.WriteRows(&request), source.height);
    doc.WriteEnd(&request);
    doc.GetFile()->Close();
}

// A 72 dpi format whose row bytes come from RowBytes, as the hooks take a source.
ImageFormat Format(int16_t type, int16_t bits, int16_t width, int16_t height) {
    ImageFormat f;
    f.colorType = type;
    f.bitsPerPixel = bits;
    f.width = width;
    f.height = height;
    f.xResolution = f.yResolution = 72;
    f.bytesPerRow = RowBytes(bits, width);
    return f;
}

// The headers of a BMP file's bytes.
struct BmpHeaders {
    BmpFileHeader file;
    DibHeader info;
};

// Parses the file header and, after its 14 bytes, the information header; a failure is reported
// and default headers are returned so the test goes on.
BmpHeaders HeadersOf(const std::vector<uint8_t>& bytes) {
    std::optional<BmpFileHeader> file = ReadBmpFileHeader(bytes);
    std::optional<DibHeader> info =
        bytes.size() > kBmpFileHeaderSize
            ? ReadDibHeader(std::span(bytes).subspan(kBmpFileHeaderSize))
            : std::nullopt;
    EXPECT_TRUE(file && info);
    return {file.value_or(BmpFileHeader{}), info.value_or(DibHeader{})};
}

// Writes headers over a file's own, damaged as a case wants.
void Rewrite(std::vector<uint8_t>& bytes, const BmpHeaders& headers) {
    WriteBmpFileHeader(bytes.data(), headers.file);
    WriteDibHeader(&bytes[kBmpFileHeaderSize], headers.info);
}

// A bitmap file put together byte by byte.
std::vector<uint8_t> HandMadeBmp(int width, int height, int bits, std::vector<RgbTriple> table,
                                 uint32_t compression = 0) {
    // Rows padded to four bytes, pixels right after the 54 header bytes and the table, and
    // colorsUsed set to the table's length.
    uint32_t padded = (static_cast<uint32_t>(RowBytes(bits, width)) + 3) & ~3u;
    uint32_t offset = 54 + 4 * static_cast<uint32_t>(table.size());
    std::vector<uint8_t> f(offset + padded * height, 0);
    Rewrite(f, {{.fileSize = static_cast<uint32_t>(f.size()), .pixelOffset = offset},
                {.width = width,
                 .height = height,
                 .bitCount = static_cast<uint16_t>(bits),
                 .compression = compression,
                 .colorsUsed = static_cast<uint32_t>(table.size())}});
    for (size_t i = 0; i < table.size(); ++i) {
        f[54 + 4 * i] = table[i].blue;
        f[55 + 4 * i] = table[i].green;
        f[56 + 4 * i] = table[i].red;
    }
    // A repeating pattern below 251, so rows differ from each other.
    for (size_t i = offset; i < f.size(); ++i) f[i] = static_cast<uint8_t>(i * 31 % 251);
    return f;
}

}  // namespace

// Writes each kind of picture through Write, checks the depth and stated size in the headers, and
// compares Pillow's decoding with the picture's own RGB.
TEST(BmpDocument, WhatWeWriteOpensInPillowWithTheSamePixels) {
    struct Case { PixelKind kind; int width, height, colors, fileBits; const char* mode; };
    TempDir dir;
    // A palette of 16 entries gives a 4-bit file and any other count an 8-bit one; the
    // 1-pixel-wide case puts a lone pixel in each row's first byte.
    for (Case c : {Case{kKindRgb, 13, 7, 0, 24, "RGB"}, {kKindRgb, 640, 480, 0, 24, "RGB"},
                   {kKindPalette, 13, 5, 16, 4, "P"}, {kKindPalette, 1, 3, 16, 4, "P"},
                   {kKindPalette, 10, 6, 256, 8, "P"}, {kKindPalette, 9, 4, 7, 8, "P"},
                   // Grey and bilevel pictures go into colour files.
                   {kKindGray, 11, 5, 0, 24, "RGB"}, {kKindBilevel, 19, 3, 0, 24, "RGB"}}) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.width << "x" << c.height);
        auto image = MakePicture(c.kind, c.width, c.height, c.colors);
        std::string path = dir.Path("w.bmp");
        ASSERT_EQ(WriteBmp(*image, path), 0);
        std::vector<uint8_t> bytes = ReadBytes(path);
        ASSERT_GE(bytes.size(), 54u);
        const BmpHeaders headers = HeadersOf(bytes);
        EXPECT_EQ(headers.info.bitCount, c.fileBits);
        EXPECT_EQ(headers.file.fileSize, bytes.size());
        RgbPicture peer;
        ASSERT_TRUE(PillowRead(path, &peer));
        EXPECT_EQ(peer.mode, c.mode);
        RgbPicture ours = ToRgb(*image);
        EXPECT_EQ(peer.width, ours.width);
        EXPECT_EQ(peer.height, ours.height);
        EXPECT_TRUE(peer.rgb == ours.rgb);
    }
}

TEST(BmpDocument, BilevelAndGreyRowsFromTheHooksOpenInPillow) {
    TempDir dir;
    const int w = 21, h = 5;
    // 21 pixels take 3 bytes a row; bits run left pixel first from the top bit, and a set bit must
    // read as white.
    std::vector<uint8_t> bits(static_cast<size_t>((w + 7) / 8) * h);
    for (size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<uint8_t>(i * 73 + 5);
    WriteThroughHooks(dir.Path("1.bmp"), Format(kColorBilevel, 1, w, h), nullptr, bits);
    RgbPicture peer;
    ASSERT_TRUE(PillowRead(dir.Path("1.bmp"), &peer));
    EXPECT_EQ(peer.mode, "1");
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            EXPECT_EQ(peer.rgb[(y * w + x) * 3], (bits[y * 3 + x / 8] >> (7 - x % 8)) & 1 ? 255 : 0);

    std::vector<uint8_t> grey(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<uint8_t>(i * 11);
    // A grey source without a palette gets an i, i, i table, which Pillow opens as mode L.
    WriteThroughHooks(dir.Path("8.bmp"), Format(kColorGray, 8, w, h), nullptr, grey);
    ASSERT_TRUE(PillowRead(dir.Path("8.bmp"), &peer));
    EXPECT_EQ(peer.mode, "L");
    for (size_t i = 0; i < grey.size(); ++i) EXPECT_EQ(peer.rgb[3 * i], grey[i]);

    // Both read back as they were written.
    auto image = ReadBmp(dir.Path("1.bmp"));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->kind, kKindBilevel);
    image = ReadBmp(dir.Path("8.bmp"));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->kind, kKindGray);
    EXPECT_TRUE(ToRgb(*image).rgb == peer.rgb);
}

// Pillow writes the 1-bit, grey, palette and colour files and the script builds the 4-bit one;
// each must give the expected colour model and resolution before reading, and Pillow's pixels
// after.
TEST(BmpDocument, ReadsWhatPillowWritesWithTheSamePixels) {
    TempDir dir;
    static const char* kProgram = R"(
import sys, struct
from PIL import Image
d = sys.argv[1]
def pattern(mode, w, h, f):
    im = Image.new(mode, (w, h))
    im.putdata([f(x, y) for y in range(h) for x in range(w)])
    return im
pattern('1', 21, 5, lambda x, y: 255 if (x * 3 + y) % 5 < 2 else 0).save(d + 'one.bmp')
pattern('L', 10, 6, lambda x, y: (x * 25 + y * 7) % 256).save(d + 'grey.bmp')
p = pattern('P', 7, 4, lambda x, y: (x + y) % 3)
p.putpalette([200, 10, 30, 40, 250, 60, 70, 80, 90])
p.save(d + 'three.bmp')
p = pattern('P', 9, 3, lambda x, y: (x * 31 + y) % 256)
p.putpalette([(i * 7) % 256 for i in range(768)])
p.save(d + 'full.bmp')
pattern('RGB', 11, 5, lambda x, y: (x * 20, y * 50, (x + y) * 9)).save(d + 'rgb.bmp', dpi=(300, 300))
# Pillow writes no 4-bit files: one by hand, two pixels a byte, rows padded, bottom row first.
w, h = 5, 3
table = b''.join(bytes((i * 16, 255 - i * 16, i, 0)) for i in range(16))
rows = b''.join(bytes(((x + y) % 16 << 4 | (x + y + 1) % 16) for x in range(0, w, 2)) + b'\0'
                for y in reversed(range(h)))
offset = 14 + 40 + len(table)
open(d + 'four.bmp', 'wb').write(b'BM' + struct.pack('<IHHI', offset + len(rows), 0, 0, offset)
    + struct.pack('<IiiHHIIiiII', 40, w, h, 1, 4, 0, len(rows), 2835, 2835, 16, 0) + table + rows)
)";
    ASSERT_TRUE(RunPython(kProgram, dir.Path("")));
    struct Case { const char* name; PixelKind model; int dpi; };
    // Pillow's files without a stated resolution are expected at 96 dpi; the hand-built file's
    // 2835 pixels per metre reads as 72.
    for (Case c : {Case{"one.bmp", kKindBilevel, 96}, {"grey.bmp", kKindGray, 96},
                   {"three.bmp", kKindPalette, 96}, {"full.bmp", kKindPalette, 96},
                   {"rgb.bmp", kKindRgb, 300}, {"four.bmp", kKindPalette, 72}}) {
        SCOPED_TRACE(c.name);
        NPXBMPImageDocFile doc;
        NPXDiskFile file(dir.Path(c.name));
        doc.AttachFile(&file);
        EXPECT_EQ(doc.GetColorModel(), c.model);
        int16_t x = 0, y = 0;
        doc.GetResolution(1, &x, &y);
        EXPECT_EQ(x, c.dpi);
        EXPECT_EQ(y, c.dpi);
        auto image = ReadBmp(dir.Path(c.name));
        ASSERT_TRUE(image);
        RgbPicture peer;
        ASSERT_TRUE(PillowRead(dir.Path(c.name), &peer));
        RgbPicture ours = ToRgb(*image);
        EXPECT_EQ(ours.width, peer.width);
        EXPECT_EQ(ours.height, peer.height);
        EXPECT_TRUE(ours.rgb == peer.rgb);
    }
}

// 72 dpi must be stored as 2835 pixels per metre; each x value then read back gives 2835 as 72, 0
// falling back to 72 and 11811 as 300, while y stays 2835 and reads 72.
TEST(BmpDocument, ResolutionInPixelsPerMetre) {
    TempDir dir;
    auto image = MakePicture(kKindRgb, 4, 2);
    image->resolution = 72;
    ASSERT_EQ(WriteBmp(*image, dir.Path("r.bmp")), 0);
    std::vector<uint8_t> bytes = ReadBytes(dir.Path("r.bmp"));
    BmpHeaders headers = HeadersOf(bytes);
    EXPECT_EQ(headers.info.xPixelsPerMetre, 2835);
    EXPECT_EQ(headers.info.yPixelsPerMetre, 2835);
    for (int32_t ppm : {2835, 0, 11811}) {
        headers.info.xPixelsPerMetre = ppm;
        Rewrite(bytes, headers);
        WriteBytes(dir.Path("r.bmp"), bytes);
        NPXBMPImageDocFile doc;
        NPXDiskFile file(dir.Path("r.bmp"));
        doc.AttachFile(&file);
        int16_t x = 0, y = 0;
        ASSERT_EQ(doc.EnsureInfo(0), 0);
        doc.GetResolution(1, &x, &y);
        EXPECT_EQ(x, ppm == 11811 ? 300 : 72) << ppm;
        EXPECT_EQ(y, 72);
    }
}

// A table running from white down to black is still grey, and pixels read back as 255 minus their
// index.
TEST(BmpDocument, GreyTableInAnyOrderGivesItsGreyLevels) {
    std::vector<RgbTriple> table(256);
    for (int i = 0; i < 256; ++i) {
        auto v = static_cast<uint8_t>(255 - i);
        table[i] = {v, v, v};
    }
    std::vector<uint8_t> bytes = HandMadeBmp(6, 2, 8, table);
    TempDir dir;
    WriteBytes(dir.Path("g.bmp"), bytes);
    auto image = ReadBmp(dir.Path("g.bmp"));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->kind, kKindGray);
    uint8_t rows[12];
    image->GetRect(rows, 6, Rect{0, 0, 6, 2}, 0, 1);
    // Pixels start at 54 + 1024 = 1078 and six pixels pad to 8 bytes; the bottom row is stored
    // first, so picture row y is stored row 1 - y.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(rows[y * 6 + x], 255 - bytes[1078 + (1 - y) * 8 + x]);
}

// Five 4-bit pixels take 3 bytes, padded to 4, so two rows follow 118 bytes of headers and table,
// the top row second at 122.
TEST(BmpDocument, SixteenColoursMakeAFourBitFile) {
    auto image = MakePicture(kKindPalette, 5, 2, 16);
    NPXMemoryFile file;
    ASSERT_EQ(WriteBmp(*image, file), 0);
    std::vector<uint8_t> bytes(file.GetSize());
    file.Open(modeRead);
    file.Read(bytes.data(), static_cast<int32_t>(bytes.size()));
    const BmpHeaders headers = HeadersOf(bytes);
    EXPECT_EQ(headers.info.bitCount, 4);
    EXPECT_EQ(headers.info.colorsUsed, 16u);
    EXPECT_EQ(headers.file.pixelOffset, 118u);
    ASSERT_EQ(bytes.size(), 118u + 2 * 4);
    uint8_t top[5];
    image->GetRect(top, 5, Rect{0, 0, 5, 1}, 0, 1);
    // The top row is stored last; the odd last pixel fills a high nibble alone.
    EXPECT_EQ(bytes[122], top[0] << 4 | top[1]);
    EXPECT_EQ(bytes[124], top[4] << 4);
    EXPECT_EQ(bytes[125], 0);

    // And it reads back the same through the memory file.
    auto back = ReadBmp(file);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->kind, kKindPalette);
    EXPECT_TRUE(ToRgb(*back).rgb == ToRgb(*image).rgb);
}

TEST(BmpDocument, PackedBitmapAndDeviceDependentHeaderOptions) {
    auto image = MakePicture(kKindPalette, 3, 2, 256);
    NPXMemoryFile packed;
    ASSERT_EQ(WriteBmp(*image, packed, kSaveNoFileHeader), 0);
    std::vector<uint8_t> bytes(packed.GetSize());
    packed.Open(modeRead);
    packed.Read(bytes.data(), static_cast<int32_t>(bytes.size()));
    // Without the 14-byte file header: 40 header bytes, 1024 table bytes and two rows of 3 pixels
    // padded to 4.
    ASSERT_EQ(bytes.size(), 40u + 1024 + 2 * 4);
    std::optional<DibHeader> info = ReadDibHeader(bytes);
    ASSERT_TRUE(info) << "starts with the information header";
    EXPECT_EQ(info->size, 40u) << "starts with the information header";
    // Entry 5's red is the third byte of its quad, after blue and green.
    EXPECT_EQ(bytes[40 + 4 * 5 + 2], image->palette->entries[5].red) << "the table follows";

    // A packed bitmap reads back when the reader is told there is no file header.
    NPXBMPImageDocFile doc;
    doc.AttachFile(&packed);
    ASSERT_EQ(doc.GetFile()->Open(modeRead), 1);
    TransferRequest request;
    request.options = kSaveNoFileHeader;
    ASSERT_EQ(doc.ReadBegin(&request), 0);
    uint8_t rows[6];
    request.rows = rows;
    request.rowCount = 2;
    ASSERT_EQ(doc.ReadRows(&request), 2);
    doc.ReadEnd(&request);
    uint8_t want[6];
    image->GetRect(want, 3, Rect{0, 0, 3, 2}, 0, 1);
    EXPECT_EQ(0, std::memcmp(rows, want, 6));

    auto rgb = MakePicture(kKindRgb, 3, 2);
    NPXMemoryFile device;
    // The added low option bit asks for a reduction, so this colour picture becomes 8 bits; the
    // header gives 3 unpadded row bytes while each row is written padded to 4.
    ASSERT_EQ(WriteBmp(*rgb, device, kSaveDeviceHeader | 1), 0);
    bytes.assign(device.GetSize(), 0);
    device.Open(modeRead);
    device.Read(bytes.data(), static_cast<int32_t>(bytes.size()));
    // A colour picture goes into eight bits: 24 header bytes, then the rows top first.
    ASSERT_EQ(bytes.size(), 24u + 2 * 4);
    // Offsets 0 and 20 hold the type and pixel address, both zero.
    EXPECT_EQ(ReadLe32(&bytes[0]), 0u);
    EXPECT_EQ(ReadLe32(&bytes[4]), 3u);
    EXPECT_EQ(ReadLe32(&bytes[8]), 2u);
    EXPECT_EQ(ReadLe32(&bytes[12]), 3u);
    EXPECT_EQ(ReadLe16(&bytes[16]), 1);
    EXPECT_EQ(ReadLe16(&bytes[18]), 8);
    EXPECT_EQ(ReadLe32(&bytes[20]), 0u);
}

// Compressed layouts and 16, 32 and 2 bits must each leave a bad-file state from EnsureInfo alone.
TEST(BmpDocument, UnsupportedLayoutsAreBadFiles) {
    struct Case { const char* what; int bits; uint32_t compression; };
    TempDir dir;
    for (Case c : {Case{"RLE8", 8, 1}, {"RLE4", 4, 2}, {"bit fields", 16, 3}, {"16 bits", 16, 0},
                   {"32 bits", 32, 0}, {"2 bits", 2, 0}}) {
        std::vector<RgbTriple> table(c.bits <= 8 ? 1 << c.bits : 0);
        WriteBytes(dir.Path("u.bmp"), HandMadeBmp(4, 4, c.bits, table, c.compression));
        NPXBMPImageDocFile doc;
        NPXDiskFile file(dir.Path("u.bmp"));
        doc.AttachFile(&file);
        EXPECT_EQ(doc.EnsureInfo(0), ImageFailed) << c.what;
        EXPECT_EQ(doc.GetState(), ImageBadFile) << c.what;
    }
}

// Each case damages one header field of a good 8-bit file, or its signature; all but the colour
// count must fail both a fresh read and a read into an existing image, with a bad-file state.
TEST(BmpDocument, DamagedHeadersAndTruncationsFailCleanly) {
    auto image = MakePicture(kKindPalette, 9, 5, 256);
    TempDir dir;
    ASSERT_EQ(WriteBmp(*image, dir.Path("good.bmp")), 0);
    const std::vector<uint8_t> good = ReadBytes(dir.Path("good.bmp"));
    using Headers = std::function<void(BmpHeaders&)>;
    struct Case { const char* what; Headers damage; };
    const Case cases[] = {
        {"not BM", nullptr},
        {"data offset past the end", [](BmpHeaders& h) { h.file.pixelOffset = 0x7FFFFFF0; }},
        {"data offset near 4 GiB", [](BmpHeaders& h) { h.file.pixelOffset = 0xFFFFFFF0; }},
        {"header size 12", [](BmpHeaders& h) { h.info.size = 12; }},
        {"header size huge", [](BmpHeaders& h) { h.info.size = 0xFFFFFFFF; }},
        {"zero width", [](BmpHeaders& h) { h.info.width = 0; }},
        {"negative width", [](BmpHeaders& h) { h.info.width = -1; }},
        {"width too large", [](BmpHeaders& h) { h.info.width = 0x10000; }},
        {"top-down rows", [](BmpHeaders& h) { h.info.height = -5; }},
        {"height past the data", [](BmpHeaders& h) { h.info.height = 5000; }},
        {"two planes", [](BmpHeaders& h) { h.info.planes = 2; }},
        {"zero bits", [](BmpHeaders& h) { h.info.bitCount = 0; }},
        {"compressed", [](BmpHeaders& h) { h.info.compression = 1; }},
        {"huge colour count", [](BmpHeaders& h) { h.info.colorsUsed = 0xFFFFFFFF; }},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        if (c.damage) {
            BmpHeaders headers = HeadersOf(bytes);
            c.damage(headers);
            Rewrite(bytes, headers);
        } else {
            // Spoils the signature's second letter.
            bytes[1] = 'X';
        }
        WriteBytes(dir.Path("bad.bmp"), bytes);
        int state = 0;
        if (std::string(c.what) == "huge colour count") {
            // The count is only a hint: the full table is still there, so the file reads.
            EXPECT_TRUE(ReadBmp(dir.Path("bad.bmp"), &state)) << c.what;
            continue;
        }
        EXPECT_FALSE(ReadBmp(dir.Path("bad.bmp"), &state)) << c.what;
        EXPECT_EQ(state, ImageBadFile) << c.what;

        // Reading into an image made beforehand fails the same way, touching nothing else.
        NPXBMPImageDocFile doc;
        NPXDiskFile file(dir.Path("bad.bmp"));
        doc.AttachFile(&file);
        DibRaster sink;
        // Same size, kind and palette as the good file, so only the damage differs.
        sink.Create(kKindPalette, 9, 5, image->palette.get());
        EXPECT_EQ(doc.Read(&sink, nullptr), ImageFailed) << c.what;
        EXPECT_EQ(doc.GetState(), ImageBadFile) << c.what;
    }
    // Cuts: empty, inside and just past the file header, inside and just past the information
    // header, inside the table, at the table's end with no rows, and one byte short.
    for (size_t size : {size_t{0}, size_t{13}, size_t{14}, size_t{30}, size_t{53}, size_t{54},
                        size_t{600}, size_t{1078}, good.size() - 1}) {
        WriteBytes(dir.Path("short.bmp"), std::vector<uint8_t>(good.begin(), good.begin() + size));
        int state = 0;
        EXPECT_FALSE(ReadBmp(dir.Path("short.bmp"), &state)) << size;
        EXPECT_EQ(state, ImageBadFile) << size;
    }
}

// Each file states a larger picture than its bytes hold; EnsureInfo must fail with a bad-file
// state rather than size anything by the header.
TEST(BmpDocument, AHeaderAloneCannotAskForMoreThanTheFileHolds) {
    struct Case { const char* what; int width, height, bits; size_t keep; };
    // 300 pixels at 24 bits are 900 bytes a row, so 199 of 200 rows are kept; 10001 pixels at 1
    // bit need 1251 bytes, padded to 1252, after 62 bytes of headers and two-entry table.
    const Case cases[] = {
        {"54 bytes stating 32767 x 32767", 32767, 32767, 24, 54},
        {"rows cut short", 300, 200, 24, 54 + 900 * 199},
        {"past the pixel cap, rows all there", 10001, 10000, 1, 62 + 1252 * 10000},
    };
    for (const Case& c : cases) {
        // Built one row high, then restated to the case's height and resized to its length,
        // padding with zeros where the length is longer.
        std::vector<uint8_t> bytes = HandMadeBmp(c.width, 1, c.bits, {{0, 0, 0}, {255, 255, 255}});
        BmpHeaders headers = HeadersOf(bytes);
        headers.info.height = c.height;
        Rewrite(bytes, headers);
        bytes.resize(c.keep);
        NPXMemoryFile file = MemoryFileOf(bytes);
        NPXBMPImageDocFile doc;
        doc.AttachFile(&file);
        EXPECT_EQ(doc.EnsureInfo(0), ImageFailed) << c.what;
        EXPECT_EQ(doc.GetState(), ImageBadFile) << c.what;
    }
}

// Overwrites one to four bytes among the first 120, in the headers and table, and in about a third
// of rounds cuts the file at a random length; each read must end in one of three known states.
TEST(BmpDocument, RandomDamageNeverReadsOutOfBounds) {
    // The fixed seed makes every run damage the same bytes.
    std::mt19937 rng(5);
    for (PixelKind kind : {kKindPalette, kKindRgb}) {
        auto image = MakePicture(kind, 7, 6, 16);
        NPXMemoryFile good;
        ASSERT_EQ(WriteBmp(*image, good), 0);
        std::vector<uint8_t> bytes(good.GetSize());
        good.Open(modeRead);
        good.Read(bytes.data(), static_cast<int32_t>(bytes.size()));
        for (int round = 0; round < 400; ++round) {
            std::vector<uint8_t> damaged = bytes;
            for (int n = rng() % 4 + 1; n > 0; --n)
                damaged[rng() % std::min<size_t>(damaged.size(), 120)] = static_cast<uint8_t>(rng());
            damaged.resize(rng() % 3 ? damaged.size() : rng() % damaged.size());
            NPXMemoryFile file = MemoryFileOf(damaged);
            int state = -1;
            ReadBmp(file, &state);
            EXPECT_TRUE(state == ImageOK || state == ImageBadFile || state == ImageNoMemory) << state;
        }
    }
}

// Each reduction mode must turn a 64 x 40 colour picture into an 8-bit, 256-entry file that Pillow
// opens as a palette picture above the case's PSNR bound, and that reads back with Pillow's
// pixels.
TEST(BmpDocument, ColourPicturesReducedToEightBitsByEachMode) {
    TempDir dir;
    auto image = MakePicture(kKindRgb, 64, 40);
    RgbPicture source = ToRgb(*image);
    // Any option outside bit 31 asks for eight bits; the low 16 bits choose the reduction:
    // 0 nearest colour (here with a high option bit), 2 error diffusion, others ordered dither.
    struct Case { uint32_t options; double minPsnr; };
    for (Case c : {Case{0x10000, 23}, {1, 20}, {2, 20}, {7, 20}}) {
        SCOPED_TRACE(c.options);
        std::string path = dir.Path("reduced.bmp");
        ASSERT_EQ(WriteBmp(*image, path, c.options), 0);
        std::vector<uint8_t> bytes = ReadBytes(path);
        const BmpHeaders headers = HeadersOf(bytes);
        EXPECT_EQ(headers.info.bitCount, 8);
        EXPECT_EQ(headers.info.colorsUsed, 256u);
        RgbPicture peer;
        ASSERT_TRUE(PillowRead(path, &peer));
        EXPECT_EQ(peer.mode, "P");
        EXPECT_GT(Psnr(peer, source), c.minPsnr);
        auto back = ReadBmp(path);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->kind, kKindPalette);
        EXPECT_TRUE(ToRgb(*back).rgb == peer.rgb);

        // The table is the standard cube, which the reader recognises.
        NPXBMPImageDocFile doc;
        NPXDiskFile file(path);
        doc.AttachFile(&file);
        ASSERT_EQ(doc.GetFile()->Open(modeRead), 1);
        PaletteDescription found;
        TransferRequest request;
        request.palette = &found;
        // ReadBegin alone fills the palette, and a table equal to the reduction cube gets the
        // cube's identity.
        ASSERT_EQ(doc.ReadBegin(&request), 0);
        doc.ReadEnd(&request);
        EXPECT_EQ(found.identity, kCubePaletteIdentity);
        EXPECT_EQ(found.type, kColorPalette);
    }
}
