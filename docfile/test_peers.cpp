/*
 * Test helpers that move pictures between the document classes, files on disk and Python's Pillow.
 * ToRgb flattens every raster kind into 8-bit RGB, so that ReadDocumentRgb, PillowRead and ReadPnm
 * all yield RgbPicture values that Psnr can compare. MakePicture builds synthetic rasters of each
 * kind; WriteFlatBmp and WritePackedDibAsBmp produce BMP files. TempDir gives a test its own
 * directory, which is removed with its contents on destruction.
 */
#include "docfile/test_peers.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "docfile/bmp_doc_file.h"
#include "docfile/disk_file.h"
#include "docfile/image_doc_file.h"

TempDir::TempDir() {
    char tmpl[] = "/tmp/dorvelt-doc-XXXXXX";
    // Without a temporary directory no test can run, so the process aborts.
    if (!mkdtemp(tmpl)) std::abort();
    // The trailing slash lets callers build paths by plain concatenation.
    dir = std::string(tmpl) + "/";
}

TempDir::~TempDir() { std::filesystem::remove_all(dir); }

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file; a missing file yields an empty vector.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool WritePackedDibAsBmp(const std::string& path, const std::vector<uint8_t>& dib) {
    std::vector<uint8_t> file = BmpFileOfPackedDib(dib);
    // An empty result means the DIB could not be wrapped, and no file is written.
    if (file.empty()) return false;
    WriteBytes(path, file);
    return true;
}

NPXMemoryFile MemoryFileOf(const std::vector<uint8_t>& bytes) {
    // One spare byte, so that no bytes still make a block.
    UniqueBlock block(AllocateBlock(bytes.size() + 1));
    if (!bytes.empty()) std::copy(bytes.begin(), bytes.end(), BlockLock(block).Bytes());
    // The recorded size is the byte count, not the block's size with its spare byte.
    return NPXMemoryFile(std::move(block), static_cast<uint32_t>(bytes.size()));
}

bool RunCommand(const std::string& command) { return std::system(command.c_str()) == 0; }

bool RunPython(const std::string& program, const std::string& arguments) {
    char tmpl[] = "/tmp/dorvelt-py-XXXXXX";
    // mkstemp only reserves a unique name; the descriptor is closed and the ofstream reopens the
    // file to write the program.
    int fd = mkstemp(tmpl);
    if (fd < 0) return false;
    close(fd);
    std::ofstream(tmpl) << program;
    // Succeeds only when the interpreter exits with status 0.
    bool ok = RunCommand("/usr/bin/python3 " + std::string(tmpl) + " " + arguments);
    std::remove(tmpl);
    return ok;
}

bool PillowRead(const std::string& path, RgbPicture* picture) {
    static const char* kProgram = R"(
import sys
from PIL import Image
im = Image.open(sys.argv[1])
im.load()
with open(sys.argv[2], 'wb') as out:
    out.write(f'{im.mode} {im.size[0]} {im.size[1]}\n'.encode())
    out.write(im.convert('RGB').tobytes())
)";
    // The Python side writes a text header "mode width height" and then RGB bytes to this side
    // file, which is removed once it has been read.
    std::string dump = path + ".pillow";
    if (!RunPython(kProgram, "'" + path + "' '" + dump + "'")) return false;
    std::vector<uint8_t> bytes = ReadBytes(dump);
    std::remove(dump.c_str());
    auto newline = std::find(bytes.begin(), bytes.end(), '\n');
    if (newline == bytes.end()) return false;
    std::istringstream header(std::string(bytes.begin(), newline));
    header >> picture->mode >> picture->width >> picture->height;
    picture->rgb.assign(newline + 1, bytes.end());
    // Success needs exactly three bytes per pixel after the header; e.g. a 4x2 picture needs 24.
    return picture->rgb.size() == static_cast<size_t>(picture->width) * picture->height * 3;
}

