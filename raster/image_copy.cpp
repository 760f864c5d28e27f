/*
 * Copies one raster image into another, either through CopyStoredRows directly or block by block
 * through the images' rectangle operations. In the block path a ScaledView stands in for the
 * source when the sizes differ. The channel bits are then used up in a fixed order: the mask plane
 * first, then the colour bits as a single pass when they equal the source's colour format,
 * converted through a KindView if the destination's kind or palette requires it, and finally every
 * bit still set, one pass each. CopyRect only wraps partial rectangles in RectViews before calling
 * CopyImage.
 */
#include "raster/image_copy.h"

#include <algorithm>

#include "raster/kind_view.h"
#include "raster/pixel_converter.h"
#include "raster/rect_view.h"
#include "raster/scaled_view.h"
#include "raster/scratch_buffer.h"
#include "raster/stored_row_copy.h"

namespace {

// The low four bits of a ChannelFormat name colour channels.
constexpr ChannelFormat kColourBits = 0x0F;

// Copies one channel format of the whole image in blocks of the source's tile size, band by
// band from the top, reporting each band's first row and asking about cancel after each block.
int CopyChannels(RasterImage& destination, RasterImage& source, ChannelFormat format, int blend,
                 CProgressFunction* progress) {
    int w = source.width, h = source.height;
    // Blocks follow the source's tiles, clamped to the image: with 128-pixel tiles a 300 x 200
    // image copies in blocks 128, 128 and 44 wide, in bands starting at rows 0 and 128. Edge
    // blocks reuse the full-block stride.
    int blockW = std::clamp(source.TileWidth(), 1, w);
    int blockH = std::clamp(source.TileHeight(), 1, h);
    int stride = blockW * BytesPerPixel(format);
    ScratchBuffer scratch;
    uint8_t* block = scratch.Reserve(static_cast<size_t>(stride) * blockH);
    if (!block) return kImageNoMemory;
    ProgressScope scope(progress);
    scope.SetRange(0, h);
    for (int y = 0; y < h; y += blockH) {
        // Progress is the band's first row out of h, so bands at rows 0 and 128 of 200 report 0
        // and 64 percent.
        scope.Report(y);
        for (int x = 0; x < w; x += blockW) {
            Rect r{static_cast<int16_t>(x), static_cast<int16_t>(y),
                   static_cast<int16_t>(std::min(x + blockW, w)),
                   static_cast<int16_t>(std::min(y + blockH, h))};
            if (int rc = source.GetRect(block, stride, r, format, 1)) return rc;
            if (int rc = destination.PutRect(block, stride, r, format, 1, blend)) return rc;
            // Cancel is checked only after the block has been written, so every block copied so
            // far stays in the destination.
            if (scope.ShouldStop()) return kImageCancelled;
        }
    }
    return kImageOk;
}

Rect Whole(const RasterImage& image) { return Rect{0, 0, image.width, image.height}; }

}  // namespace

int CopyImage(RasterImage& destination, RasterImage& source, ChannelFormat channels, int blend,
              CProgressFunction* progress) {
    // An empty destination succeeds before the source is examined at all.
    if (destination.width <= 0 || destination.height <= 0) return kImageOk;
    int direct = CopyStoredRows(destination, source, channels, blend, progress);
    // Any result other than kNotStoredRowCopy, failure included, is final.
    if (direct != kNotStoredRowCopy) return direct;
    RasterImage* from = &source;
    ScaledView scaled;
    if (source.width != destination.width || source.height != destination.height) {
        if (scaled.Init(source, destination.width, destination.height)) return kImageNoMemory;
        from = &scaled;
    }
    // The mask is removed from channels once copied, so the per-bit loop below does not copy 128 a
    // second time.
    if (channels & kFormatMask) {
        if (int rc = CopyChannels(destination, *from, kFormatMask, blend, progress)) return rc;
        channels &= ~kFormatMask;
    }
    ChannelFormat colour = channels & kColourBits;
    // Colour bits that differ from the source's colour format are left set, and the loop copies
    // them one bit at a time: asking a three-channel image for 5 copies format 1 and then format
    // 4.
    if (colour && colour == (from->channels & kColourBits)) {
        channels &= ~kColourBits;
        if (NeedsConversion(*from, destination.kind, destination.palette.get())) {
            KindView view;
            if (view.Init(*from, destination.kind, destination.palette.get(), kReduceDiffusion))
                return kImageNoMemory;
            if (int rc = CopyChannels(destination, view, view.channels & kColourBits, blend,
                                      progress))
                return rc;
        } else if (int rc = CopyChannels(destination, *from, colour, blend, progress)) {
            return rc;
        }
    }
    // Whatever bits remain, mask and matched colour bits excluded, each get their own pass in
    // ascending order.
    for (int bit = 0; bit < 8; ++bit) {
        auto one = static_cast<ChannelFormat>(1 << bit);
        if (!(channels & one)) continue;
        if (int rc = CopyChannels(destination, *from, one, blend, progress)) return rc;
    }
    return kImageOk;
}

int CopyRect(RasterImage& destination, const Rect& destinationRect, RasterImage& source,
             const Rect& sourceRect, ChannelFormat channels, int blend,
             CProgressFunction* progress) {
    RectView destinationView, sourceView;
    RasterImage* to = &destination;
    RasterImage* from = &source;
    // A rectangle equal to the whole image skips its view, so a whole-to-whole call is exactly
    // CopyImage.
    if (destinationRect != Whole(destination)) {
        if (destinationView.Init(destination, destinationRect)) return kImageNoMemory;
        to = &destinationView;
    }
    if (sourceRect != Whole(source)) {
        if (sourceView.Init(source, sourceRect)) return kImageNoMemory;
        from = &sourceView;
    }
    return CopyImage(*to, *from, channels, blend, progress);
}
