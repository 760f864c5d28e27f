#include "codec/cam_decoder.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "codec/cam_tables.h"
#include "codec/cam_transform.h"
#include "common/prompt_service.h"

size_t UnstuffCodedData(uint8_t* data, size_t count) {
    size_t in = 0, out = 0;
    while (in < count) {
        // Copies up to and including the next 0xFF, then skips the byte after it.
        const auto* ff = static_cast<const uint8_t*>(std::memchr(data + in, 0xFF, count - in));
        size_t run = ff ? static_cast<size_t>(ff - data) - in + 1 : count - in;
        std::memmove(data + out, data + in, run);
        out += run;
        in += run + (ff ? 1 : 0);
    }
    return out;
}

void QuantTableToNatural(const uint8_t zigzag[64], uint8_t natural[64]) {
    uint8_t copy[64];
    std::copy(zigzag, zigzag + 64, copy);  // the two may be the same table
    for (int i = 0; i < 64; ++i) natural[kZigzag[i]] = copy[i];
}

void CamPlaneDecoder::ReportAcFailure() {
    if (acFailed_) return;
    acFailed_ = true;
    GetPromptService().ShowNotice("debug", "\n*** Decode ERROR in AC ***");
}

void CamPlaneDecoder::DecodeBlock(const HuffmanLookup& dc, const HuffmanLookup& ac,
                                  const uint8_t quant[64], int32_t* predictor, uint8_t* out,
                                  ptrdiff_t stride, uint8_t flip) {
    CamBitReader reader = reader_;  // a local copy stays in registers
    int symbol;
    int32_t value;
    if (reader.Decode(dc, &symbol, &value)) *predictor += value;  // a failed lookup adds 0
    const int64_t dcF = static_cast<int64_t>(*predictor) * quant[0];
    narrow_[0] = static_cast<int16_t>(dcF);
    // Whether any coefficient is too large for the narrow transform.
    bool wide = static_cast<uint64_t>(dcF + kNarrowCoefficientLimit) > 2 * kNarrowCoefficientLimit;
    uint64_t placed = 1;  // bit i set: natural position i may hold a non-zero coefficient

    for (int k = 1; k < 64;) {
        if (!reader.Decode(ac, &symbol, &value)) {
            ReportAcFailure();
            break;
        }
        const int run = symbol >> 4;
        if (run == 0 && value == 0) break;  // end of block
        k += run;
        if (k > 63) break;  // a run past the last coefficient leaves the value no place
        const int pos = kZigzag[k++];
        const int32_t f = value * quant[pos];  // 15 value bits times an 8-bit quantiser
        narrow_[pos] = static_cast<int16_t>(f);
        full_[pos] = f;
        placed |= uint64_t{1} << pos;
        wide |= static_cast<uint32_t>(f + kNarrowCoefficientLimit) > 2 * kNarrowCoefficientLimit;
    }
    reader_ = reader;

    const int maxRow = (63 - std::countl_zero(placed)) >> 3;
    if (!wide) {
        uint64_t columns = placed | placed >> 32;
        columns |= columns >> 16;
        columns |= columns >> 8;
        narrowTransform_(narrow_, maxRow, std::bit_width(columns & 0xFF) - 1, out, stride, flip);
    } else {
        int64_t f[64] = {dcF};
        for (uint64_t rest = placed & ~uint64_t{1}; rest; rest &= rest - 1) {
            const int pos = std::countr_zero(rest);
            f[pos] = full_[pos];
        }
        InverseTransformWide(f, out, stride, flip);
    }
    for (int row = 0; row <= maxRow; ++row) std::memset(narrow_ + 8 * row, 0, 16);
}

void CamPlaneDecoder::DecodePlane(const HuffmanLookup& dc, const HuffmanLookup& ac,
                                  const uint8_t quant[64], uint8_t* plane, int blockRows,
                                  int blockColumns, uint8_t flip) {
    reader_.AlignToByte();
    const ptrdiff_t width = blockColumns * 8;
    int32_t predictor = 0;
    for (int row = 0; row < blockRows; ++row)
        for (int column = 0; column < blockColumns; ++column)
            DecodeBlock(dc, ac, quant, &predictor, plane + row * 8 * width + column * 8, width,
                        flip);
}

void CamPlaneDecoder::DecodeLuminance(const uint8_t naturalQuant[64], uint8_t* plane) {
    // Unsigned samples are s + 128: the sign bit flipped.
    DecodePlane(LuminanceDcLookup(), LuminanceAcLookup(), naturalQuant, plane, kCamLumaHeight / 8,
                kCamLumaWidth / 8, 0x80);
}

void CamPlaneDecoder::DecodeChrominance(const uint8_t naturalQuant[64], int8_t* plane) {
    DecodePlane(ChrominanceDcLookup(), ChrominanceAcLookup(), naturalQuant,
                reinterpret_cast<uint8_t*>(plane), kCamChromaHeight / 8, kCamChromaWidth / 8, 0);
}
