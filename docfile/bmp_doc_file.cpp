/*
 * Reads and writes uncompressed bitmap files one row at a time through the row hooks. WriteBegin
 * and ReadBegin work out the file's depth, row lengths and data offset from the request and the
 * headers and keep them in members. WriteRows and ReadRows then place or fetch each row by its
 * number, converting between the file's packing and one row of the request's block, and WriteEnd
 * and ReadEnd free the buffers. The Begin call must come first, since the row calls rely on what
 * it sets. ReadHeader runs ReadBegin on a private request to describe a file without reading rows.
 */
#include "docfile/bmp_doc_file.h"

#include <algorithm>
#include <climits>
#include <new>
#include <optional>

#include "common/byte_order.h"
#include "raster/dib_header.h"

namespace {

// The device-dependent header: type 0, width, height, row bytes, one plane, bits per pixel,
// and a pixel address that means nothing in a file.
constexpr int kDeviceHeaderSize = 24;

// Zero-fills the 24 bytes first, so the type at offset 0 and the pixel address at offset 20 stay
// 0.
void WriteDeviceHeader(uint8_t* p, int32_t width, int32_t height, uint32_t rowBytes,
                       uint16_t bitCount) {
    std::fill_n(p, kDeviceHeaderSize, 0);
    WriteLe32(p + 4, static_cast<uint32_t>(width));
    WriteLe32(p + 8, static_cast<uint32_t>(height));
    WriteLe32(p + 12, rowBytes);
    WriteLe16(p + 16, 1);
    WriteLe16(p + 18, bitCount);
}

// Rounds with 39.37 inches to the metre: 2835 gives (283500 + 50) / 3937 = 72 and 11811 gives 300.
// A result below 1, as from 0, or past the int16 range falls back to 72.
int16_t ResolutionFromPixelsPerMetre(int32_t ppm) {
    int64_t dpi = (static_cast<int64_t>(ppm) * 100 + 50) / 3937;
    return dpi >= 1 && dpi <= INT16_MAX ? static_cast<int16_t>(dpi) : 72;
}

// The inverse, rounded to nearest: 72 dpi gives (7200 * 39.37 + 50) / 100 = 2835.
int32_t PixelsPerMetre(int16_t dpi) { return (3937 * static_cast<int32_t>(dpi) + 50) / 100; }

// Rounds up to a multiple of four bytes: 3 gives 4, 9 gives 12.
uint32_t PaddedRow(uint32_t rowLength) { return (rowLength + 3) & ~3u; }

// The palette colour pictures are reduced to for an 8-bit file: the 6 x 6 x 6 colour cube that
// the ordered dither needs, entry 36 r + 6 g + b, then the grey, blue, green and red levels
// the cube lacks.
void FillReductionPalette(PaletteDescription* palette) {
    palette->type = kColorPalette;
    palette->identity = kCubePaletteIdentity;
    palette->count = kPaletteDescriptionEntries;
    // Each component steps through 0, 51, ..., 255, so entry 0 is black and entry 215 white.
    for (int i = 0; i < 216; ++i)
        palette->entries[i] = {static_cast<uint8_t>(51 * (i / 36)),
                               static_cast<uint8_t>(51 * (i / 6 % 6)),
                               static_cast<uint8_t>(51 * (i % 6))};
    static constexpr uint8_t kLevels[] = {17, 34, 68, 85, 119, 136, 170, 187, 221, 238};
    // Each of the ten levels goes into the grey, blue, green and red runs in turn, filling entries
    // 216 to 255.
    for (int j = 0; j < 10; ++j) {
        uint8_t v = kLevels[j];
        palette->entries[216 + j] = {v, v, v};
        palette->entries[226 + j] = {0, 0, v};
        palette->entries[236 + j] = {0, v, 0};
        palette->entries[246 + j] = {v, 0, 0};
    }
}

// A true-colour source stays 24-bit unless another option asks for a reduction or the
// device-dependent header; bit 29 means nothing to a BMP.
constexpr uint32_t kOptionsKeepingTrueColour = kSaveNoFileHeader | 0x20000000;

}  // namespace

