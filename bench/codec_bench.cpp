// The CAM picture decoder beside libjpeg-turbo decoding a baseline JPEG of the same 320 x 240
// scene, each from memory to 24-bit pixels.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>

#include "codec/picture_codec.h"
#include "codec/cam_encoder.h"
#include "codec/headed_jpeg_scan.h"
#include "codec/test_scene.h"

namespace {

// The scene size is shared by both decoders, and both encoders use quality 75, so the two coded
// files describe the same pixels at a comparable setting.
constexpr int kWidth = 320, kHeight = 240, kQuality = 75;

const std::vector<uint8_t>& Scene() {
    // Built once on first call with a fixed seed and then reused, so both benchmarks start from
    // the same bytes and the scene's cost stays outside every timed loop.
    static const std::vector<uint8_t> scene = MakeScene(kWidth, kHeight, 7);
    return scene;
}

void CamDecode(benchmark::State& state) {
    CamPicture picture = EncodeCamPicture(Scene().data(), kQuality);
    // Encoding and the copy into a block happen once, before timing, because the decoder takes a
    // block; each iteration then measures decoding plus the allocation of its result.
    UniqueBlock block(AllocateBlock(picture.bytes.size()));
    std::memcpy(BlockLock(block).Address(), picture.bytes.data(), picture.bytes.size());
    for (auto _ : state) {
        // The decoded block is freed at the end of each iteration, so its allocation and release
        // are part of the measured time.
        UniqueBlock dib = DecodeCamPicture(block.get());
        benchmark::DoNotOptimize(dib.get());
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
    state.counters["coded_bytes"] = static_cast<double>(picture.bytes.size());
}
BENCHMARK(CamDecode)->Unit(benchmark::kMicrosecond);

void LibjpegTurboPeer(benchmark::State& state) {
    std::vector<uint8_t> jpeg = CompressBaselineJpeg(Scene().data(), kWidth, kHeight, kQuality);
    std::vector<uint8_t> pixels(kWidth * 3 * kHeight);
    for (auto _ : state) {
        // The decompressor is created and destroyed inside the loop, so its setup is timed along
        // with the decoding.
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr jerr;
        cinfo.err = jpeg_std_error(&jerr);
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, jpeg.data(), jpeg.size());
        jpeg_read_header(&cinfo, TRUE);
        jpeg_start_decompress(&cinfo);
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW row = pixels.data() + cinfo.output_scanline * kWidth * 3;
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
    state.counters["coded_bytes"] = static_cast<double>(jpeg.size());
}
BENCHMARK(LibjpegTurboPeer)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
