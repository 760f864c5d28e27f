/*
 * Keeps a raster image as one packed bitmap in a single block: `prefix` reserved bytes, the
 * 40-byte header, the colour table, then the rows with the bottom row first. Create builds such a
 * block with white pixels, AttachDib checks and adopts a block made elsewhere, and CopyFrom
 * creates one and fills it through CopyImage. Each of them sets tableOffset, bitsOffset and stride
 * to say where the table and rows lie. GetRows and PutRows both go through MoveRows, which walks
 * the rect's rows using those offsets and copies the pixels unconverted, apart from swapping red
 * and blue.
 */
#include "raster/dib_raster.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>

#include "raster/bit_rows.h"
#include "raster/image_copy.h"
#include "raster/picture_limits.h"
#include "raster/stored_rows.h"

namespace {

// The layout Create picks for a kind: bits per pixel, colour table entries (-1 for a palette kind
// with no palette) and the channel format to record.
struct StorageChoice {
    int bitCount;
    int entries;
    ChannelFormat channels;
};

// Three-channel kinds are 24-bit with no table, and bilevel is 1 bit with 2 entries. Every kind
// not listed, gray included, falls back to 8 bits with 256 entries.
StorageChoice ChooseStorage(PixelKind kind, const Palette* palette) {
    switch (kind) {
        case kKindRgb:
        case kKindBgr:
        case kKindYcc:
            return {24, 0, kFormatThree};
        case kKindFourChannel:
            return {32, 0, kFormatFour};
        case kKindBilevel:
            return {1, 2, kFormatOne};
        case kKindPalette:
            return {8, palette ? palette->count : -1, kFormatOne};
        default:
            return {8, 256, kFormatOne};
    }
}

// A colour table entry in the bitmap's order: blue, green, red, then a zero byte.
void WriteQuad(uint8_t* p, uint8_t red, uint8_t green, uint8_t blue) {
    p[0] = blue;
    p[1] = green;
    p[2] = red;
    p[3] = 0;
}

// Dots per inch from pixels per metre, rounded; the default when the header has none.
int16_t ResolutionFromPixelsPerMetre(int32_t ppm) {
    // An inch is 0.0254 m, so dpi = ppm * 254 / 10000, with 5000 added to round halves up; 2952
    // gives (749808 + 5000) / 10000 = 75. The 64-bit product keeps large rates from overflowing.
    int64_t dpi = (static_cast<int64_t>(ppm) * 254 + 5000) / 10000;
    return dpi > 0 && dpi <= INT16_MAX ? static_cast<int16_t>(dpi) : 75;
}

}  // namespace

DibRaster::DibRaster(const DibRaster& other)
    : RasterImage(other),
      prefix(other.prefix),
      tableOffset(other.tableOffset),
      bitsOffset(other.bitsOffset),
      stride(other.stride) {
    // The offsets are already copied at this point. If the block cannot be allocated, `dib` stays
    // null, and Clone reads that as failure.
    if (!other.dib) return;
    size_t size = BlockSize(other.dib.get());
    dib.reset(AllocateBlock(size, false));
    if (dib) std::memcpy(BlockLock(dib).Address(), BlockLock(other.dib).Address(), size);
}

DibRaster::~DibRaster() { Free(); }

std::unique_ptr<RasterImage> DibRaster::Clone() const {
    auto copy = std::unique_ptr<DibRaster>(new (std::nothrow) DibRaster(*this));
    if (!copy || (dib && !copy->dib)) return nullptr;
    return copy;
}

