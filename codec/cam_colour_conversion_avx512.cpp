// The colour conversion with AVX-512 byte permutes (VBMI): 64 pixels at a time, the tone curve
// looked up by two 128-entry permutes and the channels interleaved by permutes too. Built for
// that instruction set alone and called only when the processor has it.
#include <immintrin.h>

#include "codec/cam_colour_conversion_paths.h"
#include "codec/tone_tables.h"

#define AVX512_VBMI [[gnu::target("avx512f,avx512bw,avx512vbmi")]]

namespace {

// Byte indices for the permutes, made once.
struct Indices {
    Indices() {
        for (int p = 0; p < 32; ++p) {
            // Pixel 2i takes luminance 3i twice, pixel 2i+1 the samples 3i+1 and 3i+2; half
            // their sum is the pixel's luminance either way.
            const int i = p / 2, odd = p & 1;
            lumaFirst[2 * p] = static_cast<uint8_t>(3 * i + odd);
            lumaSecond[2 * p] = static_cast<uint8_t>(3 * i + 2 * odd);
            chroma[p] = static_cast<uint16_t>(i);
        }
        // Packing the two halves of 32 pixels (8 per 128-bit lane from each) moves pixel p here.
        auto packed = [](int p) {
            return p < 32 ? p / 8 * 16 + p % 8 : (p - 32) / 8 * 16 + 8 + p % 8;
        };
        for (int k = 0; k < 192; ++k) {
            const int pixel = k / 3, channel = k % 3, v = k / 64, b = k % 64;
            const int at = packed(pixel);
            firstTwo[v][b] = static_cast<uint8_t>(channel == 1 ? 64 + at : at);
            third[v][b] = static_cast<uint8_t>(at);
            if (channel == 2) thirdMask[v] |= uint64_t{1} << b;
        }
    }
    uint8_t lumaFirst[64] = {};
    uint8_t lumaSecond[64] = {};
    uint16_t chroma[32] = {};
    uint8_t firstTwo[3][64] = {};  // channels 0 and 1 from two sources
    uint8_t third[3][64] = {};     // channel 2 from a third
    uint64_t thirdMask[3] = {};
};

const Indices& PermuteIndices() {
    static const Indices indices;
    return indices;
}

struct Constants {
    __m512i lumaFirst, lumaSecond, chroma, firstTwo[3], third[3], tone[4];
};

AVX512_VBMI __m512i Load(const void* p) {
    return _mm512_loadu_si512(p);
}

// 16 colour differences, each widened to 16 bits for the two pixels it serves.
AVX512_VBMI __m512i Chroma(const Constants& k, const int8_t* c) {
    const __m256i c16 = _mm256_cvtepi8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c)));
    return _mm512_permutexvar_epi16(k.chroma, _mm512_castsi256_si512(c16));
}

// Blue, green and red of 32 pixels as 16-bit lanes, before clamping.
struct Half {
    __m512i blue, green, red;
};

AVX512_VBMI Half ConvertHalf(const Constants& k, const uint8_t* luma, const int8_t* cb,
                             const int8_t* cr) {
    constexpr __mmask64 kLow = 0x5555555555555555;
    const __m512i y48 = _mm512_maskz_loadu_epi8(0xFFFFFFFFFFFF, luma);
    const __m512i y =
        _mm512_srli_epi16(_mm512_add_epi16(_mm512_maskz_permutexvar_epi8(kLow, k.lumaFirst, y48),
                                           _mm512_maskz_permutexvar_epi8(kLow, k.lumaSecond, y48)),
                          1);
    const __m512i b = Chroma(k, cb), r = Chroma(k, cr);
    // Green as ((2 Y - Cr) * 8 - 3 Cb) >> 4; every term fits 16 bits.
    const __m512i g16 = _mm512_sub_epi16(_mm512_slli_epi16(y, 4), _mm512_slli_epi16(r, 3));
    const __m512i green =
        _mm512_srai_epi16(_mm512_sub_epi16(g16, _mm512_add_epi16(b, _mm512_add_epi16(b, b))), 4);
    return {_mm512_add_epi16(y, b), green, _mm512_add_epi16(y, r)};
}

// Clamps two halves to 0..255 and maps every byte through the tone curve.
AVX512_VBMI __m512i Tone(const Constants& k, __m512i a, __m512i b) {
    const __m512i v = _mm512_packus_epi16(a, b);
    const __m512i low = _mm512_permutex2var_epi8(k.tone[0], v, k.tone[1]);
    const __m512i high = _mm512_permutex2var_epi8(k.tone[2], v, k.tone[3]);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(v), low, high);
}

}  // namespace

AVX512_VBMI void ConvertCamRowsAvx512Vbmi(const CamPlanes& planes, uint8_t* out, ptrdiff_t rowStep,
                                          bool rgb) {
    const Indices& i = PermuteIndices();
    Constants k;
    k.lumaFirst = Load(i.lumaFirst);
    k.lumaSecond = Load(i.lumaSecond);
    k.chroma = Load(i.chroma);
    for (int v = 0; v < 3; ++v) {
        k.firstTwo[v] = Load(i.firstTwo[v]);
        k.third[v] = Load(i.third[v]);
    }
    for (int t = 0; t < 4; ++t) k.tone[t] = Load(PictureToneTable + 64 * t);

    for (int y = 0; y < kCamPictureHeight; ++y) {
        const uint8_t* luma = planes.y + static_cast<size_t>(y) * kCamLumaWidth;
        const int8_t* cb = planes.cb + static_cast<size_t>(y / 2) * kCamChromaWidth;
        const int8_t* cr = planes.cr + static_cast<size_t>(y / 2) * kCamChromaWidth;
        uint8_t* row = out + y * rowStep;
        for (int chunk = 0; chunk < kCamPictureWidth / 64; ++chunk) {
            const Half a = ConvertHalf(k, luma + 96 * chunk, cb + 32 * chunk, cr + 32 * chunk);
            const Half b =
                ConvertHalf(k, luma + 96 * chunk + 48, cb + 32 * chunk + 16, cr + 32 * chunk + 16);
            const __m512i blue = Tone(k, a.blue, b.blue);
            const __m512i green = Tone(k, a.green, b.green);
            const __m512i red = Tone(k, a.red, b.red);
            const __m512i first = rgb ? red : blue;
            const __m512i last = rgb ? blue : red;
            for (int v = 0; v < 3; ++v) {
                __m512i bytes = _mm512_permutex2var_epi8(first, k.firstTwo[v], green);
                bytes = _mm512_mask_permutexvar_epi8(bytes, i.thirdMask[v], k.third[v], last);
                _mm512_storeu_si512(row + 192 * chunk + 64 * v, bytes);
            }
        }
    }
}