bool ReadPnm(const std::string& path, RgbPicture* picture) {
    std::vector<uint8_t> bytes = ReadBytes(path);
    std::string text(bytes.begin(), bytes.end());
    std::istringstream in(text);
    std::string magic;
    int maxval = 0;
    in >> magic >> picture->width >> picture->height >> maxval;
    // Only binary 8-bit greymap (P5) and pixmap (P6) files are accepted.
    if ((magic != "P5" && magic != "P6") || maxval != 255) return false;
    // tellg stops at the single whitespace byte after maxval; adding 1 skips it to reach the pixel
    // data.
    size_t start = static_cast<size_t>(in.tellg()) + 1;
    size_t pixels = static_cast<size_t>(picture->width) * picture->height;
    size_t channels = magic == "P6" ? 3 : 1;
    if (bytes.size() < start + pixels * channels) return false;
    picture->rgb.resize(pixels * 3);
    for (size_t i = 0; i < pixels; ++i)
        for (size_t c = 0; c < 3; ++c)
            picture->rgb[3 * i + c] = bytes[start + i * channels + (channels == 3 ? c : 0)];
    picture->mode = channels == 3 ? "RGB" : "L";
    return true;
}

void WritePnm(const std::string& path, const RgbPicture& picture, bool grey) {
    std::string header = (grey ? "P5\n" : "P6\n") + std::to_string(picture.width) + " " +
                         std::to_string(picture.height) + "\n255\n";
    std::vector<uint8_t> bytes(header.begin(), header.end());
    // For grey, every third byte (the red channel) is written, so it expects a picture whose three
    // channels are equal.
    for (size_t i = 0; i < picture.rgb.size(); i += grey ? 3 : 1) bytes.push_back(picture.rgb[i]);
    WriteBytes(path, bytes);
}

RgbPicture ToRgb(RasterImage& image) {
    RgbPicture p;
    p.width = image.width;
    p.height = image.height;
    p.rgb.resize(static_cast<size_t>(p.width) * p.height * 3);
    int bpp = image.kind == kKindRgb ? 3 : 1;
    // Bilevel rows pack eight pixels per byte, most significant bit first; e.g. width 10 needs 2
    // bytes per row.
    int stride = image.kind == kKindBilevel ? (p.width + 7) / 8 : p.width * bpp;
    std::vector<uint8_t> rows(static_cast<size_t>(stride) * p.height);
    image.GetRect(rows.data(), stride, Rect{0, 0, image.width, image.height}, 0, 1);
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* in = rows.data() + static_cast<size_t>(y) * stride;
            uint8_t* out = p.rgb.data() + (static_cast<size_t>(y) * p.width + x) * 3;
            switch (image.kind) {
                case kKindRgb:
                    std::copy_n(in + 3 * x, 3, out);
                    break;
                case kKindPalette: {
                    const RgbTriple& c = image.palette->entries[in[x]];
                    out[0] = c.red;
                    out[1] = c.green;
                    out[2] = c.blue;
                    break;
                }
                case kKindBilevel:
                    // A set bit becomes white and a clear bit black.
                    out[0] = out[1] = out[2] = (in[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0;
                    break;
                default:
                    // Any other kind is read as one 8-bit grey sample per pixel.
                    out[0] = out[1] = out[2] = in[x];
            }
        }
    }
    return p;
}

std::unique_ptr<DibRaster> ReadDocument(NPXImageDocFile& doc, int* state) {
    auto image = std::make_unique<DibRaster>();
    int result = doc.EnsureInfo(0);
    if (result == 0) {
        // Any nonzero result from Create is reported as ImageNoMemory, and Read runs only after a
        // successful Create.
        result = image->Create(doc.GetColorModel(), doc.GetWidth(), doc.GetHeight(), doc.GetPalette())
                     ? ImageNoMemory
                     : doc.Read(image.get(), nullptr);
    }
    // The state is passed back on failure as well, for tests that check error states.
    if (state) *state = doc.GetState();
    return result == 0 ? std::move(image) : nullptr;
}

RgbPicture ReadDocumentRgb(NPXImageDocFile& document) {
    std::unique_ptr<DibRaster> image = ReadDocument(document);
    // Failure gives an empty picture, for which Psnr returns 0.
    return image ? ToRgb(*image) : RgbPicture{};
}

