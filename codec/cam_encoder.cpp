/*
 * Simulates the camera's encoder: turns an RGB picture into the luma and chroma planes the decoder
 * reads, transforms and quantises 8 x 8 blocks with a floating-point DCT, and Huffman-codes the
 * three planes after a header holding the kind word, both quantiser tables and segment lengths.
 * EncodeCamPicture chains CamPlanesFromRgb, TransformCamPlanes and EncodeCamCoefficients; tests
 * can enter at a later stage with chosen coefficients. One BitWriter serves all planes.
 */
#include "codec/cam_encoder.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "codec/cam_decoder.h"
#include "codec/cam_tables.h"
#include "codec/picture_data.h"
#include "common/byte_order.h"

namespace {

// ITU-T T.81 Tables K.1 and K.2, natural order.
constexpr uint8_t kLumaBase[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99,
};
constexpr uint8_t kChromaBase[64] = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
};

template <typename T>
T ClampTo(double v, int low, int high) {
    // Rounds halves away from zero, then clamps to low..high before narrowing.
    return static_cast<T>(std::clamp(static_cast<int>(std::lround(v)), low, high));
}

// Transforms and quantises the 8 x 8 blocks of a plane whose samples, less `bias`, lie
// around zero.
template <typename Sample>
std::vector<CamBlock> TransformPlane(const std::vector<Sample>& plane, int width, int height,
                                     int bias, const uint8_t naturalQuant[64]) {
    // Built once; each basis row carries a factor of one half, so a product of two gives the 1/4
    // C(u) C(v) scale of the 2D DCT.
    static const auto basis = [] {
        std::array<std::array<double, 8>, 8> c{};  // c[k][n] = C(k) cos((2n + 1) k pi / 16) / 2
        for (int k = 0; k < 8; ++k)
            for (int n = 0; n < 8; ++n)
                c[k][n] = (k ? 1.0 : std::numbers::sqrt2 / 2) *
                          std::cos((2 * n + 1) * k * std::numbers::pi / 16) / 2;
        return c;
    }();
    std::vector<CamBlock> blocks;
    // Blocks go out across, then down, the order the decoder fills them; the 480 x 240 and 160 x
    // 120 planes hold whole blocks.
    for (int by = 0; by < height; by += 8) {
        for (int bx = 0; bx < width; bx += 8) {
            CamBlock block{};
            for (int v = 0; v < 8; ++v) {
                for (int u = 0; u < 8; ++u) {
                    double sum = 0;
                    for (int y = 0; y < 8; ++y)
                        for (int x = 0; x < 8; ++x)
                            sum += (plane[(by + y) * width + bx + x] - bias) * basis[v][y] *
                                   basis[u][x];
                    // Coefficients are stored in natural order (vertical v times 8 plus horizontal
                    // u), divided by the quantiser there and rounded; a flat block of 200 with
                    // bias 128 gives DC 64 x 72 / 8 = 576, which quantiser 16 turns into 36.
                    block[v * 8 + u] =
                        static_cast<int32_t>(std::lround(sum / naturalQuant[v * 8 + u]));
                }
            }
            blocks.push_back(block);
        }
    }
    return blocks;
}

class BitWriter {
public:
    BitWriter(std::vector<uint8_t>& out, const CamEncodeOptions& options)
        : out_(out), options_(options) {}

    void Put(uint32_t bits, int count) {
        for (int i = count - 1; i >= 0; --i) {
            current_ = static_cast<uint8_t>(current_ << 1 | (bits >> i & 1));
            ++written_;
            if (++filled_ == 8) Flush();
        }
    }
    void Put(const HuffmanCode& code) { Put(code.bits, code.length); }

    // Pads the last byte and returns the bits written since the last call.
    uint32_t EndPlane() {
        // The count is taken before padding, so it excludes fill bits; each plane's data then
        // starts on a byte boundary, as the decoder's alignment expects.
        uint32_t bits = written_;
        while (filled_ != 0) {
            current_ = static_cast<uint8_t>(current_ << 1 | (options_.padWithOnes ? 1 : 0));
            if (++filled_ == 8) Flush();
        }
        written_ = 0;
        return bits;
    }

private:
    void Flush() {
        out_.push_back(current_);
        // A 0xFF byte is followed by options_.filler, which UnstuffCodedData drops when decoding;
        // padding bytes pass through here too.
        if (current_ == 0xFF) out_.push_back(options_.filler);
        current_ = 0;
        filled_ = 0;
    }

