/*
 * Maps row reads and writes of a view of another size onto a source image through two samplers.
 * GetRows fetches the source span covering the rect into scratch memory and samples it into the
 * caller's buffer. PutRows finds the source pixels that map into the rect, samples them from the
 * written pixels and writes them to the source. Bilevel pixels are expanded to one byte each for
 * sampling and packed again afterwards. The view deletes samplers that Init built, but not ones
 * passed in.
 */
#include "raster/scaled_view.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "raster/bit_rows.h"

namespace {

// Bilevel pixels are sampled as bytes of 0 and 255 and packed again afterwards.
constexpr int kBilevelSampleBytes = 1;

}  // namespace

ScaledView::~ScaledView() { ReleaseSamplers(); }

void ScaledView::ReleaseSamplers() {
    // Deleting a null pointer does nothing, so a half-built pair is released too.
    if (ownsSamplers) {
        delete forward;
        delete backward;
    }
    forward = backward = nullptr;
    ownsSamplers = false;
}

void ScaledView::Present(RasterImage& image, int viewWidth, int viewHeight) {
    // CopyAttributes also sets the size, so the view size is written after it.
    CopyAttributes(image);
    width = static_cast<int16_t>(viewWidth);
    height = static_cast<int16_t>(viewHeight);
    source = &image;
}

int ScaledView::Init(RasterImage& image, int viewWidth, int viewHeight) {
    ReleaseSamplers();
    source = nullptr;
    NearestSampler* f;
    NearestSampler* b;
    // Nearest sampling copies palette indices unchanged rather than blending two indices.
    if (image.kind == kKindPalette) {
        f = new (std::nothrow) NearestSampler(viewWidth, viewHeight, image.width, image.height);
        // The roles swap: the view is this sampler's source and the image its destination.
        b = new (std::nothrow) NearestSampler(image.width, image.height, viewWidth, viewHeight);
    } else {
        f = new (std::nothrow) BilinearSampler(viewWidth, viewHeight, image.width, image.height);
        b = new (std::nothrow) BilinearSampler(image.width, image.height, viewWidth, viewHeight);
    }
    // The samplers are marked owned before the check, so a failure deletes whichever one was
    // allocated.
    forward = f;
    backward = b;
    ownsSamplers = true;
    if (!f || !b || !f->Valid() || !b->Valid()) {
        ReleaseSamplers();
        return kImageNoMemory;
    }
    Present(image, viewWidth, viewHeight);
    return kImageOk;
}

int ScaledView::Init(RasterImage& image, NearestSampler& forwardSampler,
                     NearestSampler& backwardSampler) {
    ReleaseSamplers();
    source = nullptr;
    const NearestSampler& f = forwardSampler;
    const NearestSampler& b = backwardSampler;
    // Forward must read the whole image and produce the view; backward must produce the image from
    // a view-sized source.
    bool fits = f.Valid() && b.Valid() && f.sourceMaxX == image.width - 1 &&
                f.sourceMaxY == image.height - 1 && b.destWidth == image.width &&
                b.destHeight == image.height && b.sourceMaxX == f.destWidth - 1 &&
                b.sourceMaxY == f.destHeight - 1;
    if (!fits) return kImageNoMemory;
    forward = &forwardSampler;
    backward = &backwardSampler;
    Present(image, f.destWidth, f.destHeight);
    return kImageOk;
}

int ScaledView::SampleBytes(const Rect& rect, ChannelFormat format) {
    int bpp = kind == kKindBilevel ? kBilevelSampleBytes : BytesPerPixel(format);
    if (!source || !Covers(rect) || bpp == 0) {
        SetError(kReasonNotOffered);
        return 0;
    }
    return bpp;
}

