// Writing and reading a 640 x 480 colour picture as TIFF through the document, uncompressed,
// PackBits and LZW, each beside libtiff doing the same work through its own API in the same
// run, on files in the same private folder. Ratios close the output.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <tiffio.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_picture.h"
#include "bench/ratio_reporter.h"
#include "docfile/disk_file.h"
#include "docfile/tiff_doc_file.h"
#include "raster/dib_raster.h"

namespace {

constexpr int kW = kBenchWidth, kH = kBenchHeight;
constexpr int kRowsPerStrip = 32768 / (kW * 3);  // as the document stores them


// A folder of this process's own, removed at exit.
const std::string& Folder() {
    static struct Dir {
        Dir() {
            char tmpl[] = "/tmp/dorvelt-tiff-bench-XXXXXX";
            if (mkdtemp(tmpl)) path = std::string(tmpl) + "/";
        }
        ~Dir() {
            if (!path.empty()) std::filesystem::remove_all(path);
        }
        std::string path;
    } dir;
    return dir.path;
}

struct Kind {
    uint32_t options;  // ours
    uint16_t compression;  // libtiff's
};
constexpr Kind kKinds[] = {{0, COMPRESSION_NONE},
                           {kSavePackBits, COMPRESSION_PACKBITS},
                           {kSaveLzw | kSaveLzwPlain, COMPRESSION_LZW}};

int WriteOurs(const std::string& path, uint32_t options) {
    NPXTiffImageDocFile doc;
    NPXDiskFile file(path);
    doc.AttachFile(&file);
    doc.SetInfoFromImage(&Picture());
    doc.SetSaveOptions(options);
    return doc.Write(&Picture(), nullptr);
}

// A file for the picture's strips as the document stores them; nullptr when it cannot be made.
TIFF* CreateLibtiff(const std::string& path, uint16_t compression) {
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif) return nullptr;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kW);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kH);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, kRowsPerStrip);
    return tif;
}

bool WriteLibtiff(const std::string& path, uint16_t compression, const std::vector<uint8_t>& rgb) {
    TIFF* tif = CreateLibtiff(path, compression);
    if (!tif) return false;
    bool ok = true;
    for (int y = 0; y < kH && ok; y += kRowsPerStrip) {
        int rows = std::min(kRowsPerStrip, kH - y);
        ok = TIFFWriteEncodedStrip(tif, y / kRowsPerStrip,
                                   const_cast<uint8_t*>(rgb.data()) + static_cast<size_t>(y) * kW * 3,
                                   static_cast<tmsize_t>(rows) * kW * 3) >= 0;
    }
    TIFFClose(tif);
    return ok;
}

// libtiff writing the picture as our Write does: its bottom-up blue-first rows turned into the
// file's order strip by strip first.
bool WriteLibtiffPicture(const std::string& path, uint16_t compression, std::vector<uint8_t>& strip) {
    TIFF* tif = CreateLibtiff(path, compression);
    if (!tif) return false;
    bool ok = true;
    for (int y = 0; y < kH && ok; y += kRowsPerStrip) {
        int rows = std::min(kRowsPerStrip, kH - y);
        Rect rect{0, static_cast<int16_t>(y), kW, static_cast<int16_t>(y + rows)};
        ok = Picture().GetRect(strip.data(), kW * 3, rect, kFormatThree, 1) == 0 &&
             TIFFWriteEncodedStrip(tif, y / kRowsPerStrip, strip.data(), static_cast<tmsize_t>(rows) * kW * 3) >= 0;
    }
    TIFFClose(tif);
    return ok;
}

void OursWrite(benchmark::State& state) {
    std::string path = Folder() + "ours-write.tif";
    for (auto _ : state)
        if (WriteOurs(path, kKinds[state.range(0)].options)) state.SkipWithError("write failed");
}

void LibtiffWrite(benchmark::State& state) {
    std::string path = Folder() + "libtiff-write.tif";
    std::vector<uint8_t> rgb = PictureRows();
    for (auto _ : state)
        if (!WriteLibtiff(path, kKinds[state.range(0)].compression, rgb)) state.SkipWithError("write failed");
}

void LibtiffWritePicture(benchmark::State& state) {
    std::string path = Folder() + "libtiff-write-picture.tif";
    std::vector<uint8_t> strip(static_cast<size_t>(kRowsPerStrip) * kW * 3);
    for (auto _ : state)
        if (!WriteLibtiffPicture(path, kKinds[state.range(0)].compression, strip)) state.SkipWithError("write failed");
}

void OursRead(benchmark::State& state) {
    std::string path = Folder() + "ours-read.tif";
    if (WriteOurs(path, kKinds[state.range(0)].options)) state.SkipWithError("write failed");
    DibRaster sink;
    sink.Create(kKindRgb, kW, kH, nullptr);
    for (auto _ : state) {
        NPXTiffImageDocFile doc;
        NPXDiskFile file(path);
        doc.AttachFile(&file);
        if (doc.Read(&sink, nullptr)) state.SkipWithError("read failed");
    }
}

void LibtiffRead(benchmark::State& state) {
    std::string path = Folder() + "libtiff-read.tif";
    std::vector<uint8_t> rgb = PictureRows();
    if (!WriteLibtiff(path, kKinds[state.range(0)].compression, rgb)) state.SkipWithError("write failed");
    for (auto _ : state) {
        TIFF* tif = TIFFOpen(path.c_str(), "r");
        if (!tif) {
            state.SkipWithError("open failed");
            break;
        }
        for (uint32_t s = 0; s < TIFFNumberOfStrips(tif); ++s)
            TIFFReadEncodedStrip(tif, s, rgb.data() + static_cast<size_t>(s) * kRowsPerStrip * kW * 3, -1);
        TIFFClose(tif);
        benchmark::DoNotOptimize(rgb.data());
    }
}

// libtiff reading into a picture for display, as our Read does (its own top-down RGBA
// raster against our bottom-up BGR bitmap).
void LibtiffReadPicture(benchmark::State& state) {
    std::string path = Folder() + "libtiff-picture.tif";
    if (!WriteLibtiff(path, kKinds[state.range(0)].compression, PictureRows())) state.SkipWithError("write failed");
    std::vector<uint32_t> raster(static_cast<size_t>(kW) * kH);
    for (auto _ : state) {
        TIFF* tif = TIFFOpen(path.c_str(), "r");
        if (!tif || !TIFFReadRGBAImageOriented(tif, kW, kH, raster.data(), ORIENTATION_TOPLEFT, 0))
            state.SkipWithError("read failed");
        if (tif) TIFFClose(tif);
        benchmark::DoNotOptimize(raster.data());
    }
}

BENCHMARK(OursWrite)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(LibtiffWrite)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(LibtiffWritePicture)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(OursRead)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(LibtiffRead)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(LibtiffReadPicture)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    TIFFSetWarningHandler(nullptr);
    // Ours beside libtiff for each compression (0 none, 1 PackBits, 2 LZW): writing rows it is
    // handed, writing the picture, reading the strips, and reading the displayable picture.
    std::vector<std::pair<std::string, std::string>> pairs;
    const std::pair<const char*, const char*> kinds[] = {
        {"Write", "Write"}, {"Write", "WritePicture"}, {"Read", "Read"}, {"Read", "ReadPicture"}};
    for (const auto& [ours, peer] : kinds)
        for (int k = 0; k < 3; ++k)
            pairs.emplace_back(std::string("Ours") + ours + "/" + std::to_string(k),
                               std::string("Libtiff") + peer + "/" + std::to_string(k));
    return RunWithRatios(argc, argv, pairs);
}