    std::vector<uint8_t>& out_;
    // Held by reference, so the options must outlive the writer.
    const CamEncodeOptions& options_;
    uint8_t current_ = 0;
    int filled_ = 0;
    uint32_t written_ = 0;
};

int Category(int32_t v) {
    int n = 0;
    for (uint32_t m = static_cast<uint32_t>(std::abs(v)); m; m >>= 1) ++n;
    return n;
}

void PutValue(BitWriter& w, int32_t v, int size) {
    if (size) w.Put(static_cast<uint32_t>(v >= 0 ? v : v + (1 << size) - 1), size);
}

uint32_t EncodePlane(BitWriter& w, const std::vector<CamBlock>& blocks, const HuffmanTable& dc,
                     const HuffmanTable& ac) {
    const auto dcCodes = CanonicalCodes(dc);
    const auto acCodes = CanonicalCodes(ac);
    int32_t predictor = 0;
    for (const CamBlock& block : blocks) {
        // Differences are clamped to 15 bits and the predictor advances by the clamped amount, so
        // it stays equal to the one the decoder rebuilds.
        int32_t diff = std::clamp(block[0] - predictor, -32767, 32767);
        predictor += diff;
        int size = Category(diff);
        w.Put(dcCodes[size]);
        PutValue(w, diff, size);
        int run = 0;
        for (int k = 1; k < 64; ++k) {
            int32_t v = std::clamp(block[kZigzag[k]], -1023, 1023);
            if (v == 0) {
                ++run;
                continue;
            }
            // Runs of sixteen or more zeros before a value go out as 0xF0 symbols; a run of 20
            // becomes one 0xF0, then run 4 with the value's category.
            for (; run >= 16; run -= 16) w.Put(acCodes[0xF0]);
            size = Category(v);
            w.Put(acCodes[run << 4 | size]);
            PutValue(w, v, size);
            run = 0;
        }
        // Trailing zeros take one end-of-block symbol however many there are; when coefficient 63
        // is non-zero, run is 0 and the block ends with no symbol.
        if (run) w.Put(acCodes[0x00]);
    }
    return w.EndPlane();
}

std::array<uint8_t, 64> Natural(const uint8_t zigzag[64]) {
    std::array<uint8_t, 64> natural;
    QuantTableToNatural(zigzag, natural.data());
    return natural;
}

}  // namespace

CamYcc CamYccFromRgb(int red, int green, int blue) {
    // G = Y - (R - Y)/2 - 3 (B - Y)/16 solved for Y.
    double y = (16.0 * green + 8.0 * red + 3.0 * blue) / 27.0;
    return {y, blue - y, red - y};
}

CamSourcePlanes CamPlanesFromRgb(const uint8_t* rgb) {
    CamSourcePlanes planes;
    planes.y.resize(kCamLumaBytes);
    planes.cb.resize(kCamChromaBytes);
    planes.cr.resize(kCamChromaBytes);
    auto pixel = [&](int x, int y) {
        const uint8_t* p = rgb + (y * kCamPictureWidth + x) * 3;
        return CamYccFromRgb(p[0], p[1], p[2]);
    };
    for (int y = 0; y < kCamPictureHeight; ++y) {
        for (int i = 0; i < kCamPictureWidth / 2; ++i) {
            // Each pixel pair becomes three luma samples: the even pixel's Y, then the odd pixel's
            // Y twice, so the decoder's mean of the last two gives it back unchanged.
            uint8_t* luma = &planes.y[y * kCamLumaWidth + 3 * i];
            luma[0] = ClampTo<uint8_t>(pixel(2 * i, y).y, 0, 255);
            luma[1] = luma[2] = ClampTo<uint8_t>(pixel(2 * i + 1, y).y, 0, 255);
        }
    }
    for (int j = 0; j < kCamChromaHeight; ++j) {
        for (int i = 0; i < kCamChromaWidth; ++i) {
            // Chroma is the mean over the 2 x 2 pixels each sample covers, rounded and clamped to
            // -128..127.
            double cb = 0, cr = 0;
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) {
                    CamYcc c = pixel(2 * i + dx, 2 * j + dy);
                    cb += c.cb / 4;
                    cr += c.cr / 4;
                }
            }
            planes.cb[j * kCamChromaWidth + i] = ClampTo<int8_t>(cb, -128, 127);
            planes.cr[j * kCamChromaWidth + i] = ClampTo<int8_t>(cr, -128, 127);
        }
    }
    return planes;
}

