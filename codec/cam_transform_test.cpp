/*
 * Checks both transform forms against Reference, a direct evaluation of the defined sums, and
 * against the real-valued cosine transform. Output places each block inside a larger filled plane,
 * so any write outside the 8 x 8 block counts as a failure. ExpectMatchesReference runs a block
 * through every SIMD path of this processor, or through the wide form, for both flip values.
 */
#include "codec/cam_transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include "codec/cam_tables.h"

namespace {

// The two passes exactly as defined, every sum in full.
void Reference(const int64_t f[64], int32_t s[64]) {
    int64_t t[8][8];
    for (int u = 0; u < 8; ++u)
        for (int y = 0; y < 8; ++y) {
            int64_t sum = 0;
            for (int v = 0; v < 8; ++v) sum += f[v * 8 + u] * kInverseTransform[v][y];
            t[u][y] = (sum + 2048) >> 12;
        }
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            int64_t sum = 0;
            for (int u = 0; u < 8; ++u) sum += kInverseTransform[u][x] * t[u][y];
            s[y * 8 + x] =
                static_cast<int32_t>(std::clamp<int64_t>((sum + 16384) >> 15, -128, 127));
        }
}

struct Output {
    // Written into a larger plane so that stray writes beside the block show.
    static constexpr int kStride = 24;
    uint8_t bytes[kStride * 10];
    Output() { std::fill(std::begin(bytes), std::end(bytes), 0xA5); }
    uint8_t* Block() { return bytes + kStride + 8; }
    const uint8_t* Block() const { return bytes + kStride + 8; }
    int Sample(int y, int x, uint8_t flip) const {
        // Undoes the flip and reads the byte as int8: with flip 0x80, a stored 0x7F reads as -1.
        return static_cast<int8_t>(Block()[y * kStride + x] ^ flip);
    }
    int OutsideChanged() const {
        int changed = 0;
        for (int i = 0; i < kStride * 10; ++i) {
            // Turns a plane index into block coordinates by undoing the one-row, eight-byte offset
            // of Block.
            int y = i / kStride - 1, x = i % kStride - 8;
            bool inside = y >= 0 && y < 8 && x >= 0 && x < 8;
            if (!inside && bytes[i] != 0xA5) ++changed;
        }
        return changed;
    }
};

void ExpectSamples(const Output& out, const int32_t expected[64], uint8_t flip, const char* what,
                   SimdPath path) {
    ASSERT_EQ(out.OutsideChanged(), 0) << what << " path " << static_cast<int>(path);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(out.Sample(i / 8, i % 8, flip), expected[i])
            << what << " path " << static_cast<int>(path) << " sample " << i;
}

void ExpectMatchesReference(const int64_t f[64], bool narrow, const char* what) {
    int32_t expected[64];
    Reference(f, expected);
    for (uint8_t flip : {uint8_t{0}, uint8_t{0x80}}) {
        if (narrow) {
            int16_t f16[64];
            int maxRow = 0, maxColumn = 0;
            for (int i = 0; i < 64; ++i) {
                f16[i] = static_cast<int16_t>(f[i]);
                // maxRow and maxColumn are found separately, so the shape is the bounding
                // rectangle of the non-zero coefficients, as the narrow precondition needs.
                if (f[i]) maxRow = std::max(maxRow, i / 8), maxColumn = std::max(maxColumn, i % 8);
            }
            for (SimdPath path : SimdPathsOfThisProcessor()) {
                Output out;
                NarrowTransformFor(path)(f16, maxRow, maxColumn, out.Block(), Output::kStride,
                                         flip);
                ExpectSamples(out, expected, flip, what, path);
            }
        } else {
            Output out;
            InverseTransformWide(f, out.Block(), Output::kStride, flip);
            // The wide form has no paths; kSse2 only labels failure messages.
            ExpectSamples(out, expected, flip, what, SimdPath::kSse2);
        }
    }
}

}  // namespace

TEST(InverseTransform, FlatBlockIsFloorOfDcPlusFourOverEight) {
    struct Case {
        int64_t f;
        int sample;
    };
    // Each expected sample is (F + 4) >> 3, an arithmetic shift that rounds down, then clamped.
    // For example, -13 gives -9 >> 3 = -2, 1020 gives 128 and clamps to 127, and -1037 gives -130
    // and clamps to -128.
    for (Case c : {Case{0, 0},
                   {3, 0},
                   {4, 1},
                   {-4, 0},
                   {-5, -1},
                   {-12, -1},
                   {-13, -2},
                   {1012, 127},
                   {1019, 127},
                   {1020, 127},
                   {-1028, -128},
                   {-1037, -128},
                   {4096, 127},
                   {-4096, -128}}) {
        int64_t f[64] = {c.f};
        int16_t f16[64] = {static_cast<int16_t>(c.f)};
        Output wide;
        InverseTransformWide(f, wide.Block(), Output::kStride, 0);
        for (int i = 0; i < 64; ++i) ASSERT_EQ(wide.Sample(i / 8, i % 8, 0), c.sample) << c.f;
        for (SimdPath path : SimdPathsOfThisProcessor()) {
            Output narrow;
            NarrowTransformFor(path)(f16, 0, 0, narrow.Block(), Output::kStride, 0);
            for (int i = 0; i < 64; ++i)
                ASSERT_EQ(narrow.Sample(i / 8, i % 8, 0), c.sample)
                    << c.f << " path " << static_cast<int>(path);
        }
    }
}