int ScaledView::GetRows(uint8_t* buffer, int stride, const Rect& rect, ChannelFormat format,
                        int flags) {
    ChannelFormat fmt = Resolve(format);
    int bpp = SampleBytes(rect, fmt);
    if (!bpp) return kImageFailed;
    if (rect.Empty()) return kImageOk;
    bool bits = kind == kKindBilevel;
    int w = rect.Width(), h = rect.Height();
    Rect span = forward->SourceSpan(rect);
    // The samples, then for bilevel images the packed source rows and the sampled pixels.
    size_t sampleRow = static_cast<size_t>(span.Width()) * bpp;
    size_t packedRow = BilevelRowBytes(span.Width());
    size_t samplesSize = sampleRow * span.Height();
    size_t packedSize = bits ? packedRow * span.Height() : 0;
    size_t resultSize = bits ? static_cast<size_t>(w) * h : 0;
    uint8_t* samples = samples_.Reserve(samplesSize + packedSize + resultSize);
    if (!samples) return kImageNoMemory;
    // Neighbours beyond the source edge read white, as outside reads do; they weigh nothing.
    std::memset(samples, 255, samplesSize + packedSize);
    if (!bits) {
        if (int rc = source->GetRect(samples, static_cast<int>(sampleRow), span, fmt, flags))
            return rc;
        // The span's origin tells the sampler where its source coordinates start in the fetched
        // block.
        forward->Sample(samples, static_cast<int>(sampleRow), span.x0, span.y0, buffer, stride,
                        rect, bpp);
        return kImageOk;
    }
    uint8_t* packed = samples + samplesSize;
    uint8_t* result = packed + packedSize;
    // Packed rows go to their own area, then each is expanded to a byte per pixel in the sample
    // area.
    if (int rc = source->GetRect(packed, static_cast<int>(packedRow), span, fmt, flags)) return rc;
    for (int r = 0; r < span.Height(); ++r)
        BitsToGrey(packed + r * packedRow, samples + r * sampleRow, 1, span.Width());
    forward->Sample(samples, static_cast<int>(sampleRow), span.x0, span.y0, result, w, rect, bpp);
    for (int r = 0; r < h; ++r)
        GreyToBits(result + static_cast<size_t>(r) * w, 1,
                   buffer + static_cast<ptrdiff_t>(r) * stride, w);
    return kImageOk;
}

int ScaledView::PutRows(const uint8_t* buffer, int stride, const Rect& rect, ChannelFormat format,
                        int flags) {
    ChannelFormat fmt = Resolve(format);
    int bpp = SampleBytes(rect, fmt);
    if (!bpp) return kImageFailed;
    if (rect.Empty()) return kImageOk;
    bool bits = kind == kKindBilevel;
    // The source pixels whose mapping lands inside the rect; the maps never decrease.
    const int16_t* xs = backward->xMap.get();
    const int16_t* ys = backward->yMap.get();
    // For each source column, backward->xMap gives its view column; because the maps never
    // decrease, [s0, s1) are the columns landing in the rect. E.g. 8 source columns over a 4-wide
    // view map to 0,0,0,1,1,1,2,2, and rect x 1 to 3 gives s0 = 3, s1 = 8.
    int s0 = static_cast<int>(std::lower_bound(xs, xs + source->width, rect.x0) - xs);
    int s1 = static_cast<int>(std::lower_bound(xs, xs + source->width, rect.x1) - xs);
    int t0 = static_cast<int>(std::lower_bound(ys, ys + source->height, rect.y0) - ys);
    int t1 = static_cast<int>(std::lower_bound(ys, ys + source->height, rect.y1) - ys);
    // No source pixel maps into the rect, so nothing is written.
    if (s0 >= s1 || t0 >= t1) return kImageOk;

    // The written pixels with their last column and row repeated, so that every right-hand
    // and lower neighbour the backward sampler reads exists.
    int w = rect.Width(), h = rect.Height();
    int outW = s1 - s0, outH = t1 - t0;
    size_t extRow = static_cast<size_t>(w + 1) * bpp;
    size_t outRow = static_cast<size_t>(outW) * bpp;
    size_t packedRow = BilevelRowBytes(outW);
    size_t extSize = extRow * (h + 1), outSize = outRow * outH;
    uint8_t* ext = samples_.Reserve(extSize + outSize + (bits ? packedRow * outH : 0));
    if (!ext) return kImageNoMemory;
    uint8_t* out = ext + extSize;
    for (int r = 0; r < h; ++r) {
        uint8_t* e = ext + r * extRow;
        const uint8_t* in = buffer + static_cast<ptrdiff_t>(r) * stride;
        if (bits)
            BitsToGrey(in, e, 1, w);
        else
            std::memcpy(e, in, static_cast<size_t>(w) * bpp);
        // The row's last pixel fills the extra column.
        std::memcpy(e + static_cast<size_t>(w) * bpp, e + static_cast<size_t>(w - 1) * bpp, bpp);
    }
    // The last row fills the extra row.
    std::memcpy(ext + h * extRow, ext + (h - 1) * extRow, extRow);
    Rect target{static_cast<int16_t>(s0), static_cast<int16_t>(t0), static_cast<int16_t>(s1),
                static_cast<int16_t>(t1)};
    // The buffer's first pixel is view pixel (rect.x0, rect.y0), which is the sampling origin;
    // target is in source coordinates.
    backward->Sample(ext, static_cast<int>(extRow), rect.x0, rect.y0, out,
                     static_cast<int>(outRow), target, bpp);
    // s1 and t1 never exceed the source's width and height, so target lies inside the source.
    if (!bits) return source->PutRows(out, static_cast<int>(outRow), target, fmt, flags);
    uint8_t* packed = out + outSize;
    // Bilevel results are packed a row at a time before the write.
    for (int r = 0; r < outH; ++r) GreyToBits(out + r * outRow, 1, packed + r * packedRow, outW);
    return source->PutRows(packed, static_cast<int>(packedRow), target, fmt, flags);
}