std::unique_ptr<DibRaster> MakePicture(PixelKind kind, int width, int height, int colors) {
    auto image = std::make_unique<DibRaster>();
    Palette palette(colors);
    // Distinct, easily checked entries; e.g. entry 2 is (74, 233, 4), and i*i wraps modulo 256 for
    // larger i.
    for (int i = 0; i < colors; ++i)
        palette.entries[i] = {static_cast<uint8_t>(i * 37), static_cast<uint8_t>(255 - i * 11),
                              static_cast<uint8_t>(i * i)};
    if (image->Create(kind, width, height, &palette)) return nullptr;
    int bpp = kind == kKindRgb ? 3 : 1;
    int stride = kind == kKindBilevel ? (width + 7) / 8 : width * bpp;
    std::vector<uint8_t> rows(static_cast<size_t>(stride) * height);
    // Smooth shading with a gentle ripple, as a photograph has.
    auto shade = [&](int x, int y, int channel) {
        // max(1, ...) keeps a width or height of 1 from dividing by zero.
        double fx = double(x) / std::max(1, width - 1), fy = double(y) / std::max(1, height - 1);
        double ripple = 40 * std::sin((x + 2 * y + 30 * channel) / 9.0);
        // Red ramps with x, green with y, and blue with their difference around 100.
        double base = channel == 0 ? 200 * fx : channel == 1 ? 200 * fy : 100 + 80 * (fx - fy);
        return static_cast<uint8_t>(std::clamp(base + ripple + 20, 0.0, 255.0));
    };
    for (int y = 0; y < height; ++y) {
        uint8_t* row = rows.data() + static_cast<size_t>(y) * stride;
        for (int x = 0; x < stride; ++x) {
            switch (kind) {
                case kKindPalette:
                    // Palette indices cycle along diagonals through every color.
                    row[x] = static_cast<uint8_t>((x + y) % colors);
                    break;
                case kKindBilevel:
                    // Bilevel rows get bytes that vary with position, so bit errors show up.
                    row[x] = static_cast<uint8_t>(x * 29 + y * 71);
                    break;
                case kKindRgb:
                    // Here `x` counts bytes: x/3 is the pixel and x%3 the channel.
                    row[x] = shade(x / 3, y, x % 3);
                    break;
                default:
                    row[x] = shade(x, y, 0);
            }
        }
    }
    image->PutRect(rows.data(), stride, Rect{0, 0, static_cast<int16_t>(width),
                                             static_cast<int16_t>(height)}, 0, 1, 0);
    return image;
}

double Psnr(const RgbPicture& a, const RgbPicture& b) {
    if (a.rgb.size() != b.rgb.size() || a.rgb.empty()) return 0;
    double sum = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i) {
        double d = double(a.rgb[i]) - double(b.rgb[i]);
        sum += d * d;
    }
    // Identical pictures would give infinite PSNR, so 99 stands in as the top value.
    if (sum == 0) return 99;
    // e.g. a mean squared error of 65.025 gives 10*log10(65025/65.025) = 30 dB.
    return 10 * std::log10(255.0 * 255.0 / (sum / a.rgb.size()));
}

bool WriteFlatBmp(const std::string& path, int width, int height, uint8_t red, uint8_t green,
                  uint8_t blue) {
    DibRaster image;
    if (image.Create(kKindRgb, width, height, nullptr) != 0) return false;
    std::vector<uint8_t> row;
    for (int x = 0; x < width; ++x) row.insert(row.end(), {red, green, blue});
    for (int y = 0; y < height; ++y) {
        // The rows are filled one at a time from the same flat-colored row.
        Rect line{0, int16_t(y), int16_t(width), int16_t(y + 1)};
        if (image.PutRect(row.data(), width * 3, line, 0, 1, 0) != 0) return false;
    }
    NPXBMPImageDocFile document;
    NPXDiskFile disk(path);
    // The document writes through `disk`, a local that lives until Write has returned.
    document.AttachFile(&disk);
    // The document takes its size and color model from the raster before writing it.
    document.SetInfoFromImage(&image);
    return document.Write(&image, nullptr) == 0;
}