int DibRaster::Create(PixelKind newKind, int newWidth, int newHeight, const Palette* newPalette) {
    // Freeing first means that every failure below leaves the image with no block.
    Free();
    StorageChoice s = ChooseStorage(newKind, newPalette);
    // Width and height end up in int16_t fields, so they are held to 0..32767. The entry check
    // refuses a palette kind that has no palette (-1).
    if (newWidth < 0 || newHeight < 0 || newWidth > INT16_MAX || newHeight > INT16_MAX ||
        !PictureSizeAllowed(newWidth, newHeight) || s.entries < 0 || s.entries > 256)
        return kImageNoMemory;
    // For 13 pixels at 24 bits: (312 + 31) / 32 * 4 = 40 bytes a row.
    size_t rowBytes = static_cast<size_t>(DibStride(s.bitCount, newWidth));
    size_t pixelBytes = rowBytes * newHeight;
    size_t tableBytes = 4 * static_cast<size_t>(s.entries);
    dib.reset(AllocateBlock(pixelBytes + tableBytes + prefix + kDibHeaderSize));
    if (!dib) return kImageNoMemory;
    {
        BlockLock lock(dib);
        uint8_t* h = lock.Bytes() + prefix;
        WriteDibHeader(h, {.width = newWidth,
                           .height = newHeight,
                           .bitCount = static_cast<uint16_t>(s.bitCount),
                           .imageSize = static_cast<uint32_t>(pixelBytes),
                           .xPixelsPerMetre = kPixelsPerMetreAt75Dpi,
                           .yPixelsPerMetre = kPixelsPerMetreAt75Dpi,
                           .colorsUsed = static_cast<uint32_t>(s.entries)});

        uint8_t* table = h + kDibHeaderSize;
        if (newKind == kKindBilevel) {
            WriteQuad(table, 0, 0, 0);
            WriteQuad(table + 4, 255, 255, 255);
        } else if (newKind == kKindGray) {
            for (int i = 0; i < 256; ++i)
                WriteQuad(table + 4 * i, static_cast<uint8_t>(i), static_cast<uint8_t>(i),
                          static_cast<uint8_t>(i));
        } else if (newKind == kKindPalette) {
            for (int i = 0; i < s.entries; ++i) {
                const RgbTriple& c = newPalette->entries[i];
                WriteQuad(table + 4 * i, c.red, c.green, c.blue);
            }
        } else if (s.entries == 256) {
            WriteQuad(table + 4, 255, 255, 255);  // entry 0 stays black
        }
        // Every pixel byte starts at 255, which is white for bilevel (entry 1), for gray and for
        // 24- or 32-bit rows.
        std::memset(table + tableBytes, 255, pixelBytes);
    }

    palette.reset();
    if (newKind == kKindPalette) {
        palette.reset(new (std::nothrow) Palette(*newPalette));
        // The block is released so that a failed palette copy leaves no half-made image.
        if (!palette) {
            Free();
            return kImageNoMemory;
        }
    }
    // These fields change only after everything above has succeeded.
    kind = newKind;
    width = static_cast<int16_t>(newWidth);
    height = static_cast<int16_t>(newHeight);
    resolution = 75;
    channels = s.channels;
    tableOffset = prefix + kDibHeaderSize;
    bitsOffset = tableOffset + tableBytes;
    stride = rowBytes;
    return kImageOk;
}

int DibRaster::AttachDib(MemoryBlock handle) {
    BlockLock lock(handle);
    const uint8_t* base = lock.Bytes();
    // The block comes from a caller: every header field is checked against its size.
    auto refuse = [&] { return SetError(kReasonUnusableBitmap); };
    size_t size = BlockSize(handle);
    // The prefix check comes before the subtraction below, which would otherwise wrap around.
    if (!base || prefix > size) return refuse();
    std::optional<PackedDib> packed = ReadPackedDib({base + prefix, size - prefix});
    if (!packed) return refuse();
    const DibHeader& header = packed->header;
    PixelKind newKind;
    ChannelFormat newChannels;
    // ReadPackedDib also takes 4 bits, but this switch keeps only 1, 8, 24 and 32.
    switch (header.bitCount) {
        case 1:
            newKind = kKindBilevel;
            newChannels = kFormatOne;
            break;
        case 8:
            newKind = kKindPalette;
            newChannels = kFormatOne;
            break;
        case 24:
            newKind = kKindRgb;
            newChannels = kFormatThree;
            break;
        case 32:
            newKind = kKindFourChannel;
            newChannels = kFormatFour;
            break;
        default:
            return refuse();
    }
    const uint32_t colorsUsed = packed->tableEntries;
    const size_t newTableOffset = prefix + header.size;
    const uint8_t* table = base + newTableOffset;
    std::unique_ptr<Palette> newPalette;
    if (newKind == kKindPalette) {
        // A 256-entry table in which entry i has blue, green and red all equal to i becomes the
        // gray kind with no palette. Any other 8-bit table, including a ramp of fewer entries,
        // becomes a palette. The fourth byte of each entry is not examined.
        bool grayRamp = colorsUsed == 256;
        for (int i = 0; grayRamp && i < 256; ++i)
            grayRamp = table[4 * i] == i && table[4 * i + 1] == i && table[4 * i + 2] == i;
        if (grayRamp) {
            newKind = kKindGray;
        } else {
            newPalette.reset(new (std::nothrow) Palette(static_cast<int>(colorsUsed)));
            if (!newPalette) return refuse();
            for (uint32_t i = 0; i < colorsUsed; ++i)
                newPalette->entries[i] = {table[4 * i + 2], table[4 * i + 1], table[4 * i]};
        }
    }

    // Nothing of the image has changed before this point, so each refusal above leaves the caller
    // holding its block.
    Free();
    dib.reset(handle);
    palette = std::move(newPalette);
    kind = newKind;
    channels = newChannels;
    width = static_cast<int16_t>(header.width);
    height = static_cast<int16_t>(header.height);
    // The resolution comes from the horizontal rate alone.
    resolution = ResolutionFromPixelsPerMetre(header.xPixelsPerMetre);
    tableOffset = newTableOffset;
    // The packed offset counts from the header, so the prefix is added to it.
    bitsOffset = prefix + packed->bitsOffset;
    stride = static_cast<size_t>(header.Stride());
    return kImageOk;
}

