/*
 * Writes a picture to TIFF as a main image with optional extra planes and a thumbnail, and reads
 * such files back, with TiffCodec doing the file work. A write runs WriteBegin to plan the
 * destinations; then, for each destination, WriteFormatBegin to put tags and size the strip
 * buffer, WriteRows as often as needed, and WriteFormatEnd to flush and finish the IFD; WriteEnd
 * releases everything. A read runs ReadBegin to describe the source and find planes and a
 * thumbnail, then ReadFormatBegin and ReadRows for each destination. ReadHeader and ReadThumbnail
 * are self-contained. The members subfileKind and pageNumber choose which IFD every codec call
 * uses.
 */
#include "docfile/tiff_doc_file.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

namespace {

constexpr char kSoftware[] = "Test Program";
constexpr uint32_t kStripTarget = 32768;  // uncompressed bytes per strip
// Row codes given to the plane destinations on write. ReadBegin rebuilds them as 16 << (page - 1),
// which matches these for pages 1 to 3.
constexpr int16_t kPlaneCodes[] = {16, 32, 64};
constexpr int kMaxPlanes = 4;
// Used when a file has no resolution. Read resolutions are then raised to at least
// kLeastResolution.
constexpr int16_t kDefaultResolution = 300;
constexpr int16_t kLeastResolution = 72;
constexpr int16_t kThumbnailResolution = 75;
// The thumbnail's longer side, in pixels.
constexpr int16_t kThumbnailSide = 96;

// The TIFF PhotometricInterpretation values this file writes or accepts.
enum Photometric : uint32_t {
    kMinIsWhite = 0,
    kMinIsBlack = 1,
    kRgb = 2,
    kPaletteColour = 3,
    kSeparated = 5,
};

// Maps bits per pixel to a row code: 24 to three, 32 to four, and everything else to one.
int16_t RowCodeFor(int bits) { return bits == 24 ? kFormatThree : bits == 32 ? kFormatFour : kFormatOne; }

// Must follow every change to width or bits per pixel, or the row size goes stale.
void Recompute(ImageFormat& f) { f.bytesPerRow = RowBytes(f.bitsPerPixel, f.width); }

int16_t Scaled(int value, int by, int over) {
    // The product is taken in 64 bits so large sizes cannot overflow. The result is held to
    // 1..INT16_MAX; for example, 2550 pixels at 300 dpi scaled to 72 gives 2550 * 72 / 300 = 612.
    return static_cast<int16_t>(std::clamp<int64_t>(static_cast<int64_t>(value) * by / over, 1, INT16_MAX));
}

// A resolution from a RATIONAL tag as an integer quotient; `fallback` when absent or divided
// by 0.
int16_t ResolutionOf(const std::vector<uint32_t>& rational, bool found, int16_t fallback) {
    // Integer division, so 600/2 gives 300 and 1/3 gives 0, which is then raised to 1.
    if (!found || rational.size() < 2 || rational[1] == 0) return fallback;
    return static_cast<int16_t>(std::clamp<uint32_t>(rational[0] / rational[1], 1, INT16_MAX));
}

// Unpacks `width` samples of 1 or 4 bits, leftmost in the highest bits, to one byte each,
// times `scale`.
void ExpandSamples(const uint8_t* in, uint8_t* out, int width, int bits, int scale) {
    // For 4-bit samples, perByte is 2 and mask is 15. Pixel 0 shifts by 4 and pixel 1 by 0. A
    // scale of 17 maps 15 to 255.
    const int perByte = 8 / bits, mask = (1 << bits) - 1;
    for (int x = 0; x < width; ++x) {
        int shift = 8 - bits * (x % perByte + 1);
        out[x] = static_cast<uint8_t>((in[x / perByte] >> shift & mask) * scale);
    }
}

void Invert(uint8_t* row, size_t n) {
    for (size_t i = 0; i < n; ++i) row[i] = static_cast<uint8_t>(~row[i]);
}

}  // namespace

std::unique_ptr<NPXDocumentFile> NPXTiffImageDocFile::Clone() const {
    // Null comes back when allocation fails or CloneComplete reports failure.
    std::unique_ptr<NPXTiffImageDocFile> copy(new (std::nothrow) NPXTiffImageDocFile(*this));
    if (!copy || !copy->CloneComplete(*this)) return nullptr;
    return copy;
}

