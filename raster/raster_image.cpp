/*
 * Gives RasterImage its default behaviour: rectangle reads and writes are clipped to the image,
 * then handed as whole rows to GetRows and PutRows, which pass them to `source` when one is set
 * and otherwise record kReasonNotOffered. A read of a rectangle wholly outside fills the caller's
 * rows with 255; a write outside is dropped. PutRect with a blend value reads the current pixels
 * and the mask plane, mixes in the caller's pixels by mask weight and writes the result back
 * through the same clipping. Errors go into lastError through SetError, and TakeLastError collects
 * and clears them.
 */
#include "raster/raster_image.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "raster/bit_rows.h"

namespace {

// Bytes one buffer row of `pixels` pixels takes in `format` for an image of `kind`.
int RowBytes(PixelKind kind, int pixels, ChannelFormat format) {
    // Bilevel rows are packed bits, so their size comes from BilevelRowBytes rather than from
    // bytes per pixel.
    return kind == kKindBilevel ? BilevelRowBytes(pixels) : pixels * BytesPerPixel(format);
}

enum class Overlap { Inside, Partial, Outside };

// Edges are half-open, with x1 and y1 one past the rect: x0 = -5, x1 = 1 still touches column 0
// and counts as Partial, while x1 = 0 is Outside.
Overlap Classify(const Rect& r, int w, int h) {
    if (r.x0 >= 0 && r.y0 >= 0 && r.x1 <= w && r.y1 <= h) return Overlap::Inside;
    if (r.x0 < w && r.y0 < h && r.x1 >= 1 && r.y1 >= 1) return Overlap::Partial;
    return Overlap::Outside;
}

Rect ClipTo(const Rect& r, int w, int h) {
    // Only bounds the rect to the image; e.g. (-3, -1, 5, 4) on an image 4 wide and 10 high
    // becomes (0, 0, 4, 4).
    return Rect{std::max<int16_t>(r.x0, 0), std::max<int16_t>(r.y0, 0),
                static_cast<int16_t>(std::min<int>(r.x1, w)),
                static_cast<int16_t>(std::min<int>(r.y1, h))};
}

}  // namespace

// Copies the palette into a new object, so the two images do not share it; lastError is not
// copied.
RasterImage::RasterImage(const RasterImage& other)
    : kind(other.kind),
      width(other.width),
      height(other.height),
      resolution(other.resolution),
      channels(other.channels),
      palette(other.palette ? std::make_unique<Palette>(*other.palette) : nullptr),
      source(other.source) {}

// The base class returns null, so callers must check the result before using it.
std::unique_ptr<RasterImage> RasterImage::Clone() const { return nullptr; }

RasterImage::~RasterImage() = default;

int RasterImage::Create(PixelKind, int, int, const Palette*) { return SetError(kReasonNotOffered); }

int RasterImage::GetRect(uint8_t* buffer, int stride, const Rect& rect, ChannelFormat format,
                         int flags) {
    return GetRectClipped(buffer, stride, rect, format, flags);
}

int RasterImage::PutRect(const uint8_t* buffer, int stride, const Rect& rect,
                         ChannelFormat format, int flags, int blend) {
    // A zero blend writes the caller's pixels straight through; any other value mixes them with
    // what the image holds, weighted by the mask.
    if (!blend) return PutRectClipped(buffer, stride, rect, format, flags);
    if (rect.Empty()) return kImageOk;
    ChannelFormat fmt = Resolve(format);
    int w = rect.Width(), h = rect.Height();
    int rowBytes = RowBytes(kind, w, fmt);
    std::vector<uint8_t> current, mask;
    try {
        // Scratch for the current pixels in the resolved format, plus one mask byte per pixel; a
        // failed allocation returns kImageNoMemory before anything is read.
        current.assign(static_cast<size_t>(rowBytes) * h, 0);
        mask.assign(static_cast<size_t>(w) * h, 0);
    } catch (const std::bad_alloc&) {
        return kImageNoMemory;
    }
    if (int rc = GetRect(current.data(), rowBytes, rect, fmt, flags)) return rc;
    // The mask is read as one byte per pixel, so its stride is w.
    if (int rc = GetRect(mask.data(), w, rect, kFormatMask, flags)) return rc;

    int bpp = BytesPerPixel(fmt);
    for (int y = 0; y < h; ++y) {
        const uint8_t* in = buffer + static_cast<ptrdiff_t>(y) * stride;
        uint8_t* out = current.data() + static_cast<size_t>(y) * rowBytes;
        const uint8_t* m = mask.data() + static_cast<size_t>(y) * w;
        if (kind == kKindBilevel) {
            // Packed pixels cannot be mixed; each takes the new bit where the mask is set.
            for (int x = 0; x < w; ++x)
                if (m[x] >= 128) CopyBits(out, x, in, x, 1);
            continue;
        }
        // Pixels of other sizes are left as read and written back unchanged.
        if (bpp < 1 || bpp > 4) continue;
        for (int x = 0; x < w; ++x) {
            // Maps mask values 0..255 onto weights 0..256 so both ends are exact: 255 gives 256
            // and (in*256)>>8 = in, 0 keeps the old byte, and 128 gives 129.
            int weight = m[x] < 128 ? m[x] : m[x] + 1;
            for (int c = 0; c < bpp; ++c, ++out, ++in)
                *out = static_cast<uint8_t>((*in * weight + *out * (256 - weight)) >> 8);
        }
    }
    // The mixed rows go back through the same clipping as an unblended put, which drops any part
    // of the rect outside the image.
    return PutRectClipped(current.data(), rowBytes, rect, fmt, flags);
}

