// Pixel-kind conversion, scaling and copying of a 640 x 480 picture, in pixels per second
// (of the picture), each beside a peer doing the same work in the plainest way. Ratios close
// the output.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "bench/ratio_reporter.h"
#include "raster/dib_raster.h"
#include "raster/image_copy.h"
#include "raster/pixel_converter.h"

namespace {

constexpr int kW = 640, kH = 480;
// 64-bit so that its products with the iteration count in Pixels() stay in range.
constexpr int64_t kPixels = int64_t{kW} * kH;

// A photograph-like picture: smooth gradients with some noise.
std::vector<uint8_t> Picture() {
    // Fixed seed: every run and every benchmark converts the same picture.
    std::mt19937 rng(7);
    std::vector<uint8_t> rgb(kPixels * 3);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            uint8_t* p = &rgb[(static_cast<size_t>(y) * kW + x) * 3];
            p[0] = static_cast<uint8_t>(x * 255 / kW + rng() % 16);
            p[1] = static_cast<uint8_t>(y * 255 / kH + rng() % 16);
            p[2] = static_cast<uint8_t>((x + y) * 255 / (kW + kH));
        }
    return rgb;
}

Palette Colours256() {
    // 256 random colours from a fixed seed, the same for the converter and its peer.
    std::mt19937 rng(1);
    Palette p(256);
    for (auto& e : p.entries) e = {uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
    return p;
}

// Counts the whole 640 x 480 picture per iteration, even for the 56 x 56 scaling, so every rate is
// in source pixels.
void Pixels(benchmark::State& state) { state.SetItemsProcessed(state.iterations() * kPixels); }

void RgbToGrey(benchmark::State& state) {
    auto rgb = Picture();
    std::vector<uint8_t> grey(kPixels);
    // One converter, made before timing, is reused by every iteration; the last argument is 0
    // where the diffusion test passes kReduceDiffusion.
    auto c = CreateConverter(kKindRgb, nullptr, kKindGray, nullptr, 0);
    for (auto _ : state) {
        // The whole picture in one call: kH rows of kW pixels from row 0, strides of kW * 3 and kW
        // bytes matching the two buffers, 3 bytes in and 1 out per pixel.
        c->Convert(rgb.data(), grey.data(), kH, kW, 0, kW * 3, kW, 3, 1);
        benchmark::ClobberMemory();
    }
    Pixels(state);
}
BENCHMARK(RgbToGrey)->Unit(benchmark::kMicrosecond);

void RgbToGreyPeer(benchmark::State& state) {
    auto rgb = Picture();
    std::vector<uint8_t> grey(kPixels);
    for (auto _ : state) {
        // The weights 77 + 150 + 29 sum to 256, so the shift by 8 divides by their total; white
        // (255, 255, 255) gives 255.
        for (int64_t i = 0; i < kPixels; ++i)
            grey[i] = static_cast<uint8_t>((77 * rgb[3 * i] + 150 * rgb[3 * i + 1] +
                                            29 * rgb[3 * i + 2]) >> 8);
        benchmark::ClobberMemory();
    }
    Pixels(state);
}
BENCHMARK(RgbToGreyPeer)->Unit(benchmark::kMicrosecond);

// In blocks of 128 rows, as the image copy hands them over.
void RgbToPaletteDiffusion(benchmark::State& state) {
    auto rgb = Picture();
    Palette pal = Colours256();
    std::vector<uint8_t> indices(kPixels);
    auto c = CreateConverter(kKindRgb, nullptr, kKindPalette, &pal, kReduceDiffusion);
    for (auto _ : state) {
        for (int y = 0; y < kH; y += 128) {
            // With kH = 480 the blocks are 128, 128, 128 and 96 rows.
            int rows = std::min(128, kH - y);
            // Each block starts y rows into both buffers, and y is passed where the single-call
            // grey conversion passes 0.
            c->Convert(rgb.data() + static_cast<size_t>(y) * kW * 3, indices.data() + y * kW,
                       rows, kW, y, kW * 3, kW, 3, 1);
        }
        benchmark::ClobberMemory();
    }
    Pixels(state);
}
BENCHMARK(RgbToPaletteDiffusion)->Unit(benchmark::kMicrosecond);

// Floyd-Steinberg written plainly: whole-image error planes of ints, the same table lookup.
void RgbToPaletteDiffusionPeer(benchmark::State& state) {
    auto rgb = Picture();
    Palette pal = Colours256();
    const uint8_t* nearest = pal.Nearest();
    std::vector<uint8_t> indices(kPixels);
    // Two error rows of kW + 2 pixels, three ints each: one pixel of padding at each end keeps x -
    // 1 and x + 1 inside the row, so pixel x lives at (x + 1) * 3.
    std::vector<int> error((kW + 2) * 3 * 2);
    for (auto _ : state) {
        // Cleared each iteration so no error carries over from the previous pass.
        std::fill(error.begin(), error.end(), 0);
        int* cur = error.data();
        int* next = cur + (kW + 2) * 3;
        for (int y = 0; y < kH; ++y) {
            // The row below starts at zero before the current row spreads error into it.
            std::fill(next, next + (kW + 2) * 3, 0);
            for (int x = 0; x < kW; ++x) {
                int v[3];
                for (int c = 0; c < 3; ++c)
                    v[c] = std::clamp(rgb[(static_cast<size_t>(y) * kW + x) * 3 + c] +
                                          cur[(x + 1) * 3 + c],
                                      0, 255);
                uint8_t index = nearest[NearestCell(v[0], v[1], v[2])];
                indices[y * kW + x] = index;
                const RgbTriple& p = pal.entries[index];
                int e[3] = {v[0] - p.red, v[1] - p.green, v[2] - p.blue};
                for (int c = 0; c < 3; ++c) {
                    // Error goes 7/16 right, 3/16 below-left, 5/16 below and 1/16 below-right;
                    // integer division truncates toward zero, so an error of 15 sends 6, 2, 4 and
                    // 0 and the rest is dropped.
                    cur[(x + 2) * 3 + c] += e[c] * 7 / 16;
                    next[x * 3 + c] += e[c] * 3 / 16;
                    next[(x + 1) * 3 + c] += e[c] * 5 / 16;
                    next[(x + 2) * 3 + c] += e[c] / 16;
                }
            }
            // After the swap the finished row's buffer becomes next and is zeroed at the start of
            // the following row.
            std::swap(cur, next);
        }
        benchmark::ClobberMemory();
    }
    Pixels(state);
}
BENCHMARK(RgbToPaletteDiffusionPeer)->Unit(benchmark::kMicrosecond);

DibRaster PictureRaster() {
    DibRaster image;
    image.Create(kKindRgb, kW, kH, nullptr);
    auto rgb = Picture();
    image.PutRect(rgb.data(), kW * 3, Rect{0, 0, kW, kH}, 0, 1, 0);
    return image;
}

void ScaleTo56(benchmark::State& state) {
    DibRaster source = PictureRaster();
    DibRaster thumb;
    thumb.Create(kKindRgb, 56, 56, nullptr);
    for (auto _ : state) {
        CopyImage(thumb, source, kFormatThree, 0, nullptr);
        benchmark::ClobberMemory();
    }
    Pixels(state);
}
BENCHMARK(ScaleTo56)->Unit(benchmark::kMicrosecond);

// Bilinear sampling written plainly, in floating point, from the same stored picture.
void ScaleTo56Peer(benchmark::State& state) {
    DibRaster source = PictureRaster();
    std::vector<uint8_t> thumb(56 * 56 * 3);
    for (auto _ : state) {
        const uint8_t* bits = source.LockBits();
        auto at = [&](int x, int y, int c) {
            // Rows are read from the bottom of the stored bits upward: picture row y is stored row
            // kH - 1 - y, source.stride bytes apart.
            return bits[static_cast<size_t>(kH - 1 - y) * source.stride + x * 3 + c];
        };
        for (int j = 0; j < 56; ++j) {
            // Sample points run up to 55 * 479 / 56, about 470.4, down and 55 * 639 / 56, about
            // 627.6, across, so y + 1 and x + 1 stay inside the picture.
            double fy = j * (kH - 1.0) / 56;
            int y = static_cast<int>(fy);
            double wy = fy - y;
            for (int i = 0; i < 56; ++i) {
                double fx = i * (kW - 1.0) / 56;
                int x = static_cast<int>(fx);
                double wx = fx - x;
                for (int c = 0; c < 3; ++c) {
                    double top = at(x, y, c) * (1 - wx) + at(x + 1, y, c) * wx;
                    double bottom = at(x, y + 1, c) * (1 - wx) + at(x + 1, y + 1, c) * wx;
                    thumb[(j * 56 + i) * 3 + c] = static_cast<uint8_t>(top * (1 - wy) + bottom * wy);
                }
            }
        }
        source.UnlockBits();
        benchmark::ClobberMemory();
    }
    Pixels(state);
}
BENCHMARK(ScaleTo56Peer)->Unit(benchmark::kMicrosecond);

void CopyUnscaled(benchmark::State& state) {
    DibRaster source = PictureRaster();
    DibRaster copy;
    copy.Create(kKindRgb, kW, kH, nullptr);
    for (auto _ : state) {
        CopyImage(copy, source, kFormatThree, 0, nullptr);
        benchmark::ClobberMemory();
    }
    Pixels(state);
}
BENCHMARK(CopyUnscaled)->Unit(benchmark::kMicrosecond);

void CopyUnscaledMemcpyPeer(benchmark::State& state) {
    DibRaster source = PictureRaster();
    DibRaster copy;
    copy.Create(kKindRgb, kW, kH, nullptr);
    for (auto _ : state) {
        // Copies stride times kH bytes of stored bits in one call; the two rasters were created
        // with the same kind and size.
        std::memcpy(copy.LockBits(), source.LockBits(), source.stride * kH);
        benchmark::ClobberMemory();
    }
    Pixels(state);
}
BENCHMARK(CopyUnscaledMemcpyPeer)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // RunWithRatios receives pairs of benchmark names, ours first and its peer second.
    return RunWithRatios(argc, argv,
                         {{"RgbToGrey", "RgbToGreyPeer"},
                          {"RgbToPaletteDiffusion", "RgbToPaletteDiffusionPeer"},
                          {"ScaleTo56", "ScaleTo56Peer"},
                          {"CopyUnscaled", "CopyUnscaledMemcpyPeer"}});
}