// Allocates without throwing, so a failed allocation or a failed CloneComplete gives nullptr; the
// copy starts with empty codec buffers.
std::unique_ptr<NPXDocumentFile> NPXBMPImageDocFile::Clone() const {
    std::unique_ptr<NPXBMPImageDocFile> copy(new (std::nothrow) NPXBMPImageDocFile(*this));
    if (!copy || !copy->CloneComplete(*this)) return nullptr;
    return copy;
}

// Sets up a write: picks the file's depth and colour count, describes in destinations[0] the rows
// the caller must supply, writes the headers and table, and keeps what WriteRows needs.
int16_t NPXBMPImageDocFile::WriteBegin(TransferRequest* request) {
    if (!file) return kHookBadFile;
    const ImageFormat& source = request->source;
    const uint32_t flags = request->options;
    if (source.width < 1 || source.height < 1) return kHookBadFile;
    ImageFormat& dest = request->destinations[0];
    dest = source;
    request->destinationCount = 1;
    request->rowCodes[0] = source.bitsPerPixel >= 24 ? kFormatThree : kFormatOne;
    request->reductionModes[0] = 0;
    if (source.bitsPerPixel >= 24) dest.bitsPerPixel = 24;

    int colors;
    const PaletteDescription* pal = request->palette;
    // True colour stays 24-bit only when every option bit set is one of those two;
    // kSaveDeviceHeader or a reduction mode sends it to the 8-bit branch.
    if (source.bitsPerPixel >= 24 && (flags & ~kOptionsKeepingTrueColour) == 0) {
        fileBitCount = 24;
        colors = 0;
    } else if (source.bitsPerPixel == 1) {
        fileBitCount = 1;
        colors = 2;
    } else if (source.bitsPerPixel == 8 && source.colorType == kColorPalette && pal &&
               pal->count == 16) {
        fileBitCount = 4;  // the rows still arrive one index per byte
        // Sixteen entries fit a 4-bit table of 64 bytes; WriteRows packs two pixels per byte.
        colors = 16;
    } else {
        // Every other source becomes an 8-bit file with a full 256-entry table, including palettes
        // of another size.
        fileBitCount = 8;
        colors = 256;
        if (source.bitsPerPixel >= 24) {
            // The rows arrive as indices into the request's palette, reduced from colour.
            if (!request->palette) return kHookBadFile;
            // Overwrites the caller's palette, so the rows supplied afterwards are indices into
            // the table written below.
            FillReductionPalette(request->palette);
            dest.bitsPerPixel = 8;
            dest.colorType = kColorPalette;
            request->reductionModes[0] = static_cast<int32_t>(flags & kSaveReductionMask);
        }
    }
    dest.bytesPerRow = RowBytes(dest.bitsPerPixel, dest.width);

    const bool deviceHeader = flags & kSaveDeviceHeader;
    const bool fileHeader = !(flags & kSaveNoFileHeader);
    fileRowLength = static_cast<uint32_t>(RowBytes(fileBitCount, source.width));
    paddedRowLength = PaddedRow(fileRowLength);
    outputRowLength = static_cast<uint32_t>(dest.bytesPerRow);
    rowsInFile = source.height;
    // Pixels follow the 40-byte information header, four bytes per table entry and, unless left
    // out, the 14-byte file header: 16 colours give 14 + 40 + 64 = 118.
    dataOffset =
        static_cast<uint32_t>(kDibHeaderSize + 4 * colors + (fileHeader ? kBmpFileHeaderSize : 0));
    uint64_t imageSize = static_cast<uint64_t>(rowsInFile) * paddedRowLength;
    // Checked in 64 bits so the size field cannot wrap.
    if (imageSize > UINT32_MAX - dataOffset) return kHookBadFile;
    auto fileSize = static_cast<uint32_t>(dataOffset + imageSize);

    // The device-dependent form is only its 24-byte header, with no file header or colour table;
    // rows follow in call order.
    if (deviceHeader) {
        uint8_t h[kDeviceHeaderSize];
        WriteDeviceHeader(h, source.width, source.height, fileRowLength,
                          static_cast<uint16_t>(fileBitCount));
        if (!WriteAll(file, h, sizeof h)) return kHookShortTransfer;
    } else {
        if (fileHeader) {
            uint8_t h[kBmpFileHeaderSize];
            WriteBmpFileHeader(h, {.fileSize = fileSize, .pixelOffset = dataOffset});
            if (!WriteAll(file, h, sizeof h)) return kHookShortTransfer;
        }
        uint8_t h[kDibHeaderSize];
        WriteDibHeader(h, {.width = source.width,
                           .height = source.height,
                           .bitCount = static_cast<uint16_t>(fileBitCount),
                           .imageSize = static_cast<uint32_t>(imageSize),
                           .xPixelsPerMetre = PixelsPerMetre(source.xResolution),
                           .yPixelsPerMetre = PixelsPerMetre(source.yResolution),
                           .colorsUsed = static_cast<uint32_t>(colors)});
        if (!WriteAll(file, h, sizeof h)) return kHookBadFile;

        std::vector<uint8_t> table(4 * static_cast<size_t>(colors));
        for (int i = 0; i < colors; ++i) {
            RgbTriple c;
            // Black and white for two colours, an i, i, i ramp for an 8-bit source that is not a
            // palette, else the source palette's entries; quads keep a zero fourth byte.
            if (colors == 2)
                c = i ? RgbTriple{255, 255, 255} : RgbTriple{0, 0, 0};
            else if (source.bitsPerPixel == 8 && source.colorType != kColorPalette)
                c = {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i)};
            else if (pal && i < pal->count)
                c = pal->entries[i];
            table[4 * i] = c.blue;
            table[4 * i + 1] = c.green;
            table[4 * i + 2] = c.red;
        }
        if (!WriteAll(file, table.data(), table.size())) return kHookShortTransfer;
        // Reaching the end first lets the rows go in bottom-up in any order.
        if (fileHeader && file->Seek(kSeekStart, fileSize) != fileSize) return kHookShortTransfer;
    }
    // Zeroed once; the converters write only the unpadded bytes, so every row's padding stays 0.
    rowBuffer.assign(paddedRowLength, 0);
    return 0;
}