TEST(InverseTransform, BothFormsMatchTheFullSumsOnEveryShapeOfBlock) {
    std::mt19937 rng(5);
    for (int maxRow = 0; maxRow < 8; ++maxRow) {
        for (int maxColumn = 0; maxColumn < 8; ++maxColumn) {
            // With density d, each coefficient inside the shape is drawn with chance d/8, and the
            // draw itself may still be 0. The fixed seed keeps every run the same.
            for (int density : {1, 3, 8}) {
                for (int64_t limit : {int64_t{60}, int64_t{kNarrowCoefficientLimit}}) {
                    std::uniform_int_distribution<int64_t> value(-limit, limit);
                    int64_t f[64] = {};
                    for (int v = 0; v <= maxRow; ++v)
                        for (int u = 0; u <= maxColumn; ++u)
                            if (rng() % 8 < static_cast<unsigned>(density))
                                f[v * 8 + u] = value(rng);
                    // Forcing F[maxRow][0] and F[0][maxColumn] to be non-zero makes the bounding
                    // rectangle that ExpectMatchesReference computes exactly the chosen shape.
                    f[maxRow * 8] = f[maxRow * 8] ? f[maxRow * 8] : 1;
                    f[maxColumn] = f[maxColumn] ? f[maxColumn] : -1;
                    ExpectMatchesReference(f, true, "narrow");
                    ExpectMatchesReference(f, false, "wide");
                }
            }
        }
    }
}

TEST(InverseTransform, WideFormHandlesCoefficientsThatOverflowThirtyTwoBits) {
    // A hostile DC predictor runs up to 1800 * 32767; times a quantiser of 255 it needs 35 bits.
    std::mt19937 rng(9);
    const int64_t extreme = int64_t{1800} * 32767 * 255;
    // Every limit here exceeds kNarrowCoefficientLimit, so only the wide form is checked; extreme
    // is about 1.5e10.
    for (int64_t limit : {int64_t{9000}, int64_t{40000} * 255, extreme}) {
        std::uniform_int_distribution<int64_t> value(-limit, limit);
        for (int round = 0; round < 20; ++round) {
            int64_t f[64];
            for (auto& v : f) v = value(rng);
            ExpectMatchesReference(f, false, "wide");
        }
    }
    int64_t f[64] = {};
    f[0] = -extreme;
    // A lone DC this negative must still clamp to -128 at every sample.
    ExpectMatchesReference(f, false, "extreme DC");
}

TEST(InverseTransform, FollowsTheCosineBasisWithVerticalFrequencyInRows) {
    // A single coefficient at (v, u) = (1, 0) varies down the block and is constant across it;
    // within rounding the samples are the real-valued transform's.
    for (auto [v, u] : {std::pair{1, 0}, {0, 1}, {2, 3}, {7, 7}}) {
        int16_t f16[64] = {};
        f16[v * 8 + u] = 400;
        Output out;
        // Calls the SSE2 form directly, with the coefficient's own row and column as the shape.
        InverseTransformNarrow(f16, v, u, out.Block(), Output::kStride, 0);
        auto c = [](int k) { return k ? 1.0 : std::numbers::sqrt2 / 2; };
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                // Each matrix entry carries 4096 * sqrt(2) * C(k), so two of them over the total
                // shift of 2^27 give 2 * 4096^2 / 2^27 = 1/4, hence the 0.25. The tolerance of 1
                // allows for the rounding in both passes.
                double exact = 0.25 * c(u) * c(v) * 400 *
                               std::cos((2 * x + 1) * u * std::numbers::pi / 16) *
                               std::cos((2 * y + 1) * v * std::numbers::pi / 16);
                EXPECT_NEAR(out.Sample(y, x, 0), exact, 1.0)
                    << v << "," << u << " at " << y << "," << x;
            }
    }
}

TEST(InverseTransform, MatrixIsTheRoundedScaledCosineTable) {
    for (int k = 0; k < 8; ++k)
        for (int n = 0; n < 8; ++n) {
            double c = k ? 1.0 : 1 / std::numbers::sqrt2;
            double m =
                4096 * std::numbers::sqrt2 * c * std::cos((2 * n + 1) * k * std::numbers::pi / 16);
            // For k = 0 the factors cancel, giving 4096 at every n.
            EXPECT_EQ(kInverseTransform[k][n], std::lround(m)) << k << "," << n;
        }
}
