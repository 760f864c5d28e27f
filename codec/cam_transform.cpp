/*
 * Computes the two-pass inverse transform of cam_transform.h in two forms. The narrow SSE2 form
 * packs pairs of 16-bit matrix entries so that each _mm_madd_epi16 adds two products per 32-bit
 * lane. It builds those packed constants once, in a function-local static, and skips coefficient
 * rows and columns past maxRow and maxColumn. NarrowTransformFor chooses between it and the AVX2
 * form. The wide form does the same sums in plain 64-bit arithmetic and skips zero coefficients.
 */
#include "codec/cam_transform.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "codec/cam_tables.h"
#include "codec/cam_transform_paths.h"

namespace {

uint8_t SampleByte(int64_t s, uint8_t flip) {
    // Saturates to int8 and keeps its two's-complement bits, so -1 becomes 0xFF; with flip 0x80
    // that gives 0x7F, which is -1 + 128.
    return static_cast<uint8_t>(static_cast<int8_t>(std::clamp<int64_t>(s, -128, 127))) ^ flip;
}

// Pairs of matrix entries as the 16-bit halves of 32-bit lanes, for multiply-add.
int32_t Pair(int32_t low, int32_t high) {
    // Masking the low half keeps a negative entry's sign bits out of the high half.
    return static_cast<int32_t>((static_cast<uint32_t>(low) & 0xFFFF) | static_cast<uint32_t>(high)
                                                                            << 16);
}

struct NarrowConstants {
    NarrowConstants() {
        for (int p = 0; p < 4; ++p) {
            // First-pass constants: madd of (F[2p][u], F[2p+1][u]) with this gives F[2p][u]
            // M[2p][y] + F[2p+1][u] M[2p+1][y] in lane u.
            for (int y = 0; y < 8; ++y)
                rows[p][y] = _mm_set1_epi32(
                    Pair(kInverseTransform[2 * p][y], kInverseTransform[2 * p + 1][y]));
            int32_t lanes[8];
            for (int x = 0; x < 8; ++x)
                lanes[x] = Pair(kInverseTransform[2 * p][x], kInverseTransform[2 * p + 1][x]);
            columnsLow[p] = _mm_setr_epi32(lanes[0], lanes[1], lanes[2], lanes[3]);
            columnsHigh[p] = _mm_setr_epi32(lanes[4], lanes[5], lanes[6], lanes[7]);
        }
    }
    __m128i rows[4][8];      // (M[2p][y], M[2p+1][y]) in every lane
    __m128i columnsLow[4];   // (M[2q][x], M[2q+1][x]) for x = 0..3
    __m128i columnsHigh[4];  // the same for x = 4..7
};

// Copies 32-bit lane q of the packed first-pass row, which holds (T[2q][y], T[2q+1][y]), to all
// four lanes. The shuffle immediate must be a constant, hence the switch.
__m128i BroadcastPair(__m128i v, int q) {
    switch (q) {
        case 0:
            return _mm_shuffle_epi32(v, 0x00);
        case 1:
            return _mm_shuffle_epi32(v, 0x55);
        case 2:
            return _mm_shuffle_epi32(v, 0xAA);
        default:
            return _mm_shuffle_epi32(v, 0xFF);
    }
}

}  // namespace

