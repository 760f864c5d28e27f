#pragma once
// The camera side of the CAM picture format: colour conversion into the camera's planes, the
// forward transform and quantisation, and the Huffman coding with byte stuffing behind the
// 136-byte header.
#include <array>
#include <cstdint>
#include <vector>

// One pixel in the camera's colour differences, unclamped: the inverse of the decoder's
// conversion (B = Y + Cb, R = Y + Cr, G = Y - Cr/2 - 3 Cb/16).
struct CamYcc {
    double y;
    double cb;
    double cr;
};
CamYcc CamYccFromRgb(int red, int green, int blue);

// The planes the camera's sensor delivers: Y 480 x 240, Cb and Cr 160 x 120.
struct CamSourcePlanes {
    std::vector<uint8_t> y;
    std::vector<int8_t> cb;
    std::vector<int8_t> cr;
};
// Planes for a 320 x 240 RGB picture (rows top first, red, green, blue): of each three luminance
// samples the decoder shows the first as one pixel and the average of the other two as the next.
CamSourcePlanes CamPlanesFromRgb(const uint8_t* rgb);

using CamBlock = std::array<int32_t, 64>;  // quantised coefficients, natural order

// Quantised coefficients of every block of the three planes, block rows top first.
struct CamCoefficients {
    std::vector<CamBlock> y;   // 30 x 60 blocks
    std::vector<CamBlock> cb;  // 15 x 20
    std::vector<CamBlock> cr;  // 15 x 20
};
// Forward transform and quantisation with tables in zigzag order, as the header stores them.
CamCoefficients TransformCamPlanes(const CamSourcePlanes& planes, const uint8_t lumaQuant[64],
                                   const uint8_t chromaQuant[64]);

struct CamEncodeOptions {
    uint16_t kindWord = 0x0003;  // 0x0003 or 0x0300, stored little-endian
    bool padWithOnes = true;     // fill of the last byte of each plane
    uint8_t filler = 0x00;       // byte stuffed after every 0xFF
};

struct CamPicture {
    std::vector<uint8_t> bytes;  // header and coded data
    uint32_t planeBits[3] = {};  // coded bits of each plane before padding
};
// DC differences are clamped to the 15 categories and AC values to the 10 sizes the tables
// code.
CamPicture EncodeCamCoefficients(const CamCoefficients& coefficients, const uint8_t lumaQuant[64],
                                 const uint8_t chromaQuant[64],
                                 const CamEncodeOptions& options = {});

// The standard JPEG quantisation tables scaled to a quality of 1..100 the way libjpeg scales
// them, in zigzag order.
std::array<uint8_t, 64> ScaledQuantTable(bool luminance, int quality);

// The whole way from a 320 x 240 RGB picture to CAM data.
CamPicture EncodeCamPicture(const uint8_t* rgb, int quality, const CamEncodeOptions& options = {});