// Writes rowCount rows from firstRow, stepping outputRowLength bytes per input row, and returns
// the count. A row number outside the picture is a bad file.
int16_t NPXBMPImageDocFile::WriteRows(TransferRequest* request) {
    const bool deviceHeader = request->options & kSaveDeviceHeader;
    const int width = request->source.width;
    for (int i = 0; i < request->rowCount; ++i) {
        int r = request->firstRow + i;
        if (r < 0 || r >= rowsInFile) return kHookBadFile;
        const uint8_t* in = request->rows + static_cast<size_t>(i) * outputRowLength;
        uint8_t* out = rowBuffer.data();
        switch (fileBitCount) {
            case 24:
                CopySwappingRedBlue(out, in, width);
                break;
            case 4:
                // Left pixel in the high nibble; an odd last pixel goes alone into a high nibble,
                // so 5 pixels take 3 bytes.
                for (int x = 0; x + 1 < width; x += 2)
                    *out++ = static_cast<uint8_t>(in[x] << 4 | (in[x + 1] & 0x0F));
                if (width & 1) *out = static_cast<uint8_t>(in[width - 1] << 4);
                break;
            default:
                std::copy_n(in, fileRowLength, out);
        }
        if (!deviceHeader) {
            // Bottom up: with 2 rows of 4 padded bytes at offset 118, row 0 lands at 122 and row 1
            // at 118.
            int64_t pos = dataOffset + static_cast<int64_t>(rowsInFile - 1 - r) * paddedRowLength;
            if (file->Seek(kSeekStart, pos) != pos) return kHookShortTransfer;
        }
        if (!WriteAll(file, rowBuffer.data(), paddedRowLength)) return kHookShortTransfer;
    }
    return request->rowCount;
}

// Assigning an empty vector gives back the memory, which clear would keep.
int16_t NPXBMPImageDocFile::WriteEnd(TransferRequest*) {
    rowBuffer = std::vector<uint8_t>();
    return 0;
}

