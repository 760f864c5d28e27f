#pragma once
// Instruction-set paths of the picture decoder's inner loops, each level including the ones
// before it. Every path gives the same bytes; the fastest the processor has is the default,
// and tests compare the others with the SSE2 one.
#include <vector>

// SSE2 is every x86-64 processor's baseline, so the plain code compiles to it.
enum class SimdPath { kSse2, kAvx2, kAvx512Vbmi };

bool ProcessorHas(SimdPath path);
SimdPath FastestSimdPath();
// Every path the processor has, the SSE2 one first.
std::vector<SimdPath> SimdPathsOfThisProcessor();
