#include "raster/stored_row_copy.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "raster/bit_rows.h"
#include "raster/dib_raster.h"
#include "raster/kind_view.h"
#include "raster/samplers.h"

namespace {

constexpr int kBandRows = 128;

// Locked stored rows, top row first: row y at top - y x stride.
class StoredRows {
public:
    explicit StoredRows(DibRaster& image) : image_(image), bits_(image.LockBits()) {}
    ~StoredRows() {
        if (bits_) image_.UnlockBits();
    }
    StoredRows(const StoredRows&) = delete;
    StoredRows& operator=(const StoredRows&) = delete;

    bool Usable() const { return bits_ != nullptr; }
    uint8_t* Top() const { return bits_ + static_cast<size_t>(image_.height - 1) * image_.stride; }
    int Step() const { return -static_cast<int>(image_.stride); }

private:
    DibRaster& image_;
    uint8_t* bits_;
};

bool SameStorage(const DibRaster& a, const DibRaster& b) {
    return a.dib && b.dib && a.channels == b.channels && !NeedsConversion(b, a.kind, a.palette.get());
}

std::unique_ptr<NearestSampler> SamplerFor(const DibRaster& to, const DibRaster& from) {
    NearestSampler* s;
    if (from.kind == kKindPalette)
        s = new (std::nothrow) NearestSampler(to.width, to.height, from.width, from.height);
    else
        s = new (std::nothrow) BilinearSampler(to.width, to.height, from.width, from.height);
    return std::unique_ptr<NearestSampler>(s);
}

}  // namespace

int CopyStoredRows(RasterImage& destination, RasterImage& source, ChannelFormat channels,
                   int blend, CProgressFunction* progress) {
    auto* to = dynamic_cast<DibRaster*>(&destination);
    auto* from = dynamic_cast<DibRaster*>(&source);
    if (blend || !to || !from || !SameStorage(*to, *from) || channels != (from->channels & 0x0F))
        return kNotStoredRowCopy;
    bool scaled = to->width != from->width || to->height != from->height;
    // Bilinear neighbours to the right and below stay inside a source of at least two pixels.
    if (scaled && (to->kind == kKindBilevel || from->width < 2 || from->height < 2))
        return kNotStoredRowCopy;
    std::unique_ptr<NearestSampler> sampler;
    if (scaled) {
        sampler = SamplerFor(*to, *from);
        if (!sampler || !sampler->Valid()) return kImageNoMemory;
    }
    if (to == from) return kImageOk;
    StoredRows out(*to), in(*from);
    if (!out.Usable() || !in.Usable()) return to->SetError(kReasonNotOffered);

    int w = to->width, h = to->height;
    int bpp = BytesPerPixel(to->channels);
    ProgressScope scope(progress);
    scope.SetRange(0, h);
    for (int y = 0; y < h; y += kBandRows) {
        scope.Report(y);
        int end = std::min(y + kBandRows, h);
        uint8_t* band = out.Top() + static_cast<ptrdiff_t>(y) * out.Step();
        if (sampler) {
            Rect rows{0, static_cast<int16_t>(y), static_cast<int16_t>(w),
                      static_cast<int16_t>(end)};
            sampler->Sample(in.Top(), in.Step(), 0, 0, band, out.Step(), rows, bpp);
        } else {
            for (int r = y; r < end; ++r, band += out.Step()) {
                const uint8_t* stored = in.Top() + static_cast<ptrdiff_t>(r) * in.Step();
                if (to->kind == kKindBilevel)
                    CopyBits(band, 0, stored, 0, w);
                else
                    std::memcpy(band, stored, static_cast<size_t>(w) * bpp);
            }
        }
        if (scope.ShouldStop()) return kImageCancelled;
    }
    return kImageOk;
}