// Reads the headers and table, fills the source format, destinations[0] and any palette, and keeps
// what ReadRows needs. kSaveNoFileHeader means the information header starts the file.
int16_t NPXBMPImageDocFile::ReadBegin(TransferRequest* request) {
    if (!file) return kHookBadFile;
    const bool fileHeader = !(request->options & kSaveNoFileHeader);
    std::optional<BmpFileHeader> fileHead;
    if (fileHeader) {
        uint8_t fh[kBmpFileHeaderSize];
        if (file->Read(fh, sizeof fh) != sizeof fh) return kHookBadFile;
        fileHead = ReadBmpFileHeader(fh);
        if (!fileHead) return kHookBadFile;
    }
    uint8_t h[kDibHeaderSize];
    if (file->Read(h, sizeof h) != sizeof h) return kHookBadFile;
    // Beyond what the header reader refuses, 32-bit files are not read.
    std::optional<DibHeader> header = ReadDibHeader(h);
    if (!header || header->bitCount == 32) return kHookBadFile;
    const int bits = header->bitCount;
    const int32_t w = header->width;
    const int32_t ht = header->height;

    ImageFormat& s = request->source;
    s = ImageFormat{};
    s.width = static_cast<int16_t>(w);
    s.height = static_cast<int16_t>(ht);
    s.xResolution = ResolutionFromPixelsPerMetre(header->xPixelsPerMetre);
    s.yResolution = ResolutionFromPixelsPerMetre(header->yPixelsPerMetre);
    // A 4-bit file is delivered one index per byte.
    s.bitsPerPixel = static_cast<int16_t>(bits == 4 ? 8 : bits);
    s.colorType = bits == 1 ? kColorBilevel : bits == 24 ? kColorRgb : kColorPalette;

    // The colour table follows the information header; a file may list fewer colours than its
    // depth allows, and the entries it leaves out are black.
    int colors = bits == 24 ? 0 : 1 << bits;
    const uint32_t colorsUsed = header->colorsUsed;
    // A count from 1 to one below the maximum limits the read; 0 or any larger count reads the
    // full table. An 8-bit file listing 7 colours reads 28 bytes and leaves entries 7 to 255 zero.
    int stored = colorsUsed >= 1 && colorsUsed < static_cast<uint32_t>(colors)
                     ? static_cast<int>(colorsUsed)
                     : colors;
    // Uses the header's own stated size, so a longer information header is skipped.
    int64_t tableStart = (fileHeader ? kBmpFileHeaderSize : 0) + static_cast<int64_t>(header->size);
    colorTable.assign(4 * static_cast<size_t>(colors), 0);
    if (stored) {
        if (file->Seek(kSeekStart, tableStart) != tableStart) return kHookBadFile;
        int32_t bytes = 4 * stored;
        if (file->Read(colorTable.data(), bytes) != bytes) return kHookBadFile;
    }
    auto entry = [&](int i) {
        return RgbTriple{colorTable[4 * i + 2], colorTable[4 * i + 1], colorTable[4 * i]};
    };
    // Grey when every entry has equal red, green and blue, whatever their order.
    if (bits == 8) {
        bool gray = true;
        for (int i = 0; gray && i < colors; ++i) {
            RgbTriple c = entry(i);
            gray = c.red == c.green && c.green == c.blue;
        }
        if (gray) s.colorType = kColorGray;
    }
    if ((bits == 4 || bits == 8) && request->palette) {
        PaletteDescription& pal = *request->palette;
        pal.count = static_cast<int16_t>(colors);
        for (int i = 0; i < colors; ++i) pal.entries[i] = entry(i);
        // A table equal to the standard cube takes the cube's shared identity; any other gets a
        // new one.
        pal.identity = IsStandardCube(pal) ? kCubePaletteIdentity : NextPaletteIdentity();
        pal.type = s.colorType;
    }
    invert = 0;
    // A table with white (255 in each channel) first and black second is read inverted, so a set
    // bit comes out white, as in the files WriteBegin makes.
    if (bits == 1) {
        RgbTriple c0 = entry(0), c1 = entry(1);
        invert = c0.red > 254 && c0.green > 254 && c0.blue > 254 && c1 == RgbTriple{0, 0, 0};
    }

    // Without a file header, pixels follow the stored part of the table directly.
    dataOffset = fileHead ? fileHead->pixelOffset : static_cast<uint32_t>(tableStart + 4 * stored);
    fileBitCount = static_cast<int16_t>(bits);
    fileRowLength = static_cast<uint32_t>(RowBytes(bits, w));
    paddedRowLength = PaddedRow(fileRowLength);
    rowsInFile = ht;
    // The rows must be in the file before anything is sized by them: a header alone can
    // state any picture size.
    if (uint64_t{dataOffset} + uint64_t{paddedRowLength} * static_cast<uint32_t>(ht) >
        file->GetSize())
        return kHookBadFile;
    // This delivered row length is ReadRows' stride in the request's block.
    s.bytesPerRow = RowBytes(s.bitsPerPixel, w);
    outputRowLength = static_cast<uint32_t>(s.bytesPerRow);
    request->destinations[0] = s;
    request->destinationCount = 1;
    request->rowCodes[0] = bits == 24 ? kFormatThree : kFormatOne;
    if (file->Seek(kSeekStart, dataOffset) != dataOffset) return kHookBadFile;
    rowBuffer.assign(paddedRowLength, 0);
    return 0;
}

