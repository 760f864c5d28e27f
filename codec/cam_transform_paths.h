#pragma once
// The instruction-set-specific forms of InverseTransformNarrow, each built for its own
// instruction set.
#include <cstddef>
#include <cstdint>

void InverseTransformNarrowAvx2(const int16_t f[64], int maxRow, int maxColumn, uint8_t* out,
                                ptrdiff_t stride, uint8_t flip);
