#pragma once
// The record through which the row-based formats are driven: the layout of the rows, the
// layouts stored in the file, and the current block of rows.
#include <cstdint>
#include <memory>

#include "raster/palette.h"

// Colour types of an ImageFormat.
constexpr int16_t kColorBilevel = 0;
constexpr int16_t kColorGray = 1;
constexpr int16_t kColorPalette = 2;
constexpr int16_t kColorRgb = 3;
constexpr int16_t kColorFourSamples = 4;
constexpr int16_t kColorFourBit = 8;  // grey or palette stored with 4 bits per pixel

struct ImageFormat {
    int16_t colorType = 0;
    int16_t bitsPerPixel = 0;
    int16_t width = 0;
    int16_t height = 0;
    int16_t xResolution = 0;
    int16_t yResolution = 0;
    int32_t bytesPerRow = 0;  // unpadded
};

// Bytes of an unpadded row of `width` pixels at `bits` bits.
inline int32_t RowBytes(int bits, int width) {
    return static_cast<int32_t>((static_cast<int64_t>(bits) * width + 7) / 8);
}

constexpr int kPaletteDescriptionEntries = 256;

struct PaletteDescription {
    int16_t type = 0;      // the colour type it belongs to
    int16_t identity = 0;  // kCubePaletteIdentity for the standard colour cube, else unique
    int16_t count = 0;
    RgbTriple entries[kPaletteDescriptionEntries] = {};
};

constexpr int16_t kCubePaletteIdentity = 1;

// A palette of the description's entries; nullptr when memory is short.
std::unique_ptr<Palette> MakePalette(const PaletteDescription& description);

// A fresh identity number for a palette read from a file; process-wide, never the cube's.
int16_t NextPaletteIdentity();
// Whether the first 216 entries are the 6 x 6 x 6 colour cube, entry 36 r + 6 g + b holding
// (51 r, 51 g, 51 b).
bool IsStandardCube(const PaletteDescription& palette);

constexpr int kMaxDestinations = 6;
// Row codes that name extra planes (16, 32, 64) rather than the picture's channels.
constexpr int16_t kPlaneRowCodes = 0x70;

struct TransferRequest {
    int fileHandle = -1;  // the open file's platform descriptor
    ImageFormat source;   // rows as given to (writing) or taken from (reading) the image
    uint32_t options = 0;
    int16_t destinationCount = 0;
    ImageFormat destinations[kMaxDestinations];  // main image first
    // Channel set in which each destination's rows move to or from the image (1, 7, 15; 16,
    // 32 and 64 name extra planes).
    int16_t rowCodes[kMaxDestinations] = {};
    // Colour reduction for an 8-bit destination made from 24-bit rows; 0 none.
    int32_t reductionModes[kMaxDestinations] = {};
    int16_t current = 0;
    uint8_t* rows = nullptr;  // the current block, tightly packed at the destination's row bytes
    int16_t firstRow = 0;     // 0 is the top row
    int16_t rowCount = 0;
    PaletteDescription* palette = nullptr;
};

// Save options of the row-based formats.
constexpr uint32_t kSaveExtraPlanes = 0x01;
constexpr uint32_t kSaveThumbnail = 0x02;
constexpr uint32_t kSaveUncompressed = 0x04;
constexpr uint32_t kSaveCcitt = 0x08;
constexpr uint32_t kSavePackBits = 0x20;
constexpr uint32_t kSaveLzw = 0x40;
constexpr uint32_t kSaveJpeg = 0x80;
constexpr uint32_t kSaveLzwPlain = 0x100;
constexpr uint32_t kSaveLzwPredictor = 0x200;
constexpr uint32_t kSaveDeviceHeader = 0x40000000;  // BMP: device-dependent header
constexpr uint32_t kSaveNoFileHeader = 0x80000000;  // BMP: no file header (a packed bitmap)
constexpr uint32_t kSaveReductionMask = 0xFFFF;  // colour-reduction mode for 8-bit BMPs