int16_t NPXTiffImageDocFile::WriteBegin(TransferRequest* request) {
    // Drops any codec state left from an earlier transfer before a new one begins.
    codec.Release();
    // A memory file has no descriptor for the codec to write through.
    if (request->fileHandle < 0) return kHookShortTransfer;
    // JPEG strips are not written: a file that claims them and holds none would lose the picture.
    if (request->options & kSaveJpeg) return kHookBadFile;
    const ImageFormat& s = request->source;
    if (s.width < 1 || s.height < 1) return kHookBadFile;
    const uint32_t options = request->options;
    // Destination 0 starts as an exact copy of the source, with one row code and no reduction.
    sourceBits = s.bitsPerPixel;
    ImageFormat& main = request->destinations[0];
    main = s;
    request->destinationCount = 1;
    request->rowCodes[0] = RowCodeFor(s.bitsPerPixel);
    request->reductionModes[0] = 0;
    // Scaling happens only when the source is above 72 dpi. When the vertical resolution is unset,
    // the horizontal one is used for both.
    if ((options & kSaveAt72Dpi) && s.xResolution > 72) {
        int yDpi = s.yResolution > 0 ? s.yResolution : s.xResolution;
        main.width = Scaled(s.width, 72, s.xResolution);
        main.height = Scaled(s.height, 72, yDpi);
        main.xResolution = main.yResolution = 72;
        Recompute(main);
    }
    if (options & kSaveExtraPlanes) {
        // Planes take the main image's size, so a reader finds them beside it.
        for (int16_t code : kPlaneCodes) {
            // Each plane copies the main destination's size: 1 bit for a bilevel source and 8-bit
            // grey otherwise.
            ImageFormat& d = request->destinations[request->destinationCount];
            d = main;
            d.colorType = kColorGray;
            d.bitsPerPixel = s.colorType == kColorBilevel ? 1 : 8;
            Recompute(d);
            request->rowCodes[request->destinationCount] = code;
            request->reductionModes[request->destinationCount] = 0;
            ++request->destinationCount;
        }
    }
    if (options & kSaveThumbnail) {
        // The thumbnail is sized from the source, not from the 72-dpi main image. Palette and
        // 32-bit sources become 24-bit RGB, and sources under 8 bits become 8-bit grey.
        ImageFormat& d = request->destinations[request->destinationCount];
        d = s;
        if (s.colorType == kColorPalette || s.bitsPerPixel == 32) {
            d.colorType = kColorRgb;
            d.bitsPerPixel = 24;
        } else if (s.bitsPerPixel < 8) {
            d.colorType = kColorGray;
            d.bitsPerPixel = 8;
        }
        request->rowCodes[request->destinationCount] =
            s.bitsPerPixel == 24 || s.colorType == kColorPalette ? kFormatThree
            : s.bitsPerPixel == 32                               ? kFormatFour
                                                                 : kFormatOne;
        // The longer side becomes 96. For example, 2550 x 3300 gives height 96 and width 2550 * 96
        // / 3300 = 74.
        if (s.width <= s.height) {
            d.height = kThumbnailSide;
            d.width = Scaled(s.width, kThumbnailSide, s.height);
        } else {
            d.width = kThumbnailSide;
            d.height = Scaled(s.height, kThumbnailSide, s.width);
        }
        thumbnailWidth = d.width;
        thumbnailHeight = d.height;
        Recompute(d);
        request->reductionModes[request->destinationCount] = 0;
        ++request->destinationCount;
    }
    return 0;
}

