#pragma once
// The inverse transform of the camera's picture code: two integer passes over the matrix
// kInverseTransform, each rounding with an arithmetic shift,
//   T[u][y] = (sum over v of F[v][u] * M[v][y] + 2048) >> 12,
//   s[y][x] = (sum over u of M[u][x] * T[u][y] + 16384) >> 15, clamped to -128..127,
// for dequantised coefficients F[v][u] of vertical frequency v and horizontal frequency u.
// Both forms below give exactly these samples; they differ in the inputs they take.
#include <cstddef>
#include <cstdint>

#include "codec/simd_path.h"

// Coefficients up to this size keep every sum of the narrow form inside 32 bits and every
// first-pass result inside 16 bits.
constexpr int kNarrowCoefficientLimit = 4096;

// Writes the 8 x 8 samples of a block, each as a byte (s XOR `flip`: 0x80 gives s + 128, 0 the
// signed sample), rows `stride` bytes apart. `f` is in natural order (F[v * 8 + u]) with every
// |F| <= kNarrowCoefficientLimit and nothing non-zero below row maxRow or right of column
// maxColumn.
void InverseTransformNarrow(const int16_t f[64], int maxRow, int maxColumn, uint8_t* out,
                            ptrdiff_t stride, uint8_t flip);

// The narrow transform of a path: its own form where it has one, else the SSE2 one above.
using NarrowTransform = void (*)(const int16_t f[64], int maxRow, int maxColumn, uint8_t* out,
                                 ptrdiff_t stride, uint8_t flip);
NarrowTransform NarrowTransformFor(SimdPath path);

// The same for any coefficients; the sums run in 64 bits, which no 32-bit value can overflow.
void InverseTransformWide(const int64_t f[64], uint8_t* out, ptrdiff_t stride, uint8_t flip);
