#pragma once
// Test aids: temporary folders, pictures to write, and the independent readers and writers
// (Pillow through Debian's Python, libjpeg's djpeg and cjpeg) that files are checked against.
#include <cstdint>
#include <string>
#include <vector>

#include "raster/dib_raster.h"

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string Path(const std::string& name) const { return dir + name; }

private:
    std::string dir;  // ends with a separator
};

std::vector<uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// Runs a shell command line; true when it exits 0.
bool RunCommand(const std::string& command);
// Runs a Python program with Debian's interpreter (the one that sees python3-pil).
bool RunPython(const std::string& program, const std::string& arguments);

// Pixels as red, green, blue bytes, top row first.
struct RgbPicture {
    std::string mode;  // Pillow's mode of the file, for pictures Pillow read
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

// Decodes a file with Pillow.
bool PillowRead(const std::string& path, RgbPicture* picture);
// Reads a binary PPM or PGM (what djpeg writes) as RGB.
bool ReadPnm(const std::string& path, RgbPicture* picture);
// Writes a binary PPM, or with `grey` a PGM of the red samples.
void WritePnm(const std::string& path, const RgbPicture& picture, bool grey = false);
// Any image as RGB, through its palette or grey levels.
RgbPicture ToRgb(RasterImage& image);
class NPXImageDocFile;
// A document's whole picture as RGB, read into a new image of its own description; empty
// pixels when the read fails, with the document's result in `result`.
RgbPicture ReadDocument(NPXImageDocFile& document, int* result = nullptr);

// A smooth, textured test picture of the given kind (palette kinds get `colors` entries).
std::unique_ptr<DibRaster> MakePicture(PixelKind kind, int width, int height, int colors = 0);

// Peak signal-to-noise ratio in dB of two pictures of the same size.
double Psnr(const RgbPicture& a, const RgbPicture& b);
