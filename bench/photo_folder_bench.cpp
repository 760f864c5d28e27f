// The Folder page with large photographs and large folders, each beside a peer in the same run.
//
// ThumbnailOf/<format>: a 4000 x 3000 picture to its 56 x 56 grid thumbnail the way the photo
// item makes it (LoadPreview, then the copy into the thumbnail). PreviewOf/<format> is the
// preview alone, so the copy's share shows. The JPEG peer is `djpeg -scale 1/8` of the same file
// writing to /dev/null, timed as the processor time of that process.
// OpenFolder/<n>: Connect, GetPictureCount and one item per picture over n files of JPEG, BMP
// and .cam pictures; its peer StatAndHead/<n> lists the folder, stats every file and reads its
// first 64 bytes.
// Before the benchmarks the program tells how far the thumbnail made from the reduced JPEG
// preview lies from the one made from the whole picture.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "codec/all_formats.h"
#include "codec/cam_file_builder.h"
#include "codec/photo_image_doc_file.h"
#include "docfile/bmp_doc_file.h"
#include "docfile/disk_file.h"
#include "docfile/doc_file_types.h"
#include "docfile/tiff_doc_file.h"
#include "platform/scoped_temp_dir.h"
#include "raster/dib_raster.h"
#include "raster/image_copy.h"
#include "raster/scaled_view.h"
#include "ui/folder_photo_source.h"
#include "ui/photo_item.h"

// The process environment, handed to posix_spawnp so the child inherits this program's variables.
extern char** environ;

namespace {

// 4000 x 3000 is 12 million pixels, 36 MB of RGB before any file is written; kGrid is the side of
// the square thumbnail grid.
constexpr int kBigWidth = 4000, kBigHeight = 3000;
constexpr int kGrid = 56;

// A photograph-like picture: broad gradients with fine texture.
std::vector<uint8_t> Photograph(int width, int height) {
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    // One linear congruential step per pixel from a fixed seed, so the files are the same every
    // run; its top 4 bits (0..15) texture red and its top 3 bits (0..7) blue.
    uint32_t noise = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            noise = noise * 1664525 + 1013904223;
            uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
            p[0] = static_cast<uint8_t>(x * 200 / width + (noise >> 28));
            // Green adds 20 on alternate 40-pixel squares; at the far corner red reaches at most
            // 199 + 15, green 219 + 20 and blue 179 + 7, so no channel wraps.
            p[1] = static_cast<uint8_t>(y * 220 / height + ((x / 40 + y / 40) & 1) * 20);
            p[2] = static_cast<uint8_t>((x + y) * 180 / (width + height) + (noise >> 29));
        }
    return rgb;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    // A short write or a failed close gives false, and the file is closed either way.
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// Writes the picture through `document` (a BMP or TIFF document, as the window saves).
bool WritePicture(NPXImageDocFile&& document, const std::string& path,
                  const std::vector<uint8_t>& rgb, int width, int height) {
    DibRaster image;
    // Create returns nonzero on failure; the int16_t casts hold for 4000 x 3000 and 64 x 48 but
    // would not for sides above 32767.
    if (image.Create(kKindRgb, width, height, nullptr)) return false;
    image.PutRect(rgb.data(), width * 3, Rect{0, 0, int16_t(width), int16_t(height)}, 0, 1, 0);
    // The document writes through this disk file during Write, before the file goes out of scope.
    NPXDiskFile file(path);
    document.AttachFile(&file);
    document.SetInfoFromImage(&image);
    return document.Write(&image, nullptr) == 0;
}

bool WriteBmp(const std::string& path, const std::vector<uint8_t>& rgb, int width, int height) {
    return WritePicture(NPXBMPImageDocFile(), path, rgb, width, height);
}

bool WriteTiff(const std::string& path, const std::vector<uint8_t>& rgb, int width, int height) {
    return WritePicture(NPXTiffImageDocFile(), path, rgb, width, height);
}

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    // A file that cannot be opened gives an empty vector, the same as an empty file.
    if (!f) return bytes;
    uint8_t chunk[65536];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;)
        bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(f);
    return bytes;
}

FolderSettings SettingsFor(const std::string& folder) {
    FolderSettings settings;
    // The folder gets a trailing slash; a path longer than the settings buffer is cut short by
    // snprintf.
    std::snprintf(settings.folder, sizeof settings.folder, "%s/", folder.c_str());
    return settings;
}

