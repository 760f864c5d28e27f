// The narrow inverse transform with AVX2: eight 32-bit sums at once, over the rows of a column
// in the first pass and over the columns of a row in the second. Rows and columns of
// coefficients that are all zero cost nothing. Built for AVX2 alone and called only when the
// processor has it.
#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "codec/cam_tables.h"
#include "codec/cam_transform_paths.h"

#define AVX2 [[gnu::target("avx2")]]

namespace {

// Pairs of matrix rows, (M[2p][n], M[2p+1][n]) as the 16-bit halves of lane n, for
// multiply-add; both passes use them.
struct MatrixPairs {
    MatrixPairs() {
        for (int p = 0; p < 4; ++p)
            for (int n = 0; n < 8; ++n) {
                pairs[p][2 * n] = static_cast<int16_t>(kInverseTransform[2 * p][n]);
                pairs[p][2 * n + 1] = static_cast<int16_t>(kInverseTransform[2 * p + 1][n]);
            }
    }
    alignas(32) int16_t pairs[4][16];
};

// Sums (pair p of words, broadcast) * (matrix pair p) over the first kPairs pairs.
template <int kPairs>
AVX2 __m256i SumOfPairs(const MatrixPairs& m, const int32_t words[][8], int lane, int round) {
    __m256i sum = _mm256_set1_epi32(round);
    for (int p = 0; p < kPairs; ++p)
        sum = _mm256_add_epi32(
            sum,
            _mm256_madd_epi16(_mm256_set1_epi32(words[p][lane]),
                              _mm256_load_si256(reinterpret_cast<const __m256i*>(m.pairs[p]))));
    return sum;
}

// Second-pass row y: lane x is s[y][x].
template <int kColumnPairs>
AVX2 __m256i SampleRow(const MatrixPairs& m, const int32_t transformedPairs[][8], int y) {
    return _mm256_srai_epi32(SumOfPairs<kColumnPairs>(m, transformedPairs, y, 16384), 15);
}

// Stores four rows of samples, given as 32-bit lanes over the columns.
AVX2 void StoreRows(__m256i s0, __m256i s1, __m256i s2, __m256i s3, uint8_t flip, uint8_t* out,
                    ptrdiff_t stride) {
    // Saturating packs clamp to -128..127; they work within 128-bit halves, so the rows come
    // out as (0..3 of each row, then 4..7) and a permute puts each row's eight bytes together.
    __m256i bytes = _mm256_packs_epi16(_mm256_packs_epi32(s0, s1), _mm256_packs_epi32(s2, s3));
    bytes = _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    bytes = _mm256_xor_si256(bytes, _mm256_set1_epi8(static_cast<char>(flip)));
    const __m128i low = _mm256_castsi256_si128(bytes);
    const __m128i high = _mm256_extracti128_si256(bytes, 1);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), low);
    _mm_storeh_pd(reinterpret_cast<double*>(out + stride), _mm_castsi128_pd(low));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 2 * stride), high);
    _mm_storeh_pd(reinterpret_cast<double*>(out + 3 * stride), _mm_castsi128_pd(high));
}

// The transform of a block whose coefficients lie within kRowPairs pairs of rows and
// kColumnPairs pairs of columns; fixed counts let every loop unroll into registers.
template <int kRowPairs, int kColumnPairs>
AVX2 void TransformShape(const MatrixPairs& m, const int16_t f[64], bool oneRow, uint8_t* out,
                         ptrdiff_t stride, uint8_t flip) {
    // (F[2p][u], F[2p+1][u]) as 32-bit words, to be broadcast.
    alignas(32) int32_t coefficientPairs[kRowPairs][8];
    for (int p = 0; p < kRowPairs; ++p) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f + 16 * p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f + 16 * p + 8));
        _mm_store_si128(reinterpret_cast<__m128i*>(coefficientPairs[p]), _mm_unpacklo_epi16(a, b));
        _mm_store_si128(reinterpret_cast<__m128i*>(coefficientPairs[p] + 4),
                        _mm_unpackhi_epi16(a, b));
    }
    // First pass, column by column: lane y is T[u][y]; columns past the pairs are zero. Every
    // T fits 16 bits, so pairs of them, (T[2q][y], T[2q+1][y]), go into 32-bit words.
    alignas(32) int32_t transformedPairs[kColumnPairs][8];
    for (int q = 0; q < kColumnPairs; ++q) {
        const __m256i even =
            _mm256_srai_epi32(SumOfPairs<kRowPairs>(m, coefficientPairs, 2 * q, 2048), 12);
        const __m256i odd =
            _mm256_srai_epi32(SumOfPairs<kRowPairs>(m, coefficientPairs, 2 * q + 1, 2048), 12);
        _mm256_store_si256(reinterpret_cast<__m256i*>(transformedPairs[q]),
                           _mm256_blend_epi16(even, _mm256_slli_epi32(odd, 16), 0xAA));
    }
    if (oneRow) {
        // With one row of coefficients every row of T, and so of samples, is the same.
        const __m256i s = SampleRow<kColumnPairs>(m, transformedPairs, 0);
        StoreRows(s, s, s, s, flip, out, stride);
        StoreRows(s, s, s, s, flip, out + 4 * stride, stride);
        return;
    }
    for (int y = 0; y < 8; y += 4)
        StoreRows(SampleRow<kColumnPairs>(m, transformedPairs, y),
                  SampleRow<kColumnPairs>(m, transformedPairs, y + 1),
                  SampleRow<kColumnPairs>(m, transformedPairs, y + 2),
                  SampleRow<kColumnPairs>(m, transformedPairs, y + 3), flip, out + y * stride,
                  stride);
}

using ShapeTransform = void (*)(const MatrixPairs&, const int16_t*, bool, uint8_t*, ptrdiff_t,
                                uint8_t);

template <int kRowPairs, int... kColumnPairs>
constexpr std::array<ShapeTransform, 4> ShapesOfRowPairs(
    std::integer_sequence<int, kColumnPairs...>) {
    return {TransformShape<kRowPairs, kColumnPairs + 1>...};
}

// Indexed by row pairs - 1, then column pairs - 1.
constexpr std::array<std::array<ShapeTransform, 4>, 4> kShapes = {
    ShapesOfRowPairs<1>(std::make_integer_sequence<int, 4>()),
    ShapesOfRowPairs<2>(std::make_integer_sequence<int, 4>()),
    ShapesOfRowPairs<3>(std::make_integer_sequence<int, 4>()),
    ShapesOfRowPairs<4>(std::make_integer_sequence<int, 4>())};

}  // namespace

AVX2 void InverseTransformNarrowAvx2(const int16_t f[64], int maxRow, int maxColumn, uint8_t* out,
                                     ptrdiff_t stride, uint8_t flip) {
    if (maxRow == 0 && maxColumn == 0) {
        // T[0][y] = F and s = (4096 F + 16384) >> 15 = (F + 4) >> 3 everywhere.
        const int sample = std::clamp((f[0] + 4) >> 3, -128, 127);
        const uint64_t row = uint64_t{0x0101010101010101} * (static_cast<uint8_t>(sample) ^ flip);
        for (int y = 0; y < 8; ++y) std::memcpy(out + y * stride, &row, 8);
        return;
    }
    static const MatrixPairs m;
    kShapes[maxRow / 2][maxColumn / 2](m, f, maxRow == 0, out, stride, flip);
}