int16_t NPXTiffImageDocFile::PutTags(const TransferRequest& request, const ImageFormat& d,
                                     uint32_t compression, uint32_t predictor) {
    const int fd = request.fileHandle;
    // Packing into 4 bits applies only to the main destination.
    const bool fourBit = d.colorType == kColorFourBit && request.current == 0;
    auto put = [&](uint16_t tag, const void* values, uint32_t bytes) {
        return codec.PutTag(fd, subfileKind, pageNumber, tag, values, bytes) == 1;
    };
    auto putLong = [&](uint16_t tag, uint32_t v) { return put(tag, &v, 4); };
    auto putShort = [&](uint16_t tag, uint16_t v) { return put(tag, &v, 2); };
    // Resolutions are stored as RATIONAL n/1 with n at least 1.
    const uint32_t xRes[2] = {static_cast<uint32_t>(std::max<int16_t>(d.xResolution, 1)), 1};
    const uint32_t yRes[2] = {static_cast<uint32_t>(std::max<int16_t>(d.yResolution, 1)), 1};
    const uint16_t samples = d.bitsPerPixel == 24 ? 3 : d.bitsPerPixel == 32 ? 4 : 1;
    // BitsPerSample gets one SHORT per sample, and `2 * samples` bytes select how many are sent:
    // 24-bit RGB writes 8,8,8. The Software string is written with its terminator, since sizeof
    // counts it.
    const uint16_t bits[4] = {static_cast<uint16_t>(d.bitsPerPixel == 1 ? 1 : fourBit ? 4 : 8), 8, 8, 8};
    if (!putLong(kTagImageWidth, static_cast<uint32_t>(d.width)) ||
        !putLong(kTagImageLength, static_cast<uint32_t>(d.height)) ||
        !put(kTagXResolution, xRes, sizeof xRes) || !put(kTagYResolution, yRes, sizeof yRes) ||
        !putShort(kTagResolutionUnit, 2) || !putShort(kTagSamplesPerPixel, samples) ||
        !put(kTagBitsPerSample, bits, 2 * samples) ||
        !put(kTagSoftware, kSoftware, sizeof kSoftware) ||
        !putShort(kTagCompression, static_cast<uint16_t>(compression)))
        return kHookShortTransfer;
    // Grey and bilevel rows are written as min-is-black. Planes and thumbnails share this choice.
    uint16_t photometric = d.bitsPerPixel == 24            ? kRgb
                           : d.bitsPerPixel == 32          ? kSeparated
                           : d.colorType == kColorPalette  ? kPaletteColour
                                                           : kMinIsBlack;
    if (!putShort(kTagPhotometric, photometric)) return kHookShortTransfer;
    // InkSet 1 marks the 32-bit separated data as CMYK.
    if (d.bitsPerPixel == 32 && !putShort(kTagInkSet, 1)) return kHookShortTransfer;
    if (d.colorType == kColorPalette) {
        // A TIFF ColorMap holds all reds, then all greens, then all blues, as 16-bit values.
        // Multiplying by 257 maps 255 to 65535. Entries past the palette's count stay 0.
        std::vector<uint16_t> map(3 * 256, 0);
        const PaletteDescription* pal = request.palette;
        int n = pal ? std::clamp<int>(pal->count, 0, 256) : 0;
        for (int i = 0; i < n; ++i) {
            map[i] = static_cast<uint16_t>(pal->entries[i].red * 257);
            map[256 + i] = static_cast<uint16_t>(pal->entries[i].green * 257);
            map[512 + i] = static_cast<uint16_t>(pal->entries[i].blue * 257);
        }
        if (!put(kTagColorMap, map.data(), static_cast<uint32_t>(2 * map.size())))
            return kHookShortTransfer;
    }
    // 4-bit rows pack two pixels per byte, so a strip is sized from half the destination's row.
    int32_t stripRow = fourBit ? (d.bytesPerRow + 1) / 2 : d.bytesPerRow;
    // For example, 1000-byte rows give 32768 / 1000 = 32 rows per strip. The result is held to at
    // least 1 and at most the image height.
    rowsPerStrip = static_cast<int16_t>(std::clamp<int64_t>(kStripTarget / std::max(1, stripRow), 1, d.height));
    if (!putLong(kTagRowsPerStrip, static_cast<uint32_t>(rowsPerStrip))) return kHookShortTransfer;
    if (compression == kCompressionLzw && !putShort(kTagPredictor, static_cast<uint16_t>(predictor)))
        return kHookShortTransfer;
    // The byte length of one row as stored in the file, which WriteRows uses to fill the strip
    // buffer.
    fileRowLength = static_cast<uint32_t>(fourBit ? (d.width + 1) / 2 : d.bytesPerRow);
    return 0;
}