void InverseTransformNarrow(const int16_t f[64], int maxRow, int maxColumn, uint8_t* out,
                            ptrdiff_t stride, uint8_t flip) {
    static const NarrowConstants k;
    const __m128i round1 = _mm_set1_epi32(2048);
    const __m128i round2 = _mm_set1_epi32(16384);
    const __m128i flipBytes = _mm_set1_epi8(static_cast<char>(flip));
    // Pair counts round up: maxRow 2 gives 2 pairs, covering rows 0..3, and row 3 is zero by the
    // precondition. Loads stay within the 64 entries because p is at most 3.
    const int rowPairs = maxRow / 2 + 1;
    const int columnPairs = maxColumn / 2 + 1;

    if (maxColumn == 0) {
        // One column: s[y][x] = (4096 T[0][y] + 16384) >> 15 = (T[0][y] + 4) >> 3 for every x.
        __m128i sumLow = round1, sumHigh = round1;
        for (int p = 0; p < rowPairs; ++p) {
            // Lane y of columnsLow/High holds (M[2p][y], M[2p+1][y]), so one madd forms the
            // first-pass sums of column 0 for four sample rows at once.
            __m128i pair = _mm_set1_epi32(Pair(f[16 * p], f[16 * p + 8]));
            sumLow = _mm_add_epi32(sumLow, _mm_madd_epi16(pair, k.columnsLow[p]));
            sumHigh = _mm_add_epi32(sumHigh, _mm_madd_epi16(pair, k.columnsHigh[p]));
        }
        const __m128i four = _mm_set1_epi32(4);
        sumLow = _mm_srai_epi32(_mm_add_epi32(_mm_srai_epi32(sumLow, 12), four), 3);
        sumHigh = _mm_srai_epi32(_mm_add_epi32(_mm_srai_epi32(sumHigh, 12), four), 3);
        __m128i s = _mm_packs_epi32(sumLow, sumHigh);
        s = _mm_xor_si128(_mm_packs_epi16(s, s), flipBytes);
        alignas(16) uint8_t column[16];
        _mm_store_si128(reinterpret_cast<__m128i*>(column), s);
        // Bytes 0..7 of the packed vector are rows 0..7, and each one fills its whole row.
        for (int y = 0; y < 8; ++y) std::memset(out + y * stride, column[y], 8);
        return;
    }

    // Rows 2p and 2p+1 interleaved, so one multiply-add sums their two terms per column.
    __m128i low[4], high[4];
    for (int p = 0; p < rowPairs; ++p) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f + 16 * p));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f + 16 * p + 8));
        low[p] = _mm_unpacklo_epi16(a, b);
        high[p] = _mm_unpackhi_epi16(a, b);
    }
    // With one row every T[u][y] is F[0][u] and all output rows are the same.
    const int distinctRows = maxRow == 0 ? 1 : 8;
    for (int y = 0; y < distinctRows; ++y) {
        __m128i sumLow = round1, sumHigh = round1;
        for (int p = 0; p < rowPairs; ++p) {
            sumLow = _mm_add_epi32(sumLow, _mm_madd_epi16(low[p], k.rows[p][y]));
            sumHigh = _mm_add_epi32(sumHigh, _mm_madd_epi16(high[p], k.rows[p][y]));
        }
        // T[u][y] for u = 0..7; columns right of maxColumn are zero and skipped below.
        __m128i t = _mm_packs_epi32(_mm_srai_epi32(sumLow, 12), _mm_srai_epi32(sumHigh, 12));
        __m128i outLow = round2, outHigh = round2;
        // Only T[0 .. 2*columnPairs-1][y] take part. A padding column, such as u = 3 when
        // maxColumn is 2, has T = (0 + 2048) >> 12 = 0.
        for (int q = 0; q < columnPairs; ++q) {
            __m128i pair = BroadcastPair(t, q);
            outLow = _mm_add_epi32(outLow, _mm_madd_epi16(pair, k.columnsLow[q]));
            outHigh = _mm_add_epi32(outHigh, _mm_madd_epi16(pair, k.columnsHigh[q]));
        }
        // Saturating packs clamp to -128..127.
        __m128i s = _mm_packs_epi32(_mm_srai_epi32(outLow, 15), _mm_srai_epi32(outHigh, 15));
        s = _mm_xor_si128(_mm_packs_epi16(s, s), flipBytes);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + y * stride), s);
    }
    for (int y = distinctRows; y < 8; ++y) std::memcpy(out + y * stride, out, 8);
}

NarrowTransform NarrowTransformFor(SimdPath path) {
    // Paths at or after kAvx2 in the enum order use the AVX2 form, but only if the running
    // processor has AVX2; every other case gets the SSE2 form.
    return path >= SimdPath::kAvx2 && ProcessorHas(SimdPath::kAvx2) ? InverseTransformNarrowAvx2
                                                                    : InverseTransformNarrow;
}

void InverseTransformWide(const int64_t f[64], uint8_t* out, ptrdiff_t stride, uint8_t flip) {
    unsigned columns = 0;
    // Bit u of columns marks a non-zero column, and bit v of rowsOfColumn[u] marks a non-zero
    // F[v][u]; for i = 19 that is u = 3, v = 2.
    uint8_t rowsOfColumn[8] = {};
    for (int i = 0; i < 64; ++i) {
        if (f[i] == 0) continue;
        columns |= 1u << (i & 7);
        rowsOfColumn[i & 7] |= static_cast<uint8_t>(1u << (i >> 3));
    }
    int64_t t[8][8] = {};  // t[u][y]
    for (int u = 0; u < 8; ++u) {
        // An all-zero column leaves t[u][y] at 0, which equals (0 + 2048) >> 12, so skipping it
        // keeps the result exact.
        if (!(columns >> u & 1)) continue;
        for (int y = 0; y < 8; ++y) {
            int64_t sum = 2048;
            for (int v = 0; v < 8; ++v)
                if (rowsOfColumn[u] >> v & 1) sum += f[v * 8 + u] * kInverseTransform[v][y];
            t[u][y] = sum >> 12;
        }
    }
    // The second pass runs over all eight u, because zero columns of t add nothing to the sum.
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            int64_t sum = 16384;
            for (int u = 0; u < 8; ++u) sum += kInverseTransform[u][x] * t[u][y];
            out[y * stride + x] = SampleByte(sum >> 15, flip);
        }
    }
}
