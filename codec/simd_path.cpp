/*
 * Reports which instruction-set paths the running processor supports, listed from SSE2 up, and
 * keeps the last of them as the fastest once it is first asked for.
 */
#include "codec/simd_path.h"

bool ProcessorHas(SimdPath path) {
    // The checks also tell whether the system saves the wider registers.
    switch (path) {
        case SimdPath::kSse2:
            return true;
        case SimdPath::kAvx2:
            return __builtin_cpu_supports("avx2");
        case SimdPath::kAvx512Vbmi:
            // A level counts only when every level below it is also present.
            return ProcessorHas(SimdPath::kAvx2) && __builtin_cpu_supports("avx512f") &&
                   __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi");
    }
    // Reached only by a value outside the three enumerators.
    return false;
}

std::vector<SimdPath> SimdPathsOfThisProcessor() {
    std::vector<SimdPath> paths;
    for (SimdPath path : {SimdPath::kSse2, SimdPath::kAvx2, SimdPath::kAvx512Vbmi})
        if (ProcessorHas(path)) paths.push_back(path);
    return paths;
}

SimdPath FastestSimdPath() {
    // SSE2 is always reported, so the list is never empty and back() is defined. The static is
    // filled once, on the first call.
    static const SimdPath fastest = SimdPathsOfThisProcessor().back();
    return fastest;
}