int16_t NPXTiffImageDocFile::WriteFormatBegin(TransferRequest* request) {
    const int k = request->current;
    if (k < 0 || k >= request->destinationCount) return kHookBadFile;
    const ImageFormat& d = request->destinations[k];
    const ImageFormat& main = request->destinations[0];
    // Destination 0 is the main image. A destination of the main image's size is a plane whose
    // page is its index. Anything else is the thumbnail.
    if (k == 0) {
        subfileKind = kSubfileMain;
        pageNumber = 0;
    } else if (d.width == main.width && d.height == main.height) {
        subfileKind = kSubfilePlane;
        pageNumber = static_cast<int16_t>(k);
    } else {
        subfileKind = kSubfileThumbnail;
        pageNumber = static_cast<int16_t>(k);
    }
    const uint32_t options = request->options;
    // When several options are set, CCITT wins over LZW, then PackBits, then no compression.
    uint32_t compression = options & kSaveCcitt      ? kCompressionCcittRle
                           : options & kSaveLzw      ? kCompressionLzw
                           : options & kSavePackBits ? kCompressionPackBits
                                                     : kCompressionNone;
    // Predictor 2 is horizontal differencing; 1 means none.
    uint32_t predictor = options & kSaveLzwPredictor ? 2 : 1;
    // CCITT codes bilevel rows only; the other layouts of such a file are stored with LZW.
    if (compression == kCompressionCcittRle && d.bitsPerPixel != 1) {
        compression = kCompressionLzw;
        predictor = 1;
    }
    // Differencing works on whole 8-bit samples.
    if (d.bitsPerPixel < 8 || (d.colorType == kColorFourBit && k == 0)) predictor = 1;
    if (int16_t result = PutTags(*request, d, compression, predictor)) return result;
    // The buffer holds exactly one strip of file-layout rows.
    stripBuffer.assign(static_cast<size_t>(rowsPerStrip) * fileRowLength, 0);
    rowsInBuffer = 0;
    rowsWritten = 0;
    return 0;
}

int16_t NPXTiffImageDocFile::FlushStrip(int fd) {
    // With nothing buffered there is no strip to write. The codec must accept every buffered row,
    // or the transfer is reported short.
    if (rowsInBuffer == 0) return 0;
    if (codec.WriteStrip(fd, subfileKind, pageNumber, rowsWritten, rowsInBuffer, stripBuffer.data()) !=
        rowsInBuffer)
        return kHookShortTransfer;
    rowsWritten = static_cast<int16_t>(rowsWritten + rowsInBuffer);
    rowsInBuffer = 0;
    return 0;
}

int16_t NPXTiffImageDocFile::WriteRows(TransferRequest* request) {
    const int k = request->current;
    const ImageFormat& d = request->destinations[k];
    const bool fourBit = d.colorType == kColorFourBit && k == 0;
    // The 0xFC mask clears the two low bits of each byte.
    const bool clearLowBits = (request->options & kSaveClearLowBits) && d.bitsPerPixel >= 8 && !fourBit;
    // When true, rows can go to the codec unchanged, with no copy into the strip buffer.
    const bool asStored = !fourBit && !clearLowBits && fileRowLength == static_cast<uint32_t>(d.bytesPerRow);
    for (int i = 0; i < request->rowCount; ++i) {
        // A full buffer is flushed only when another row arrives. WriteFormatEnd flushes the last
        // partial strip.
        if (rowsInBuffer == rowsPerStrip)
            if (int16_t result = FlushStrip(request->fileHandle)) return result;
        const uint8_t* in = request->rows + static_cast<size_t>(i) * d.bytesPerRow;
        // Only taken when the buffer is empty, so strips stay aligned to strip boundaries.
        if (asStored && rowsInBuffer == 0 && request->rowCount - i >= rowsPerStrip) {
            // The whole strips within the block go out from where they are, together.
            const int whole = (request->rowCount - i) / rowsPerStrip * rowsPerStrip;
            if (codec.WriteStrips(request->fileHandle, subfileKind, pageNumber, rowsWritten, whole, in) != whole)
                return kHookShortTransfer;
            rowsWritten = static_cast<int16_t>(rowsWritten + whole);
            // Together with the loop's ++i, this moves past the rows just written.
            i += whole - 1;
            continue;
        }
        uint8_t* out = stripBuffer.data() + static_cast<size_t>(rowsInBuffer) * fileRowLength;
        if (fourBit) {
            // Grey levels keep their high nibble.
            for (int x = 0; x + 1 < d.width; x += 2)
                *out++ = static_cast<uint8_t>((in[x] & 0xF0) | in[x + 1] >> 4);
            // For an odd width, the last pixel takes the high nibble and the low nibble is 0.
            if (d.width & 1) *out = static_cast<uint8_t>(in[d.width - 1] & 0xF0);
        } else if (clearLowBits) {
            for (uint32_t x = 0; x < fileRowLength; ++x) out[x] = static_cast<uint8_t>(in[x] & 0xFC);
        } else {
            std::memcpy(out, in, fileRowLength);
        }
        ++rowsInBuffer;
    }
    // Reports every row as taken, including those still held in the buffer.
    return request->rowCount;
}