// Reads rowCount rows from firstRow into the request's block and returns the count; a row outside
// the picture is a bad file, a failed seek or short read a short transfer.
int16_t NPXBMPImageDocFile::ReadRows(TransferRequest* request) {
    const int width = request->source.width;
    const bool gray = request->source.colorType == kColorGray;
    for (int i = 0; i < request->rowCount; ++i) {
        int r = request->firstRow + i;
        if (r < 0 || r >= rowsInFile) return kHookBadFile;
        // The same bottom-up position WriteRows uses: row r of h is stored row h - 1 - r.
        int64_t pos = dataOffset + static_cast<int64_t>(rowsInFile - 1 - r) * paddedRowLength;
        if (file->Seek(kSeekStart, pos) != pos) return kHookShortTransfer;
        auto want = static_cast<int32_t>(paddedRowLength);
        if (file->Read(rowBuffer.data(), want) != want) return kHookShortTransfer;
        const uint8_t* in = rowBuffer.data();
        uint8_t* out = request->rows + static_cast<size_t>(i) * outputRowLength;
        switch (fileBitCount) {
            case 24:
                CopySwappingRedBlue(out, in, width);
                break;
            case 4:
                for (int x = 0; x < width; ++x) {
                    // Even pixels take the high nibble and odd ones the low; a grey table yields
                    // the entry's level, its red byte, instead of the index.
                    int index = x & 1 ? in[x / 2] & 0x0F : in[x / 2] >> 4;
                    out[x] = gray ? colorTable[4 * index + 2] : static_cast<uint8_t>(index);
                }
                break;
            case 8:
                // With a grey table, even one in reverse order, each index comes out as its level.
                for (int x = 0; x < width; ++x)
                    out[x] = gray ? colorTable[4 * in[x] + 2] : in[x];
                break;
            default:
                // 1-bit rows are copied byte by byte, flipped when the table has white first.
                for (uint32_t x = 0; x < fileRowLength; ++x)
                    out[x] = invert ? static_cast<uint8_t>(~in[x]) : in[x];
        }
    }
    return request->rowCount;
}

// Frees both buffers; another read starts again with ReadBegin.
int16_t NPXBMPImageDocFile::ReadEnd(TransferRequest*) {
    colorTable = std::vector<uint8_t>();
    rowBuffer = std::vector<uint8_t>();
    return 0;
}

// ReadBegin runs on a private request sharing only the caller's palette, ReadEnd frees what it set
// up, and a negative result gives 0; otherwise the source format becomes the description and the
// result is 1.
int16_t NPXBMPImageDocFile::ReadHeader(int, ImageFormat* description, TransferRequest* request) {
    TransferRequest own;
    own.palette = request ? request->palette : nullptr;
    int16_t result = ReadBegin(&own);
    ReadEnd(&own);
    if (result < 0) return 0;
    *description = own.source;
    return 1;
}
