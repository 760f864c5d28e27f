// What the source adds to a picture on its way to the application: a native transfer and a
// memory transfer of a 640 x 480 picture already in the transfer image, beside a plain memcpy
// of the same bytes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "twain/image_transfer.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr size_t kPixelBytes = size_t{kWidth} * 3 * kHeight;

void FillPicture(ImageTransfer& transfer) {
    DibRaster& image = transfer.Image();
    image.Create(kKindRgb, kWidth, kHeight, nullptr);
    std::vector<uint8_t> rgb(kPixelBytes);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 31 >> 3);
    image.PutRect(rgb.data(), kWidth * 3, {0, 0, kWidth, kHeight}, kFormatOwn, 1, 0);
}

void NativeTransfer(benchmark::State& state) {
    ImageTransfer transfer;
    FillPicture(transfer);
    TW_UINT16 conditionCode = 0;
    for (auto _ : state) {
        TW_HANDLE bitmap = nullptr;
        if (transfer.Native(bitmap, conditionCode) != TWRC_XFERDONE) state.SkipWithError("failed");
        benchmark::DoNotOptimize(bitmap);
        std::free(bitmap);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPixelBytes));
}
BENCHMARK(NativeTransfer)->Unit(benchmark::kMicrosecond);

void MemoryTransfer(benchmark::State& state) {
    ImageTransfer transfer;
    FillPicture(transfer);
    TW_UINT16 conditionCode = 0;
    std::vector<uint8_t> received(kPixelBytes);
    for (auto _ : state) {
        size_t at = 0;
        for (TW_UINT16 rc = TWRC_SUCCESS; rc == TWRC_SUCCESS;) {
            TW_IMAGEMEMXFER strip{};
            rc = transfer.Memory(strip, conditionCode);
            std::memcpy(received.data() + at, strip.Memory.TheMem, strip.BytesWritten);
            at += strip.BytesWritten;
        }
        benchmark::DoNotOptimize(received.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPixelBytes));
}
BENCHMARK(MemoryTransfer)->Unit(benchmark::kMicrosecond);

// The peer: the same bytes copied once into a new block, as the least any hand-over costs.
void MemcpyPeer(benchmark::State& state) {
    std::vector<uint8_t> source(40 + kPixelBytes, 7);
    for (auto _ : state) {
        void* block = std::malloc(source.size());
        std::memcpy(block, source.data(), source.size());
        benchmark::DoNotOptimize(block);
        std::free(block);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPixelBytes));
}
BENCHMARK(MemcpyPeer)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