int16_t NPXTiffImageDocFile::WriteFormatEnd(TransferRequest* request) {
    // The IFD is finished only when the final flush succeeded. The codec is released in every
    // case.
    int16_t result = FlushStrip(request->fileHandle);
    stripBuffer = std::vector<uint8_t>();
    if (result == 0 && codec.FinishImage(request->fileHandle, subfileKind, pageNumber) != 1)
        result = kHookShortTransfer;
    codec.Release();
    return result;
}

int16_t NPXTiffImageDocFile::WriteEnd(TransferRequest*) {
    codec.Release();
    stripBuffer = std::vector<uint8_t>();
    return 0;
}

int16_t NPXTiffImageDocFile::ReadBegin(TransferRequest* request) {
    codec.Release();
    const int fd = request->fileHandle;
    // A memory file has no descriptor for the codec to read through.
    if (fd < 0) return kHookBadFile;
    std::vector<uint32_t> v;
    // Each lookup fetches up to two values into the shared `v`, so `v` always holds the most
    // recent result.
    auto has = [&](uint32_t kind, int page, uint16_t tag) {
        return codec.GetTag(fd, kind, page, tag, v, 2) == 1;
    };
    // A second layer (kind 0x8001) beside the main image is left alone wherever it stands:
    // what such a layer means is not agreed, and the picture is the main image.
    if (has(kSubfileMain, 0, kTagImageWidth)) {
        mainKind = kSubfileMain;
        mainPage = 0;
    } else if (has(kSubfilePage, 1, kTagImageWidth)) {
        mainKind = kSubfilePage;
        mainPage = 1;
    } else {
        return kHookBadFile;
    }
    auto value = [&](uint16_t tag, uint32_t fallback) { return has(mainKind, mainPage, tag) ? v[0] : fallback; };
    const uint32_t w = value(kTagImageWidth, 0), h = value(kTagImageLength, 0);
    // The sizes must fit the int16 fields of the format.
    if (w < 1 || h < 1 || w > INT16_MAX || h > INT16_MAX) return kHookBadFile;
    ImageFormat& s = request->source;
    s = ImageFormat{};
    s.width = static_cast<int16_t>(w);
    s.height = static_cast<int16_t>(h);
    bool found = has(mainKind, mainPage, kTagXResolution);
    s.xResolution = std::max(ResolutionOf(v, found, kDefaultResolution), kLeastResolution);
    found = has(mainKind, mainPage, kTagYResolution);
    s.yResolution = std::max(ResolutionOf(v, found, kDefaultResolution), kLeastResolution);

    // The fallbacks follow the TIFF defaults. Only the first BitsPerSample value is checked.
    const uint32_t samples = value(kTagSamplesPerPixel, 1);
    const uint32_t bits = value(kTagBitsPerSample, 1);
    const uint32_t photometric = value(kTagPhotometric, kMinIsWhite);
    if (samples < 1 || samples > 4 || (bits != 1 && bits != 4 && bits != 8)) return kHookBadFile;
    samplesPerPixel = static_cast<int16_t>(samples);
    bitsPerSample = static_cast<int16_t>(bits);
    fileBitsPerPixel = static_cast<int16_t>(samples * bits);
    // Min-is-white rows are inverted as they are read, so callers always receive min-is-black
    // data.
    invert = photometric == kMinIsWhite;
    expandToIndex = false;
    switch (photometric) {
        case kMinIsWhite:
        case kMinIsBlack:
            if (samples != 1) return kHookBadFile;
            // 4-bit grey is widened to 8 bits as it is read.
            s.colorType = bits == 1 ? kColorBilevel : kColorGray;
            s.bitsPerPixel = static_cast<int16_t>(bits == 1 ? 1 : 8);
            break;
        case kRgb:
            // A fourth sample (alpha or other extra) is dropped.
            if ((samples != 3 && samples != 4) || bits != 8) return kHookBadFile;
            s.colorType = kColorRgb;
            s.bitsPerPixel = 24;
            break;
        case kPaletteColour: {
            if (samples != 1) return kHookBadFile;
            // The map must hold 2, 16 or 256 entries for each colour. Its high bytes become the
            // palette.
            const uint32_t entries = 1u << bits;
            std::vector<uint32_t> map;
            if (codec.GetTag(fd, mainKind, mainPage, kTagColorMap, map, 3 * entries) != 1 ||
                map.size() < 3 * entries)
                return kHookBadFile;
            if (request->palette) {
                PaletteDescription& pal = *request->palette;
                pal.count = static_cast<int16_t>(entries);
                for (uint32_t i = 0; i < entries; ++i)
                    pal.entries[i] = {static_cast<uint8_t>(map[i] >> 8),
                                      static_cast<uint8_t>(map[entries + i] >> 8),
                                      static_cast<uint8_t>(map[2 * entries + i] >> 8)};
                pal.identity = IsStandardCube(pal) ? kCubePaletteIdentity : NextPaletteIdentity();
                pal.type = kColorPalette;
            }
            s.colorType = kColorPalette;
            s.bitsPerPixel = 8;
            // 1-bit and 4-bit indices are widened to one byte each, with no scaling.
            expandToIndex = bits < 8;
            break;
        }
        default:
            return kHookBadFile;
    }
    s.bytesPerRow = RowBytes(s.bitsPerPixel, s.width);

    // The stored compression is reported through the option flags. Group 3 fax is reported as
    // CCITT as well.
    switch (value(kTagCompression, kCompressionNone)) {
        case kCompressionNone: request->options |= kSaveUncompressed; break;
        case kCompressionCcittRle:
        case kCompressionCcittFax3: request->options |= kSaveCcitt; break;
        case kCompressionPackBits: request->options |= kSavePackBits; break;
        case kCompressionLzw:
            request->options |= kSaveLzw | (value(kTagPredictor, 1) == 2 ? kSaveLzwPredictor : kSaveLzwPlain);
            break;
        default:
            // JPEG strips and the rest are not read.
            return kHookBadFile;
    }
    // The strips must be there and readable before the picture is described.
    if (!codec.Prepare(fd, mainKind, mainPage)) return kHookBadFile;

    request->destinations[0] = s;
    request->destinationCount = 1;
    request->rowCodes[0] = RowCodeFor(s.bitsPerPixel);
    request->reductionModes[0] = 0;
    planePages[0] = 0;
    // Plane pages 1 to 4 are tried in turn. A page is taken only if it has the main image's size,
    // one sample, and 1 bit for a bilevel source or 8 otherwise. A page that does not fit is
    // skipped and the search goes on.
    for (int page = 1; page <= kMaxPlanes && request->destinationCount < kMaxDestinations; ++page) {
        auto planeValue = [&](uint16_t tag, uint32_t fallback) {
            return has(kSubfilePlane, page, tag) ? v[0] : fallback;
        };
        if (!has(kSubfilePlane, page, kTagImageWidth) || v[0] != w ||
            planeValue(kTagImageLength, 0) != h || planeValue(kTagSamplesPerPixel, 1) != 1 ||
            planeValue(kTagBitsPerSample, 1) != (s.bitsPerPixel == 1 ? 1u : 8u))
            continue;
        const int k = request->destinationCount++;
        ImageFormat& d = request->destinations[k];
        d = s;
        if (d.bitsPerPixel > 8) d.bitsPerPixel = 8;
        if (d.colorType != kColorBilevel) d.colorType = kColorGray;
        Recompute(d);
        // Page 1 gives code 16, page 2 gives 32, page 3 gives 64 and page 4 gives 128.
        request->rowCodes[k] = static_cast<int16_t>(16 << (page - 1));
        request->reductionModes[k] = 0;
        planePages[k] = static_cast<int16_t>(page);
    }
    // Only the thumbnail's presence is recorded. ReadThumbnail reads its pixels.
    if (has(kSubfileThumbnail, 1, kTagImageWidth) && has(kSubfileThumbnail, 1, kTagImageLength))
        request->options |= kSaveThumbnail;
    return 0;
}

