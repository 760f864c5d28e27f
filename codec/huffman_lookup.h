#pragma once
// The camera's Huffman tables arranged for decoding. The next kFastBits bits index a table that
// gives a short code's symbol and length and, when the code and its value bits both fit, the
// value as well; longer codes are found by the canonical code ranges of each length.
#include <array>
#include <cstdint>

#include "codec/cam_tables.h"

struct HuffmanLookup {
    static constexpr int kFastBits = 10;
    // Fast entry: bits 0..4 the bits to consume, bit 5 set when bits 16..31 hold the value
    // (signed), bits 8..15 the symbol. 0: the code is longer than kFastBits bits or absent.
    static constexpr int32_t kWithValue = 1 << 5;

    explicit HuffmanLookup(const HuffmanTable& table);

    // Finds a code longer than kFastBits at the top of the next 16 bits; returns its length
    // and symbol, or 0 when no code matches.
    int DecodeLong(int window, int* symbol) const;

    std::array<int32_t, 1 << kFastBits> fast{};
    int lastCode[17] = {};    // highest code of each length, -1 for none
    int firstIndex[17] = {};  // symbol index of code 0 of each length
    uint8_t symbols[256] = {};
};

// The value that `size` magnitude bits `bits` stand for: bits with the top one set are the
// value itself, others count up from -(2^size - 1).
inline int32_t ExtendMagnitude(int32_t bits, int size) {
    return bits >> (size - 1) ? bits : bits - (1 << size) + 1;
}

const HuffmanLookup& LuminanceDcLookup();
const HuffmanLookup& LuminanceAcLookup();
const HuffmanLookup& ChrominanceDcLookup();
const HuffmanLookup& ChrominanceAcLookup();