int RasterImage::TileWidth() const { return 128; }

int RasterImage::TileHeight() const { return 128; }

int RasterImage::GetRectClipped(uint8_t* buffer, int stride, const Rect& rect,
                                ChannelFormat format, int flags) {
    if (rect.Empty()) return kImageOk;
    switch (Classify(rect, width, height)) {
        case Overlap::Inside:
            return GetRows(buffer, stride, rect, format, flags);
        case Overlap::Outside:
            // When the whole rect is outside, every row is set to 255 across its full stride; a
            // non-positive stride writes nothing.
            if (stride <= 0) return kImageOk;
            for (int y = 0; y < rect.Height(); ++y)
                std::memset(buffer + static_cast<ptrdiff_t>(y) * stride, 255, stride);
            return kImageOk;
        case Overlap::Partial:
            break;
    }
    Rect clipped = ClipTo(rect, width, height);
    // Moves the caller's buffer to the first row and pixel inside the image; e.g. x0 = -3 with
    // three-byte pixels skips 9 bytes.
    buffer += static_cast<ptrdiff_t>(clipped.y0 - rect.y0) * stride;
    int skip = clipped.x0 - rect.x0;
    // A byte offset works for byte pixels, and for bilevel only when no pixels are skipped.
    if (kind != kKindBilevel || skip == 0) {
        buffer += skip * BytesPerPixel(Resolve(format));
        return GetRows(buffer, stride, clipped, format, flags);
    }
    // Bilevel pixels left of the image are bits, not bytes: read aligned rows, then shift.
    int rowBytes = BilevelRowBytes(clipped.Width());
    std::vector<uint8_t> rows(static_cast<size_t>(rowBytes) * clipped.Height());
    if (int rc = GetRows(rows.data(), rowBytes, clipped, format, flags)) return rc;
    for (int y = 0; y < clipped.Height(); ++y)
        CopyBits(buffer + static_cast<ptrdiff_t>(y) * stride, skip,
                 rows.data() + static_cast<size_t>(y) * rowBytes, 0, clipped.Width());
    return kImageOk;
}

int RasterImage::PutRectClipped(const uint8_t* buffer, int stride, const Rect& rect,
                                ChannelFormat format, int flags) {
    if (rect.Empty()) return kImageOk;
    switch (Classify(rect, width, height)) {
        case Overlap::Inside:
            return PutRows(buffer, stride, rect, format, flags);
        case Overlap::Outside:
            // No part of the rect lands on the image, so nothing is written and the call succeeds.
            return kImageOk;
        case Overlap::Partial:
            break;
    }
    Rect clipped = ClipTo(rect, width, height);
    buffer += static_cast<ptrdiff_t>(clipped.y0 - rect.y0) * stride;
    int skip = clipped.x0 - rect.x0;
    if (kind != kKindBilevel || skip == 0) {
        buffer += skip * BytesPerPixel(Resolve(format));
        return PutRows(buffer, stride, clipped, format, flags);
    }
    int rowBytes = BilevelRowBytes(clipped.Width());
    std::vector<uint8_t> rows(static_cast<size_t>(rowBytes) * clipped.Height());
    // The reverse of the read case: bits from offset `skip` of each caller row move to bit 0 of
    // scratch rows before the write.
    for (int y = 0; y < clipped.Height(); ++y)
        CopyBits(rows.data() + static_cast<size_t>(y) * rowBytes, 0,
                 buffer + static_cast<ptrdiff_t>(y) * stride, skip, clipped.Width());
    return PutRows(rows.data(), rowBytes, clipped, format, flags);
}

int RasterImage::GetRows(uint8_t* buffer, int stride, const Rect& rect, ChannelFormat format,
                         int flags) {
    // Fails through SetError, which records kReasonNotOffered and returns kImageFailed.
    if (!source) return SetError(kReasonNotOffered);
    return source->GetRows(buffer, stride, rect, format, flags);
}

int RasterImage::PutRows(const uint8_t* buffer, int stride, const Rect& rect,
                         ChannelFormat format, int flags) {
    if (!source) return SetError(kReasonNotOffered);
    return source->PutRows(buffer, stride, rect, format, flags);
}

void RasterImage::CopyAttributes(const RasterImage& other) {
    width = other.width;
    height = other.height;
    kind = other.kind;
    resolution = other.resolution;
    channels = other.channels;
    // Unlike the copy constructor, this leaves `source` as it is; the palette is copied, not
    // shared.
    palette = other.palette ? std::make_unique<Palette>(*other.palette) : nullptr;
}

int RasterImage::FillRowWhite(uint8_t* row, int width, ChannelFormat format) {
    std::memset(row, 255, static_cast<size_t>(width) * BytesPerPixel(format));
    return -1;
}

int RasterImage::FillBytesWhite(uint8_t* row, int count) {
    std::memset(row, 255, count);
    return -1;
}

// Returns kImageFailed, so a failing method can record the error and report it in one return
// statement.
int RasterImage::SetError(int code) {
    lastError = code;
    return kImageFailed;
}

int RasterImage::TakeLastError() {
    // Reads and then clears, so a second call returns 0 until another error is set.
    int code = lastError;
    lastError = 0;
    return code;
}