int DibRaster::CopyFrom(RasterImage& image) {
    // Create would release the very pixels a copy of itself is to be made from.
    if (&image == this) return kImageOk;
    // Create sets the resolution to 75, so the source's resolution is copied afterwards.
    if (int rc = Create(image.kind, image.width, image.height, image.palette.get())) return rc;
    resolution = image.resolution;
    int rc = CopyImage(*this, image, image.channels & kFormatColourBits, 0, nullptr);
    if (rc) Free();
    return rc;
}

void DibRaster::Free() { dib.reset(); }

uint8_t* DibRaster::LockBits() {
    if (!dib) return nullptr;
    // Points at the first stored row, which is the picture's bottom row.
    return static_cast<uint8_t*>(LockBlock(dib.get())) + bitsOffset;
}

void DibRaster::UnlockBits() {
    if (dib) UnlockBlock(dib.get());
}

// The offsets stay as they were. With `dib` null, LockBits returns null and Free releases nothing.
MemoryBlock DibRaster::DetachDib() { return dib.release(); }

bool DibRaster::RowsFit(const Rect& rect, ChannelFormat format) const {
    // Bilevel rows are bit-packed and have no bytes per pixel, so any format is served for them.
    int storedBpp = kind == kKindBilevel ? 0 : BytesPerPixel(channels);
    int bpp = BytesPerPixel(Resolve(format));
    // Rows are exchanged without conversion, so a wider format than stored cannot be served.
    bool formatFits = kind == kKindBilevel || (bpp > 0 && bpp <= storedBpp);
    return Covers(rect) && formatFits;
}

int DibRaster::GetRows(uint8_t* buffer, int bufferStride, const Rect& rect, ChannelFormat format,
                       int) {
    return MoveRows(buffer, bufferStride, rect, format, true);
}

int DibRaster::PutRows(const uint8_t* buffer, int bufferStride, const Rect& rect,
                       ChannelFormat format, int) {
    // Nothing is written to the buffer when rows go into the image.
    return MoveRows(const_cast<uint8_t*>(buffer), bufferStride, rect, format, false);
}

int DibRaster::MoveRows(uint8_t* buffer, int bufferStride, const Rect& rect, ChannelFormat format,
                        bool toBuffer) {
    // An empty rect succeeds before anything is checked.
    if (rect.Empty()) return kImageOk;
    StoredRows rows(*this);
    if (!rows.Usable() || !RowsFit(rect, format)) {
        SetError(kReasonNotOffered);
        return kImageFailed;
    }
    // Row(rect.y0) is the rect's top row. Because rows are stored bottom first, each step down the
    // picture moves back one stride in memory.
    uint8_t* row = rows.Row(rect.y0);
    int w = rect.Width();
    int bpp = BytesPerPixel(Resolve(format));
    // The stored bytes of a 24-bit bitmap are blue first, so a 3-byte exchange for the RGB kind
    // swaps red and blue. BGR pixels are copied as given.
    bool swap = kind == kKindRgb && bpp == 3;
    for (int y = rect.y0; y < rect.y1; ++y, row -= stride, buffer += bufferStride) {
        if (kind == kKindBilevel) {
            // Bits are copied between bit x0 of the stored row and bit 0 of the buffer.
            // Neighbouring bits in partial bytes keep their values.
            if (toBuffer)
                CopyBits(buffer, 0, row, rect.x0, w);
            else
                CopyBits(row, rect.x0, buffer, 0, w);
            continue;
        }
        uint8_t* stored = row + static_cast<size_t>(rect.x0) * bpp;
        uint8_t* to = toBuffer ? buffer : stored;
        const uint8_t* from = toBuffer ? stored : buffer;
        if (swap)
            CopySwappingRedBlue(to, from, w);
        else
            std::memcpy(to, from, static_cast<size_t>(w) * bpp);
    }
    return kImageOk;
}
