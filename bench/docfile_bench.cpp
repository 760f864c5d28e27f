// Reading and writing a 640 x 480 colour picture as BMP and JPEG through the documents, each
// beside a peer doing the same work in the same run: Pillow for BMP (timed inside its own
// process, in memory as ours is), libjpeg-turbo's own API for JPEG. Ratios close the output.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

// clang-format off
#include <jpeglib.h>
// clang-format on

#include "bench/bench_picture.h"
#include "docfile/bmp_doc_file.h"
#include "docfile/jpeg_doc_file.h"
#include "docfile/memory_file.h"
#include "platform/scoped_temp_dir.h"
#include "raster/dib_raster.h"
#include "codec/headed_jpeg_scan.h"
#include "bench/ratio_reporter.h"

namespace {

// Short names for the shared picture size, so the read sink matches Picture().
constexpr int kW = kBenchWidth, kH = kBenchHeight;


// Writes the picture with `doc` into `file`, which the document borrows.
int WriteThrough(NPXImageDocFile& doc, NPXMemoryFile& file) {
    // The memory file is borrowed and released again before returning, so the caller's file
    // outlives the document and keeps the written bytes.
    doc.BorrowFile(&file);
    // Information is set from the picture before Write; a result of 0 is success, and DocWrite
    // treats any other value as a failure.
    doc.SetInfoFromImage(&Picture());
    int result = doc.Write(&Picture(), nullptr);
    doc.ReleaseFile();
    return result;
}

template <class Doc>
void DocWrite(benchmark::State& state) {
    // A fresh memory file and document each iteration, so every write starts from an empty file
    // and their creation is timed with it.
    for (auto _ : state) {
        NPXMemoryFile file;
        Doc doc;
        if (WriteThrough(doc, file)) state.SkipWithError("write failed");
        benchmark::DoNotOptimize(file.GetBlock());
    }
}

template <class Doc>
void DocRead(benchmark::State& state) {
    NPXMemoryFile file;
    // The file is written once, before timing, by a separate document; one document then reads it
    // in every iteration into the same 640 x 480 RGB sink.
    Doc writer;
    WriteThrough(writer, file);
    Doc doc;
    doc.BorrowFile(&file);
    DibRaster sink;
    sink.Create(kKindRgb, kW, kH, nullptr);
    for (auto _ : state)
        if (doc.Read(&sink, nullptr)) state.SkipWithError("read failed");
    doc.ReleaseFile();
}

void BmpWrite(benchmark::State& state) { DocWrite<NPXBMPImageDocFile>(state); }
void BmpRead(benchmark::State& state) { DocRead<NPXBMPImageDocFile>(state); }
void JpegWrite(benchmark::State& state) { DocWrite<NPXJPEGImageDocFile>(state); }
void JpegRead(benchmark::State& state) { DocRead<NPXJPEGImageDocFile>(state); }

// Pillow times its own loops in processor time; its seconds per picture stand in for each
// iteration.
struct PillowTimes {
    double write = 0, read = 0;
};

const PillowTimes& Pillow() {
    // Runs the Python peer at most once per process; both Pillow benchmarks share its two results.
    static PillowTimes times = [] {
        PillowTimes t;
        // A private folder: a predictable name in /tmp could be another user's script.
        ScopedTempDir folder("dorvelt-bench");
        // Without a folder the times stay at zero, which PillowPeer reports as Pillow being
        // unavailable.
        if (folder.Dir().empty()) return t;
        std::string raw = folder.Path("picture.rgb");
        std::vector<uint8_t> rows = PictureRows();
        std::ofstream(raw, std::ios::binary)
            .write(reinterpret_cast<const char*>(rows.data()), static_cast<std::streamsize>(rows.size()));
        // The script makes one warm-up call, then five rounds of 20 calls, and prints the fastest
        // round's mean per call for writing and then reading; reading opens the BMP bytes and
        // forces the decode with load().
        std::string program = R"(
import io, sys, time
from PIL import Image
im = Image.frombytes('RGB', (640, 480), open(sys.argv[1], 'rb').read())
def best(f):
    f()
    result = []
    for _ in range(5):
        start = time.process_time()
        for _ in range(20):
            f()
        result.append((time.process_time() - start) / 20)
    return min(result)
def write():
    im.save(io.BytesIO(), 'BMP')
data = io.BytesIO()
im.save(data, 'BMP')
data = data.getvalue()
def read():
    Image.open(io.BytesIO(data)).load()
print(best(write), best(read))
)";
        std::string script = folder.Path("peer.py");
        std::ofstream(script) << program;
        // The interpreter path is fixed; if it cannot run or prints fewer than two numbers, both
        // times fall back to zero.
        FILE* out = popen(("/usr/bin/python3 " + script + " " + raw).c_str(), "r");
        if (out) {
            if (std::fscanf(out, "%lf %lf", &t.write, &t.read) != 2) t = PillowTimes{};
            pclose(out);
        }
        return t;
    }();
    return times;
}

void PillowPeer(benchmark::State& state, bool write) {
    // Each iteration only reports the measured seconds as manual time, so no work is done inside
    // the loop.
    double seconds = write ? Pillow().write : Pillow().read;
    if (seconds <= 0) state.SkipWithError("Pillow unavailable");
    for (auto _ : state) state.SetIterationTime(seconds);
}
void BmpWritePillow(benchmark::State& state) { PillowPeer(state, true); }
void BmpReadPillow(benchmark::State& state) { PillowPeer(state, false); }

// libjpeg-turbo through its own memory managers, with the same defaults (quality 75).
std::vector<uint8_t> TurboCompress(const std::vector<uint8_t>& rgb) {
    return CompressBaselineJpeg(rgb.data(), kW, kH, 75);
}

void JpegWriteTurbo(benchmark::State& state) {
    std::vector<uint8_t> rgb = PictureRows();
    // The compressed result is allocated and discarded each iteration, as DocWrite discards its
    // file.
    for (auto _ : state) benchmark::DoNotOptimize(TurboCompress(rgb).data());
}

void JpegReadTurbo(benchmark::State& state) {
    // Compressed once before timing; each iteration decodes it with a new decompressor into one
    // buffer, top row first.
    std::vector<uint8_t> jpeg = TurboCompress(PictureRows());
    std::vector<uint8_t> rgb(static_cast<size_t>(kW) * kH * 3);
    for (auto _ : state) {
        jpeg_decompress_struct info;
        jpeg_error_mgr errors;
        info.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, jpeg.data(), jpeg.size());
        jpeg_read_header(&info, TRUE);
        jpeg_start_decompress(&info);
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = rgb.data() + info.output_scanline * kW * 3;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        benchmark::DoNotOptimize(rgb.data());
    }
}

BENCHMARK(BmpWrite)->Unit(benchmark::kMillisecond);
// Manual time with a fixed 50 iterations, which the benchmark library appends to the name as
// /iterations:50/manual_time; main uses those full names in its pairs.
BENCHMARK(BmpWritePillow)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BmpRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BmpReadPillow)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(JpegWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(JpegWriteTurbo)->Unit(benchmark::kMillisecond);
BENCHMARK(JpegRead)->Unit(benchmark::kMillisecond);
BENCHMARK(JpegReadTurbo)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return RunWithRatios(argc, argv,
                         {{"BmpWrite", "BmpWritePillow/iterations:50/manual_time"},
                          {"BmpRead", "BmpReadPillow/iterations:50/manual_time"},
                          {"JpegWrite", "JpegWriteTurbo"},
                          {"JpegRead", "JpegReadTurbo"}});
}