void NPXTiffImageDocFile::SelectReadSubfile(int k) {
    // Destination 0 reads the main IFD found by ReadBegin. Every other destination reads the plane
    // page recorded for it.
    subfileKind = k == 0 ? mainKind : kSubfilePlane;
    pageNumber = k == 0 ? mainPage : planePages[k];
}

int16_t NPXTiffImageDocFile::ReadFormatBegin(TransferRequest* request) {
    const int k = request->current;
    if (k < 0 || k >= request->destinationCount) return kHookBadFile;
    SelectReadSubfile(k);
    const int fd = request->fileHandle;
    if (!codec.Prepare(fd, subfileKind, pageNumber)) return kHookBadFile;
    if (k > 0) {
        std::vector<uint32_t> v;
        bool found = codec.GetTag(fd, subfileKind, pageNumber, kTagPhotometric, v, 1) == 1;
        // A plane follows its own photometric. A plane without one counts as min-is-white, the
        // TIFF default.
        invert = !found || v[0] == kMinIsWhite;
    }
    // One stored row, sized from the layout of the subfile just prepared.
    fileRow.assign(codec.GetLayout().bytesPerRow, 0);
    return 0;
}

int16_t NPXTiffImageDocFile::ReadRows(TransferRequest* request) {
    const int k = request->current;
    const ImageFormat& d = request->destinations[k];
    const TiffCodec::Layout& file = codec.GetLayout();
    const int samples = k == 0 ? samplesPerPixel : 1;
    const int bits = k == 0 ? bitsPerSample : static_cast<int>(file.bits);
    // Four samples are RGB with an extra sample, which is dropped.
    const bool keepThree = samples == 4;
    // Widening covers 4-bit grey and palette data, and 1-bit palette indices on the main image.
    const bool widen = bits == 4 || (bits == 1 && expandToIndex && k == 0);
    const bool direct = !keepThree && !widen && file.bytesPerRow == static_cast<uint32_t>(d.bytesPerRow);
    if (direct) {
        // Rows stored as the destination takes them come as many at a time as a request holds.
        const int perRequest = std::max<int>(1, static_cast<int>(kMaxTiffRequestBytes / file.bytesPerRow));
        for (int i = 0, n; i < request->rowCount; i += n) {
            n = std::min(perRequest, request->rowCount - i);
            uint8_t* out = request->rows + static_cast<size_t>(i) * d.bytesPerRow;
            const size_t bytes = static_cast<size_t>(n) * d.bytesPerRow;
            if (codec.ReadRows(request->fileHandle, subfileKind, pageNumber, request->firstRow + i, n, out,
                               static_cast<uint32_t>(std::min<size_t>(bytes, UINT32_MAX))) != n)
                return kHookBadFile;
            // The whole block is inverted at once after it is read.
            if (invert) Invert(out, bytes);
        }
        return request->rowCount;
    }
    for (int i = 0; i < request->rowCount; ++i) {
        uint8_t* out = request->rows + static_cast<size_t>(i) * d.bytesPerRow;
        uint8_t* in = fileRow.data();
        if (codec.ReadRows(request->fileHandle, subfileKind, pageNumber, request->firstRow + i, 1, in,
                           file.bytesPerRow) != 1)
            return kHookBadFile;
        if (keepThree) {
            for (int x = 0; x < d.width; ++x) std::memcpy(out + 3 * x, in + 4 * x, 3);
        } else if (widen) {
            // Palette indices are copied unscaled. 4-bit grey is scaled by 255 / 15 = 17, so 15
            // becomes 255.
            ExpandSamples(in, out, d.width, bits, expandToIndex && k == 0 ? 1 : 255 / ((1 << bits) - 1));
        } else {
            std::memcpy(out, in, static_cast<size_t>(d.bytesPerRow));
        }
        if (invert) Invert(out, static_cast<size_t>(d.bytesPerRow));
    }
    return request->rowCount;
}

