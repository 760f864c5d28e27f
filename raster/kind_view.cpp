/*
 * Presents a source image in another pixel kind. Init copies the source's attributes and, when a
 * conversion is needed, builds a forward converter (source to view) and a backward converter (view
 * to source). GetRows reads the source's rows in its own layout into a scratch area and converts
 * them into the caller's buffer. PutRows reads the stored rows first, converts the caller's rows
 * over them, then writes them back. Init must succeed before any read or write, since the source
 * pointer is set only as its last step.
 */
#include "raster/kind_view.h"

#include <new>

#include "raster/bit_rows.h"

namespace {

// Formats with none of these bits skip conversion: GetRows and PutRows hand them to the source as
// they are.
constexpr ChannelFormat kColourBits = 0x0F;

// Derives the view's channel format from the source's: each group of kinds clears some bits and
// sets others, bits it does not touch carry over, and kinds not listed keep the source's format
// unchanged.
ChannelFormat ViewChannels(PixelKind kind, ChannelFormat sourceChannels) {
    switch (kind) {
        case kKindBilevel:
        case kKindGray:
        case kKindPalette:
            return static_cast<ChannelFormat>((sourceChannels & ~0x0E) | 1);
        case kKindRgb:
        case kKindBgr:
        case kKindHsv:
        case 8:  // three channels, like hue-saturation-value
            return static_cast<ChannelFormat>((sourceChannels & ~0x08) | 7);
        case kKindFourChannel:
            return static_cast<ChannelFormat>(sourceChannels | 15);
        default:
            return sourceChannels;
    }
}

}  // namespace

// A palette pair with either palette missing counts as needing conversion; two palettes compare
// equal only with the same count and the same entries.
bool NeedsConversion(const RasterImage& image, PixelKind kind, const Palette* palette) {
    if (image.kind != kind) return true;
    if (kind != kKindPalette) return false;
    return !image.palette || !palette || !(*image.palette == *palette);
}

// Converters and source are cleared first, so an Init that fails leaves source null and later
// reads and writes fail with kReasonNotOffered instead of reaching stale converters.
int KindView::Init(RasterImage& image, PixelKind viewKind, const Palette* viewPalette, int mode) {
    forward.reset();
    backward.reset();
    source = nullptr;
    if (viewKind == kKindPalette && !viewPalette) return SetError(kReasonUnusableBitmap);
    CopyAttributes(image);
    kind = viewKind;
    channels = ViewChannels(viewKind, image.channels);
    if (viewKind == kKindPalette) {
        // The view keeps its own copy, so the caller's viewPalette need not outlive Init.
        palette.reset(new (std::nothrow) Palette(*viewPalette));
        if (!palette) return kImageNoMemory;
    }
    if (NeedsConversion(image, viewKind, viewPalette)) {
        // The converters read the view's own copy of the palette, which lives as long as they.
        const Palette* own = viewKind == kKindPalette ? palette.get() : nullptr;
        // CreateConverter also returns nullptr for a pair that has no converter or a source
        // palette kind without its palette, so those cases end in kImageNoMemory as well.
        forward = CreateConverter(image.kind, image.palette.get(), viewKind, own, mode);
        backward = CreateConverter(viewKind, own, image.kind, image.palette.get(), mode);
        // Both converters are required; if either one is missing, both are dropped so the view
        // never half-converts.
        if (!forward || !backward) {
            forward.reset();
            backward.reset();
            return kImageNoMemory;
        }
    }
    source = &image;
    return kImageOk;
}

// Bilevel rows are packed and sized by BilevelRowBytes; other kinds take width times the source's
// bytes per pixel, for example 30 bytes for 10 pixels at 3 bytes each. The scratch area is reused,
// so the rows stay valid only until the next call.
uint8_t* KindView::SourceRows(const Rect& rect, int flags, int* rowBytes, int* rc) {
    int w = rect.Width();
    size_t bytes = source->kind == kKindBilevel
                       ? BilevelRowBytes(w)
                       : static_cast<size_t>(w) * BytesPerPixel(source->channels);
    uint8_t* rows = sourceRows_.Reserve(bytes * rect.Height());
    *rc = kImageNoMemory;
    if (!rows) return nullptr;
    *rowBytes = static_cast<int>(bytes);
    *rc = source->GetRows(rows, *rowBytes, rect, kFormatOwn, flags);
    // Any nonzero code from the source is a failure and is passed back in rc.
    return *rc ? nullptr : rows;
}

int KindView::GetRows(uint8_t* buffer, int stride, const Rect& rect, ChannelFormat format,
                      int flags) {
    ChannelFormat fmt = Resolve(format);
    if (!source) return SetError(kReasonNotOffered);
    // Without a forward converter the kinds and palettes already match, so the source serves the
    // call directly.
    if (!forward || !(fmt & kColourBits)) return source->GetRows(buffer, stride, rect, fmt, flags);
    // Returning early means an empty rect reserves no scratch memory.
    if (rect.Empty()) return kImageOk;
    int rowBytes, rc;
    uint8_t* rows = SourceRows(rect, flags, &rowBytes, &rc);
    if (!rows) return rc;
    // A false result, whether from memory or from a step narrower than its pixel, is reported as
    // kImageNoMemory.
    if (!forward->Convert(rows, buffer, rect.Height(), rect.Width(), rect.y0, rowBytes, stride,
                          BytesPerPixel(source->channels), BytesPerPixel(fmt)))
        return kImageNoMemory;
    return kImageOk;
}

int KindView::PutRows(const uint8_t* buffer, int stride, const Rect& rect, ChannelFormat format,
                      int flags) {
    ChannelFormat fmt = Resolve(format);
    if (!source) return SetError(kReasonNotOffered);
    if (!backward || !(fmt & kColourBits)) return source->PutRows(buffer, stride, rect, fmt, flags);
    if (rect.Empty()) return kImageOk;
    // What is stored is read first, so a conversion that writes nothing stores it back as it was.
    int rowBytes, rc;
    uint8_t* rows = SourceRows(rect, flags, &rowBytes, &rc);
    if (!rows) return rc;
    // The caller's rows are converted over the scratch copy just read, then the whole rect is
    // stored back in the source's own format.
    if (!backward->Convert(buffer, rows, rect.Height(), rect.Width(), rect.y0, stride, rowBytes,
                           BytesPerPixel(fmt), BytesPerPixel(source->channels)))
        return kImageNoMemory;
    return source->PutRows(rows, rowBytes, rect, kFormatOwn, flags);
}