// One folder per large picture, so each is picture 0 of its folder.
struct LargePictures {
    LargePictures() {
        // The document-format registry is cleared and filled again before any picture is written,
        // the same step OpenFolder takes before its reads.
        ClearDocFileTypes();
        RegisterAllDocumentFormats();
        std::vector<uint8_t> rgb = Photograph(kBigWidth, kBigHeight);
        mkdir(jpegFolder().c_str(), 0700);
        mkdir(bmpFolder().c_str(), 0700);
        mkdir(tiffFolder().c_str(), 0700);
        // The && chain stops at the first failed write, so ok is true only when all three files
        // were written; the JPEG is compressed directly at quality 90, BMP and TIFF go through
        // their documents.
        ok = WriteFile(JpegPath(), CompressBaselineJpeg(rgb.data(), kBigWidth, kBigHeight, 90)) &&
             WriteBmp(bmpFolder() + "/big.bmp", rgb, kBigWidth, kBigHeight) &&
             WriteTiff(tiffFolder() + "/big.tif", rgb, kBigWidth, kBigHeight);
    }
    std::string jpegFolder() const { return dir.Path("jpeg"); }
    std::string bmpFolder() const { return dir.Path("bmp"); }
    std::string tiffFolder() const { return dir.Path("tiff"); }
    // Any kind other than "jpeg" or "bmp" gives the TIFF folder, so the "tif" captures below read
    // big.tif.
    std::string Folder(const std::string& kind) const {
        return kind == "jpeg" ? jpegFolder() : kind == "bmp" ? bmpFolder() : tiffFolder();
    }
    std::string JpegPath() const { return jpegFolder() + "/big.jpg"; }

    // Members are initialised before the constructor body runs, so dir exists when the body asks
    // it for paths.
    ScopedTempDir dir{"dorvelt-bench"};
    bool ok = false;
};

LargePictures& Large() {
    // Built on first call; main calls ReportPreviewDifference first, which reaches Large(), so the
    // three files are made before any benchmark is timed.
    static LargePictures pictures;
    return pictures;
}

bool Open(FolderPhotoSource& source, const std::string& folder, uint16_t& count) {
    FolderSettings settings = SettingsFor(folder);
    // Each step runs only if the previous one returned kSourceOk; count is set only by the last.
    return source.SetConnection(&settings, sizeof settings) == kSourceOk &&
           source.Connect() == kSourceOk && source.GetPictureCount(count) == kSourceOk;
}

void ThumbnailOf(benchmark::State& state, const char* kind, bool withCopy) {
    if (!Large().ok) return state.SkipWithError("the pictures could not be made");
    FolderPhotoSource source;
    uint16_t count = 0;
    // Each folder must hold exactly one picture, the one item 0 refers to.
    if (!Open(source, Large().Folder(kind), count) || count != 1)
        return state.SkipWithError("the folder did not open");
    for (auto _ : state) {
        // A new item each iteration, so nothing an earlier iteration loaded is reused.
        PhotoItem item;
        item.SetThumbnailSize(kGrid, kGrid);
        if (item.Attach(source, 0)) return state.SkipWithError("no item");
        int rc;
        if (withCopy) {
            rc = item.LoadThumbnail();
        } else {
            // Without the copy only the preview is loaded, asked for at 2 * kGrid = 112 on each
            // side.
            item.Document()->SetPreviewSize(2 * kGrid, 2 * kGrid);
            rc = item.Document()->LoadPreview();
        }
        // SkipWithError returns void, so returning its result leaves the loop and the benchmark at
        // once.
        if (rc) return state.SkipWithError("no thumbnail");
    }
}
BENCHMARK_CAPTURE(ThumbnailOf, jpeg, "jpeg", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ThumbnailOf, PreviewOf_jpeg, "jpeg", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ThumbnailOf, bmp, "bmp", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ThumbnailOf, PreviewOf_bmp, "bmp", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ThumbnailOf, tif, "tif", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ThumbnailOf, PreviewOf_tif, "tif", false)->Unit(benchmark::kMillisecond);

