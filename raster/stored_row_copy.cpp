/*
 * Copies pixels straight between the locked stored rows of two bitmaps with matching storage, or
 * returns kNotStoredRowCopy before writing anything. A ScaledView source is unwrapped to its
 * bitmap and its forward sampler is borrowed; other scaled copies make their own sampler. Rows go
 * in bands, and each band is followed by a progress report and a cancel check.
 */
#include "raster/stored_row_copy.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "raster/bit_rows.h"
#include "raster/kind_view.h"
#include "raster/samplers.h"
#include "raster/scaled_view.h"
#include "raster/stored_rows.h"

namespace {

constexpr int kBandRows = 128;

// Storage matches when the channel sets agree and NeedsConversion finds nothing to convert from b
// to a's kind and palette.
bool SameStorage(const DibRaster& a, const DibRaster& b) {
    return a.channels == b.channels && !NeedsConversion(b, a.kind, a.palette.get());
}

// Palette sources get the nearest sampler and every other kind gets the bilinear one. Either is
// returned as a NearestSampler, and nothrow new gives nullptr when allocation fails.
NearestSampler* NewSampler(const RasterImage& to, const RasterImage& from) {
    if (from.kind == kKindPalette)
        return new (std::nothrow) NearestSampler(to.width, to.height, from.width, from.height);
    return new (std::nothrow) BilinearSampler(to.width, to.height, from.width, from.height);
}

}  // namespace

int CopyStoredRows(RasterImage& destination, RasterImage& source, ChannelFormat channels,
                   int blend, CProgressFunction* progress) {
    // A scaled view of a bitmap lends its sampler; the bitmap's stored rows are sampled directly.
    auto* view = dynamic_cast<ScaledView*>(&source);
    if (view && (view->width != destination.width || view->height != destination.height ||
                 !view->source || !view->forward))
        return kNotStoredRowCopy;
    RasterImage& stored = view ? *view->source : source;
    // The request must name exactly the source's colour channels, which sit in its low four bits.
    // An added mask bit or a single channel therefore falls through, as does copying a bitmap onto
    // itself.
    if (blend || &stored == &destination || channels != (source.channels & 0x0F))
        return kNotStoredRowCopy;
    StoredRows out(destination), in(stored);
    if (!out.Usable() || !in.Usable() || !SameStorage(out.Image(), in.Image()))
        return kNotStoredRowCopy;
    const DibRaster& to = out.Image();
    const DibRaster& from = in.Image();
    // A view samples even at the source's own size, so its sampler always runs.
    bool scaled = view || to.width != from.width || to.height != from.height;
    // Bilinear neighbours to the right and below stay inside a source of at least two pixels.
    if (scaled && (to.kind == kKindBilevel || from.width < 2 || from.height < 2))
        return kNotStoredRowCopy;
    std::unique_ptr<NearestSampler> own;
    const NearestSampler* sampler = view ? view->forward : nullptr;
    if (sampler && (sampler->sourceMaxX != from.width - 1 || sampler->sourceMaxY != from.height - 1))
        return kNotStoredRowCopy;
    if (scaled && !sampler) {
        own.reset(NewSampler(to, from));
        if (!own || !own->Valid()) return kImageNoMemory;
        sampler = own.get();
    }

    int w = to.width, h = to.height;
    int bpp = BytesPerPixel(to.channels);
    ProgressScope scope(progress);
    scope.SetRange(0, h);
    for (int y = 0; y < h; y += kBandRows) {
        scope.Report(y);
        int end = std::min(y + kBandRows, h);
        if (sampler) {
            Rect rows{0, static_cast<int16_t>(y), static_cast<int16_t>(w),
                      static_cast<int16_t>(end)};
            // Sampling starts at the source's top row and walks with a negative step, since stored
            // rows run bottom first.
            sampler->Sample(in.Row(0), in.Step(), 0, 0, out.Row(y), out.Step(), rows, bpp);
        } else {
            for (int r = y; r < end; ++r) {
                if (to.kind == kKindBilevel)
                    CopyBits(out.Row(r), 0, in.Row(r), 0, w);
                else
                    std::memcpy(out.Row(r), in.Row(r), static_cast<size_t>(w) * bpp);
            }
        }
        if (scope.ShouldStop()) return kImageCancelled;
    }
    return kImageOk;
}