CamCoefficients TransformCamPlanes(const CamSourcePlanes& planes, const uint8_t lumaQuant[64],
                                   const uint8_t chromaQuant[64]) {
    // Tables arrive in zigzag order, as the header stores them, and are reordered for the
    // transform.
    auto luma = Natural(lumaQuant);
    auto chroma = Natural(chromaQuant);
    return {TransformPlane(planes.y, kCamLumaWidth, kCamLumaHeight, 128, luma.data()),
            TransformPlane(planes.cb, kCamChromaWidth, kCamChromaHeight, 0, chroma.data()),
            TransformPlane(planes.cr, kCamChromaWidth, kCamChromaHeight, 0, chroma.data())};
}

CamPicture EncodeCamCoefficients(const CamCoefficients& coefficients, const uint8_t lumaQuant[64],
                                 const uint8_t chromaQuant[64], const CamEncodeOptions& options) {
    CamPicture picture;
    std::vector<uint8_t>& out = picture.bytes;
    out.resize(kPictureHeaderSize);
    WriteLe16(out.data(), options.kindWord);
    std::copy(lumaQuant, lumaQuant + 64, out.begin() + kLumaQuantOffset);
    std::copy(chromaQuant, chromaQuant + 64, out.begin() + kChromaQuantOffset);

    BitWriter w(out, options);
    size_t start = out.size();
    const std::vector<CamBlock>* planes[3] = {&coefficients.y, &coefficients.cb, &coefficients.cr};
    for (int i = 0; i < 3; ++i) {
        bool luma = i == 0;
        // planeBits gets the plane's coded bits, while the big-endian field at 2 + 2i gets its
        // byte count, filler bytes and padding included.
        picture.planeBits[i] =
            EncodePlane(w, *planes[i], luma ? kCamLuminanceDcTable : kCamChrominanceDcTable,
                        luma ? kLuminanceAcTable : kChrominanceAcTable);
        // Segment lengths are 16-bit fields; the decoder sums them modulo 65536 anyway.
        WriteBe16(out.data() + 2 + 2 * i, static_cast<uint16_t>(out.size() - start));
        start = out.size();
    }
    return picture;
}

std::array<uint8_t, 64> ScaledQuantTable(bool luminance, int quality) {
    quality = std::clamp(quality, 1, 100);
    // Quality 50 leaves the base table as it is; 90 gives scale 20, turning 16 into (320 + 50) /
    // 100 = 3; quality 1 gives 5000 and clamps to 255.
    int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
    const uint8_t* base = luminance ? kLumaBase : kChromaBase;
    std::array<uint8_t, 64> zigzag;
    for (int i = 0; i < 64; ++i)
        zigzag[i] = static_cast<uint8_t>(std::clamp((base[kZigzag[i]] * scale + 50) / 100, 1, 255));
    return zigzag;
}

CamPicture EncodeCamPicture(const uint8_t* rgb, int quality, const CamEncodeOptions& options) {
    auto luma = ScaledQuantTable(true, quality);
    auto chroma = ScaledQuantTable(false, quality);
    CamCoefficients c = TransformCamPlanes(CamPlanesFromRgb(rgb), luma.data(), chroma.data());
    return EncodeCamCoefficients(c, luma.data(), chroma.data(), options);
}
