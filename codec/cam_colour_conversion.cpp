/*
 * Converts the decoded camera planes to interleaved 8-bit pixels in BGR or RGB order, passing each
 * channel through PictureToneTable after clamping. Each picture row uses its own luminance row and
 * chroma row y / 2, so two rows share one chroma row. Each chroma sample serves two output pixels
 * made from three luminance samples. The AVX-512 VBMI routine runs only when that path is
 * requested and the processor has it; otherwise the portable template is used.
 */
#include <algorithm>

#include "codec/cam_colour.h"
#include "codec/cam_colour_conversion_paths.h"
#include "codec/cam_decoder.h"
#include "codec/tone_tables.h"

namespace {

// PictureToneTable of a channel value clamped to 0..255, for every value the conversion can
// give (-256..511 covers them all).
struct ClampedTone {
    ClampedTone() {
        for (int v = -256; v < 512; ++v) table[v + 256] = PictureToneTable[std::clamp(v, 0, 255)];
    }
    uint8_t operator[](int v) const { return table[static_cast<unsigned>(v + 256)]; }
    uint8_t table[768];
};

template <ChannelOrder order>
void ConvertRows(const CamPlanes& planes, uint8_t* out, ptrdiff_t rowStep) {
    // Built once on first use; C++ makes that first initialisation of a function-local static
    // thread-safe.
    static const ClampedTone tone;
    // Blue is byte 0 for BGR and byte 2 for RGB, red takes the other end, and green is always byte
    // 1.
    constexpr int blue = order == ChannelOrder::kBgr ? 0 : 2;
    constexpr int red = 2 - blue;
    for (int y = 0; y < kCamPictureHeight; ++y) {
        const uint8_t* __restrict luma = planes.y + static_cast<size_t>(y) * kCamLumaWidth;
        const int8_t* __restrict cb = planes.cb + static_cast<size_t>(y / 2) * kCamChromaWidth;
        const int8_t* __restrict cr = planes.cr + static_cast<size_t>(y / 2) * kCamChromaWidth;
        // rowStep is a signed byte step between output rows, so rows need not be packed one after
        // another.
        uint8_t* __restrict p = out + y * rowStep;
        for (int i = 0; i < kCamChromaWidth; ++i, p += 6, luma += 3) {
            // Of three luminance samples the first makes one pixel, the mean of the others the
            // next.
            const CamRgb c0 = CamYccToRgb(luma[0], cb[i], cr[i]);
            // The shift truncates: samples 10 and 13 give 11.
            const CamRgb c1 = CamYccToRgb((luma[1] + luma[2]) >> 1, cb[i], cr[i]);
            p[blue] = tone[c0.blue];
            p[1] = tone[c0.green];
            p[red] = tone[c0.red];
            p[3 + blue] = tone[c1.blue];
            p[4] = tone[c1.green];
            p[3 + red] = tone[c1.red];
        }
    }
}

}  // namespace

void ConvertCamPlanes(const CamPlanes& planes, uint8_t* out, ptrdiff_t rowStep, ChannelOrder order,
                      SimdPath path) {
    // A request for the VBMI path on a processor without it falls back to the portable code.
    if (path == SimdPath::kAvx512Vbmi && ProcessorHas(path))
        ConvertCamRowsAvx512Vbmi(planes, out, rowStep, order == ChannelOrder::kRgb);
    else if (order == ChannelOrder::kBgr)
        ConvertRows<ChannelOrder::kBgr>(planes, out, rowStep);
    else
        ConvertRows<ChannelOrder::kRgb>(planes, out, rowStep);
}
