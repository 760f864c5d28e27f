// Nearest-colour table construction and rectangle transfers of a 640 x 480 picture, each
// beside a peer doing the same work in the plainest way (the direct table search, memcpy).
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "raster/dib_raster.h"

namespace {

// Seeded with 1, so both nearest-table benchmarks build from the same 256 entries on every run;
// each channel takes the low 8 bits of one draw.
Palette RandomPalette() {
    std::mt19937 rng(1);
    Palette p(256);
    for (auto& e : p.entries) e = {uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
    return p;
}

void NearestIncremental(benchmark::State& state) {
    Palette p = RandomPalette();
    std::vector<uint8_t> table(kNearestTableSize);
    // BuildNearestIncremental also needs a distance buffer as long as the table, which the direct
    // peer does without.
    std::vector<uint32_t> distances(kNearestTableSize);
    for (auto _ : state) {
        BuildNearestIncremental(p, table.data(), distances.data());
        // Keeps the table's writes from being dropped as unused.
        benchmark::DoNotOptimize(table.data());
    }
}
BENCHMARK(NearestIncremental)->Unit(benchmark::kMillisecond);

void NearestDirectPeer(benchmark::State& state) {
    Palette p = RandomPalette();
    std::vector<uint8_t> table(kNearestTableSize);
    for (auto _ : state) {
        BuildNearestDirect(p, table.data());
        benchmark::DoNotOptimize(table.data());
    }
}
BENCHMARK(NearestDirectPeer)->Unit(benchmark::kMillisecond);

constexpr int kW = 640, kH = 480;

// One body serves all four captures: `put` picks PutRect over GetRect on a buffer of 3 bytes per
// pixel, 1920-byte rows, 921600 bytes in all.
void Rect640(benchmark::State& state, PixelKind kind, bool put) {
    DibRaster image;
    image.Create(kind, kW, kH, nullptr);
    std::vector<uint8_t> buffer(kW * 3 * kH, 7);
    for (auto _ : state) {
        if (put)
            image.PutRect(buffer.data(), kW * 3, Rect{0, 0, kW, kH}, 0, 1, 0);
        else
            image.GetRect(buffer.data(), kW * 3, Rect{0, 0, kW, kH}, 0, 1);
        // Forces the transfer's writes to count as visible, so the loop cannot be dropped.
        benchmark::ClobberMemory();
    }
    // Items are pixels: 307200 per iteration.
    state.SetItemsProcessed(state.iterations() * kW * kH);
}
BENCHMARK_CAPTURE(Rect640, GetRectRgb, kKindRgb, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Rect640, PutRectRgb, kKindRgb, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Rect640, GetRectBgr, kKindBgr, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Rect640, PutRectBgr, kKindBgr, true)->Unit(benchmark::kMicrosecond);

void MemcpyPeer(benchmark::State& state) {
    std::vector<uint8_t> from(kW * 3 * kH, 1), to(kW * 3 * kH);
    for (auto _ : state) {
        // Target row y takes source row kH-1-y, so the rows land in reverse order; row 0 takes row
        // 479.
        for (int y = 0; y < kH; ++y)
            std::memcpy(to.data() + y * kW * 3, from.data() + (kH - 1 - y) * kW * 3, kW * 3);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kW * kH);
}
BENCHMARK(MemcpyPeer)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