// Processor time of one run of a program, in seconds; negative when it could not run.
double ChildSeconds(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    // arguments is taken by value so its strings can give the non-const char* that argv needs, and
    // they stay alive until the function returns.
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    rusage before{}, after{};
    // RUSAGE_CHILDREN counts only children that have been waited for, so the difference around
    // waitpid is this child's user plus system time.
    getrusage(RUSAGE_CHILDREN, &before);
    pid_t pid;
    // posix_spawnp searches PATH for the program name; a spawn failure, a nonzero exit or an
    // abnormal end gives -1.
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    getrusage(RUSAGE_CHILDREN, &after);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(after.ru_utime) - seconds(before.ru_utime) + seconds(after.ru_stime) -
           seconds(before.ru_stime);
}

void DjpegScaledPeer(benchmark::State& state) {
    if (!Large().ok) return state.SkipWithError("the pictures could not be made");
    for (auto _ : state) {
        double seconds =
            ChildSeconds({"djpeg", "-scale", "1/8", "-outfile", "/dev/null", Large().JpegPath()});
        if (seconds < 0) return state.SkipWithError("djpeg did not run");
        // At least a microsecond, so a child that registers no processor time still gives a
        // positive manual time.
        state.SetIterationTime(std::max(seconds, 1e-6));
    }
}
// A fixed 20 runs with manual time; the library appends /iterations:20/manual_time, the name main
// pairs with ThumbnailOf/jpeg.
BENCHMARK(DjpegScaledPeer)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// Thumbnails the way the photo item makes them, from a preview of at least `previewSize` on
// each side (0: the whole picture).
std::unique_ptr<DibRaster> ThumbnailThroughPreview(FolderPhotoSource& source, int previewSize) {
    NPXFolderPhotoImageDocFile document(&source, 0);
    document.SetPreviewSize(previewSize, previewSize);
    if (document.LoadPreview()) return nullptr;
    RasterImage& image = *document.GetImage();
    // Fits the picture inside the grid keeping its shape: 4000 x 3000 gives a scale of about 0.014
    // and a thumbnail of about 56 x 42 after int() truncates; max(1, ...) keeps a very thin
    // picture at least one pixel wide or high.
    double scale = std::min(double(kGrid) / image.width, double(kGrid) / image.height);
    int w = std::max(1, int(image.width * scale)), h = std::max(1, int(image.height * scale));
    auto thumbnail = std::make_unique<DibRaster>();
    ScaledView scaled;
    // Any nonzero result in this chain returns nullptr; the copy reads the preview through a
    // ScaledView at the thumbnail size.
    if (thumbnail->Create(kKindRgb, w, h, nullptr) || scaled.Init(image, w, h) ||
        CopyImage(*thumbnail, scaled, scaled.channels & 0x0F, 0, nullptr))
        return nullptr;
    return thumbnail;
}

void ReportPreviewDifference() {
    FolderPhotoSource source;
    uint16_t count = 0;
    // Prints nothing at all when the pictures or the JPEG folder are not available.
    if (!Large().ok || !Open(source, Large().jpegFolder(), count) || count != 1) return;
    // The same JPEG is thumbnailed twice, once from a preview of at least 112 on each side and
    // once from the whole picture.
    auto reduced = ThumbnailThroughPreview(source, 2 * kGrid);
    auto whole = ThumbnailThroughPreview(source, 0);
    if (!reduced || !whole || reduced->width != whole->width || reduced->height != whole->height)
        return (void)std::printf("The thumbnails of the two previews differ in size.\n");
    int w = whole->width, h = whole->height;
    std::vector<uint8_t> a(size_t(w) * h * 3), b(a.size());
    reduced->GetRect(a.data(), w * 3, Rect{0, 0, int16_t(w), int16_t(h)}, 0, 1);
    whole->GetRect(b.data(), w * 3, Rect{0, 0, int16_t(w), int16_t(h)}, 0, 1);
    std::printf("Thumbnail (%d x %d) of the 1/8 JPEG preview against that of the whole picture:\n",
                w, h);
    const char* names[] = {"red", "green", "blue"};
    for (int c = 0; c < 3; ++c) {
        long sum = 0;
        int largest = 0;
        // Starting at c and stepping by 3 visits one channel of every pixel; the mean divides by
        // the w * h pixels.
        for (size_t i = c; i < a.size(); i += 3) {
            int d = std::abs(int(a[i]) - int(b[i]));
            sum += d;
            largest = std::max(largest, d);
        }
        std::printf("  %-5s mean difference %.2f, largest %d\n", names[c],
                    double(sum) / (double(w) * h), largest);
    }
}

