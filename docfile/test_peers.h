#pragma once
// Test aids: temporary folders, pictures to write, and the independent readers and writers
// (Pillow through Debian's Python, libjpeg's djpeg and cjpeg) that files are checked against.
#include <cstdint>
#include <string>
#include <vector>

#include "docfile/image_doc_file.h"
#include "docfile/memory_file.h"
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
// Saves a packed bitmap as a BMP file, so that Pillow reads what a caller was handed; false
// (and no file) when the bitmap's header refuses it.
bool WritePackedDibAsBmp(const std::string& path, const std::vector<uint8_t>& dib);

// A memory file holding a copy of the bytes, as the camera's picture data comes.
NPXMemoryFile MemoryFileOf(const std::vector<uint8_t>& bytes);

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
// A document's whole picture as RGB (through ReadDocument below); empty pixels when the read
// fails.
RgbPicture ReadDocumentRgb(NPXImageDocFile& document);

// Writes a BMP file of one flat colour through the BMP document.
bool WriteFlatBmp(const std::string& path, int width, int height, uint8_t red, uint8_t green,
                  uint8_t blue);

// Reads a document's picture the way the window does: describe, make an image like it, read
// into it. nullptr when either fails; `state` receives the document's state.
std::unique_ptr<DibRaster> ReadDocument(NPXImageDocFile& doc, int* state = nullptr);

// A smooth, textured test picture of the given kind (palette kinds get `colors` entries).
std::unique_ptr<DibRaster> MakePicture(PixelKind kind, int width, int height, int colors = 0);

// Peak signal-to-noise ratio in dB of two pictures of the same size.
double Psnr(const RgbPicture& a, const RgbPicture& b);
