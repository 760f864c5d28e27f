#pragma once
// Instruction-set paths of the picture decoder's inner loops, each level including the ones
// before it. Every path gives the same bytes; the fastest the processor has is the default,
// and tests compare the others with the portable one.
#include <vector>

enum class SimdPath { kPortable, kAvx2, kAvx512Vbmi };

bool ProcessorHas(SimdPath path);
SimdPath FastestSimdPath();
// Every path the processor has, the portable one first.
std::vector<SimdPath> SimdPathsOfThisProcessor();