// Folders of n small pictures, JPEG, BMP, .cam and TIFF in turn.
const std::string& FolderOf(int n) {
    // Two cached folders, made[0] for n up to 1000 and made[1] above it, so a second n on the same
    // side gets the first one's folder.
    static ScopedTempDir dir{"dorvelt-bench"};
    static std::string made[2];
    std::string& folder = made[n > 1000];
    if (!folder.empty()) return folder;
    // BMP and TIFF are written once through their documents and read back, so every copy below is
    // a plain byte write.
    std::vector<uint8_t> rgb = Photograph(64, 48);
    WriteBmp(dir.Path("one.bmp"), rgb, 64, 48);
    WriteTiff(dir.Path("one.tif"), rgb, 64, 48);
    const std::vector<uint8_t> kinds[4] = {
        CompressBaselineJpeg(rgb.data(), 64, 48, 85), ReadWholeFile(dir.Path("one.bmp")),
        BuildCamFile({{2, ThumbnailEntry()}, {3, CamPictureEntry(true)}}, true),
        ReadWholeFile(dir.Path("one.tif"))};
    const char* extensions[4] = {"jpg", "bmp", "cam", "tif"};
    folder = dir.Path("n" + std::to_string(n));
    mkdir(folder.c_str(), 0700);
    for (int i = 0; i < n; ++i) {
        char name[32];
        // Names such as /P00000.jpg, /P00001.bmp, /P00002.cam and /P00003.tif repeat the four
        // kinds in turn; 1000 files give 250 of each.
        std::snprintf(name, sizeof name, "/P%05d.%s", i, extensions[i % 4]);
        WriteFile(folder + name, kinds[i % 4]);
    }
    return folder;
}

void OpenFolder(benchmark::State& state) {
    ClearDocFileTypes();
    RegisterAllDocumentFormats();
    const int n = static_cast<int>(state.range(0));
    const std::string& folder = FolderOf(n);
    for (auto _ : state) {
        FolderPhotoSource source;
        uint16_t count = 0;
        // Each iteration connects from scratch, and count must equal n, so every file has to be
        // recognised as a picture.
        if (!Open(source, folder, count) || count != n)
            return state.SkipWithError("not every picture was found");
        // Items are kept until the iteration ends, so all n exist at once and their destruction is
        // timed too.
        std::vector<std::unique_ptr<PhotoItem>> items;
        for (int i = 0; i < count; ++i) {
            auto item = std::make_unique<PhotoItem>();
            item->SetThumbnailSize(kGrid, kGrid);
            if (item->Attach(source, i)) return state.SkipWithError("no item");
            items.push_back(std::move(item));
        }
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(OpenFolder)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void StatAndHeadPeer(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::string& folder = FolderOf(n);
    for (auto _ : state) {
        DIR* d = opendir(folder.c_str());
        if (!d) return state.SkipWithError("no folder");
        int seen = 0;
        while (dirent* e = readdir(d)) {
            // Skips "." and "..", and any other name beginning with a dot.
            if (e->d_name[0] == '.') continue;
            std::string path = folder + "/" + e->d_name;
            struct stat info;
            uint8_t head[64];
            // Only files that stat succeeds on are opened; a file of zero bytes counts as unread,
            // since read then returns 0.
            int fd = stat(path.c_str(), &info) == 0 ? open(path.c_str(), O_RDONLY) : -1;
            if (fd < 0 || read(fd, head, sizeof head) <= 0) return state.SkipWithError("unread");
            close(fd);
            ++seen;
        }
        closedir(d);
        if (seen != n) return state.SkipWithError("files missing");
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(StatAndHeadPeer)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Printed before the benchmark output, and it builds the large pictures on the way.
    ReportPreviewDifference();
    return RunWithRatios(argc, argv,
                         {{"ThumbnailOf/jpeg", "DjpegScaledPeer/iterations:20/manual_time"},
                          {"OpenFolder/1000", "StatAndHeadPeer/1000"},
                          {"OpenFolder/10000", "StatAndHeadPeer/10000"}});
}
