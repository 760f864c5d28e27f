#pragma once
// Decoding of CAM-format picture data: the coded planes after the 136-byte header, and the
// conversion of the decoded planes to 320 x 240 pixels.
#include <cstddef>
#include <cstdint>

#include "codec/cam_bit_reader.h"
#include "codec/cam_transform.h"
#include "codec/simd_path.h"

constexpr int kCamLumaWidth = 480;
constexpr int kCamLumaHeight = 240;
constexpr int kCamChromaWidth = 160;
constexpr int kCamChromaHeight = 120;
constexpr size_t kCamLumaBytes = kCamLumaWidth * kCamLumaHeight;
constexpr size_t kCamChromaBytes = kCamChromaWidth * kCamChromaHeight;
constexpr size_t kCamPlaneBytes = kCamLumaBytes + 2 * kCamChromaBytes;
constexpr int kCamPictureWidth = 320;
constexpr int kCamPictureHeight = 240;

// Drops the filler byte after every 0xFF of `count` coded bytes, in place; returns the count
// kept. A 0xFF in the last position simply ends the data.
size_t UnstuffCodedData(uint8_t* data, size_t count);

// Reorders a quantisation table from zigzag to natural order.
void QuantTableToNatural(const uint8_t zigzag[64], uint8_t natural[64]);

// Decodes the three planes of unstuffed coded data in turn; each plane starts on a byte
// boundary. Bits past the end of the data read as zeros. A failed AC lookup ends its block
// and is reported once per decoder through the prompt service; a failed DC lookup counts as
// a zero difference.
class CamPlaneDecoder {
public:
    CamPlaneDecoder(const uint8_t* data, size_t size, SimdPath path = FastestSimdPath())
        : reader_(data, size), narrowTransform_(NarrowTransformFor(path)) {}

    // 480 x 240 unsigned samples.
    void DecodeLuminance(const uint8_t naturalQuant[64], uint8_t* plane);
    // 160 x 120 signed samples.
    void DecodeChrominance(const uint8_t naturalQuant[64], int8_t* plane);

private:
    void DecodePlane(const HuffmanLookup& dc, const HuffmanLookup& ac, const uint8_t quant[64],
                     uint8_t* plane, int blockRows, int blockColumns, uint8_t flip);
    void DecodeBlock(const HuffmanLookup& dc, const HuffmanLookup& ac, const uint8_t quant[64],
                     int32_t* predictor, uint8_t* out, ptrdiff_t stride, uint8_t flip);
    void ReportAcFailure();

    CamBitReader reader_;
    NarrowTransform narrowTransform_;
    bool acFailed_ = false;
    alignas(16) int16_t narrow_[64] = {};  // all zero between blocks
    int32_t full_[64] = {};                // the same in full; read only where placed
};

// Pointers into one plane block of kCamPlaneBytes: Y, then Cb, then Cr.
struct CamPlanes {
    explicit CamPlanes(const uint8_t* block)
        : y(block),
          cb(reinterpret_cast<const int8_t*>(block + kCamLumaBytes)),
          cr(reinterpret_cast<const int8_t*>(block + kCamLumaBytes + kCamChromaBytes)) {}
    const uint8_t* y;
    const int8_t* cb;
    const int8_t* cr;
};

enum class ChannelOrder { kBgr, kRgb };

// Converts the planes to 320 x 240 pixels of three bytes, each channel clamped to 0..255 and
// mapped through PictureToneTable; picture row y is written at out + y * rowStep.
void ConvertCamPlanes(const CamPlanes& planes, uint8_t* out, ptrdiff_t rowStep, ChannelOrder order,
                      SimdPath path = FastestSimdPath());
