/*
 * Builds the fast table and the per-length code ranges from a canonical Huffman table, and keeps
 * one shared instance per camera table. The DC lookups use the camera's own DC tables and the AC
 * lookups use the standard ones.
 */
#include "codec/huffman_lookup.h"

HuffmanLookup::HuffmanLookup(const HuffmanTable& table) {
    int k = 0;
    unsigned code = 0;
    for (int length = 1; length <= 16; ++length) {
        int n = table.counts[length - 1];
        // Codes of one length are consecutive, so a symbol's index is firstIndex[length] + code.
        // For example, with 3 symbols before and a first code of 4, firstIndex is -1 and code 4
        // maps to index 3.
        firstIndex[length] = k - static_cast<int>(code);
        for (int i = 0; i < n; ++i, ++k, ++code) {
            const int symbol = table.symbols[k];
            symbols[k] = static_cast<uint8_t>(symbol);
            if (length > kFastBits) continue;
            const int size = symbol & 15;
            // A code of length bits fills every one of the 2^(kFastBits - length) entries that
            // begin with it; for example, the 3-bit code 101 fills 128 entries starting at 640.
            const unsigned first = code << (kFastBits - length);
            for (unsigned j = 0; j < 1u << (kFastBits - length); ++j) {
                int32_t entry = length | symbol << 8;
                if (size == 0) {
                    entry |= kWithValue;
                } else if (length + size <= kFastBits) {
                    int32_t bits =
                        static_cast<int32_t>(j >> (kFastBits - length - size)) & ((1 << size) - 1);
                    entry = (length + size) | kWithValue | symbol << 8 |
                            static_cast<int32_t>(static_cast<uint32_t>(ExtendMagnitude(bits, size))
                                                 << 16);
                }
                fast[first + j] = entry;
            }
        }
        lastCode[length] = n ? static_cast<int>(code) - 1 : -1;
        // The first code of the next length is one past this length's last code, shifted left one
        // place.
        code <<= 1;
    }
}

int HuffmanLookup::DecodeLong(int window, int* symbol) const {
    for (int length = kFastBits + 1; length <= 16; ++length) {
        const int code = window >> (16 - length);
        // Canonical codes of each length follow all shorter ones, so once shorter codes are ruled
        // out the prefix is at least this length's first code and only the upper bound needs a
        // test. Lengths with no codes hold -1 and never match.
        if (code <= lastCode[length]) {
            *symbol = symbols[firstIndex[length] + code];
            return length;
        }
    }
    return 0;
}

const HuffmanLookup& LuminanceDcLookup() {
    // Built once, on the first call.
    static const HuffmanLookup table(kCamLuminanceDcTable);
    return table;
}
const HuffmanLookup& LuminanceAcLookup() {
    static const HuffmanLookup table(kLuminanceAcTable);
    return table;
}
const HuffmanLookup& ChrominanceDcLookup() {
    static const HuffmanLookup table(kCamChrominanceDcTable);
    return table;
}
const HuffmanLookup& ChrominanceAcLookup() {
    static const HuffmanLookup table(kChrominanceAcTable);
    return table;
}
