#include <emmintrin.h>

#include "codec/cam_colour.h"
#include "codec/cam_decoder.h"
#include "codec/tone_tables.h"

namespace {

constexpr int kPairs = kCamChromaWidth;  // two pixels per chroma sample

// One picture row as six byte arrays, the clamped blue, green and red of the even and of the
// odd pixels, ready for the tone table.
struct ClampedRow {
    alignas(16) uint8_t channel[6][kPairs];
};

void ClampRow(const uint8_t* luma, const int8_t* cb, const int8_t* cr, ClampedRow* row) {
    alignas(16) int16_t even[kPairs], odd[kPairs];
    for (int i = 0; i < kPairs; ++i, luma += 3) {
        even[i] = luma[0];
        odd[i] = static_cast<int16_t>((luma[1] + luma[2]) >> 1);
    }
    // CamYccToRgb eight pairs at a time in 16 bits (no sum leaves -1500..5500); the saturating
    // pack to bytes is the clamp to 0..255.
    for (int i = 0; i < kPairs; i += 8) {
        __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cb + i));
        __m128i r = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cr + i));
        b = _mm_srai_epi16(_mm_unpacklo_epi8(b, b), 8);
        r = _mm_srai_epi16(_mm_unpacklo_epi8(r, r), 8);
        // 16 G = (2 Y - Cr) * 8 - 3 Cb = 16 Y + greenOffset
        const __m128i greenOffset = _mm_sub_epi16(
            _mm_sub_epi16(_mm_setzero_si128(), _mm_slli_epi16(r, 3)),
            _mm_add_epi16(b, _mm_slli_epi16(b, 1)));
        const __m128i lumas[2] = {_mm_load_si128(reinterpret_cast<const __m128i*>(even + i)),
                                  _mm_load_si128(reinterpret_cast<const __m128i*>(odd + i))};
        for (int k = 0; k < 2; ++k) {
            const __m128i y = lumas[k];
            const __m128i g =
                _mm_srai_epi16(_mm_add_epi16(_mm_slli_epi16(y, 4), greenOffset), 4);
            const __m128i values[3] = {_mm_add_epi16(y, b), g, _mm_add_epi16(y, r)};
            for (int c = 0; c < 3; ++c)
                _mm_storel_epi64(reinterpret_cast<__m128i*>(row->channel[3 * k + c] + i),
                                 _mm_packus_epi16(values[c], values[c]));
        }
    }
}

template <ChannelOrder order>
void ConvertRows(const CamPlanes& planes, uint8_t* out, ptrdiff_t rowStep) {
    constexpr int blue = order == ChannelOrder::kBgr ? 0 : 2;
    constexpr int red = 2 - blue;
    const uint8_t* __restrict tone = PictureToneTable;
    ClampedRow row;
    for (int y = 0; y < kCamPictureHeight; ++y) {
        ClampRow(planes.y + static_cast<size_t>(y) * kCamLumaWidth,
                 planes.cb + static_cast<size_t>(y / 2) * kCamChromaWidth,
                 planes.cr + static_cast<size_t>(y / 2) * kCamChromaWidth, &row);
        uint8_t* __restrict p = out + y * rowStep;
        for (int i = 0; i < kPairs; ++i, p += 6) {
            p[blue] = tone[row.channel[0][i]];
            p[1] = tone[row.channel[1][i]];
            p[red] = tone[row.channel[2][i]];
            p[3 + blue] = tone[row.channel[3][i]];
            p[4] = tone[row.channel[4][i]];
            p[3 + red] = tone[row.channel[5][i]];
        }
    }
}

}  // namespace

void ConvertCamPlanes(const CamPlanes& planes, uint8_t* out, ptrdiff_t rowStep,
                      ChannelOrder order) {
    if (order == ChannelOrder::kBgr)
        ConvertRows<ChannelOrder::kBgr>(planes, out, rowStep);
    else
        ConvertRows<ChannelOrder::kRgb>(planes, out, rowStep);
}