int16_t NPXTiffImageDocFile::ReadFormatEnd(TransferRequest*) {
    fileRow = std::vector<uint8_t>();
    return 0;
}

int16_t NPXTiffImageDocFile::ReadEnd(TransferRequest*) {
    codec.Release();
    fileRow = std::vector<uint8_t>();
    return 0;
}

int16_t NPXTiffImageDocFile::ReadHeader(int fileHandle, ImageFormat* description,
                                        TransferRequest* request) {
    // ReadBegin runs on a private request. The caller's palette is lent to it so a palette file
    // still fills that palette. A negative result reports no header.
    TransferRequest own;
    own.fileHandle = fileHandle;
    own.palette = request ? request->palette : nullptr;
    int16_t result = ReadBegin(&own);
    ReadEnd(&own);
    if (result < 0) return 0;
    *description = own.source;
    return 1;
}

int16_t NPXTiffImageDocFile::ReadThumbnail(int fileHandle, ImageFormat* format, UniqueBlock* rows) {
    // Releases the codec on every return path.
    struct Release {
        TiffCodec& codec;
        ~Release() { codec.Release(); }
    } release{codec};
    codec.Release();
    if (fileHandle < 0 || !codec.Prepare(fileHandle, kSubfileThumbnail, 1)) return 0;
    const TiffCodec::Layout file = codec.GetLayout();
    std::vector<uint32_t> v;
    auto value = [&](uint16_t tag, uint32_t fallback) {
        return codec.GetTag(fileHandle, kSubfileThumbnail, 1, tag, v, 2) == 1 ? v[0] : fallback;
    };
    const uint32_t photometric = value(kTagPhotometric, kMinIsWhite);
    std::vector<uint32_t> map;
    bool colour;
    // Three forms are accepted: 8-bit RGB with at least three samples, 8-bit palette with a
    // 256-entry map, and 8-bit grey. Anything else returns 0.
    if (photometric == kRgb && file.samples >= 3 && file.bits == 8) {
        colour = true;
    } else if (photometric == kPaletteColour && file.samples == 1 && file.bits == 8) {
        // Palette thumbnails are shown in their colours.
        if (codec.GetTag(fileHandle, kSubfileThumbnail, 1, kTagColorMap, map, 768) != 1 || map.size() < 768)
            return 0;
        colour = true;
    } else if ((photometric == kMinIsWhite || photometric == kMinIsBlack) && file.samples == 1 &&
               file.bits == 8) {
        colour = false;
    } else {
        return 0;
    }
    const uint32_t outBytes = file.width * file.length * (colour ? 3 : 1);
    const uint64_t fileBytes = static_cast<uint64_t>(file.length) * file.bytesPerRow;
    // Both the output block and the stored rows must fit in one request. All rows are then read in
    // a single call.
    if (outBytes > kMaxTiffRequestBytes || fileBytes > kMaxTiffRequestBytes) return 0;
    std::vector<uint8_t> stored(fileBytes);
    if (codec.ReadRows(fileHandle, kSubfileThumbnail, 1, 0, static_cast<int>(file.length), stored.data(),
                       static_cast<uint32_t>(stored.size())) != static_cast<int>(file.length))
        return 0;
    UniqueBlock block(AllocateBlock(outBytes, false));
    if (!block) return 0;
    {
        BlockLock lock(block);
        uint8_t* out = lock.Bytes();
        const uint32_t pixels = file.width * file.length;
        for (uint32_t p = 0; p < pixels; ++p) {
            const uint8_t* in = stored.data() + static_cast<size_t>(p) * file.samples;
            // Palette indices are looked up in the map's red, green and blue thirds, keeping the
            // high byte of each.
            if (!map.empty()) {
                out[3 * p] = static_cast<uint8_t>(map[*in] >> 8);
                out[3 * p + 1] = static_cast<uint8_t>(map[256 + *in] >> 8);
                out[3 * p + 2] = static_cast<uint8_t>(map[512 + *in] >> 8);
            } else if (colour) {
                std::memcpy(out + 3 * p, in, 3);
            } else {
                // Min-is-white grey is inverted here too, so the output is min-is-black.
                out[p] = photometric == kMinIsWhite ? static_cast<uint8_t>(~*in) : *in;
            }
        }
    }
    *format = ImageFormat{};
    format->colorType = colour ? kColorRgb : kColorGray;
    format->bitsPerPixel = colour ? 24 : 8;
    format->width = static_cast<int16_t>(file.width);
    format->height = static_cast<int16_t>(file.length);
    std::vector<uint32_t> res;
    bool found = codec.GetTag(fileHandle, kSubfileThumbnail, 1, kTagXResolution, res, 2) == 1;
    // Thumbnails default to 75 dpi and, unlike the main image, are not raised to 72.
    format->xResolution = ResolutionOf(res, found, kThumbnailResolution);
    found = codec.GetTag(fileHandle, kSubfileThumbnail, 1, kTagYResolution, res, 2) == 1;
    format->yResolution = ResolutionOf(res, found, kThumbnailResolution);
    format->bytesPerRow = RowBytes(format->bitsPerPixel, format->width);
    *rows = std::move(block);
    return 1;
}
