#pragma once
// The fixed tables of the camera's picture code. Its Huffman tables are the standard JPEG ones
// (ITU-T T.81 Annex K), with the DC tables extended by categories 12 to 15.
#include <array>
#include <cstdint>

// Coefficient i in coded order goes to natural (row-major) position kZigzag[i].
extern const uint8_t kZigzag[64];

// A Huffman table as a JPEG file carries it: how many codes of each length 1..16, then the
// symbols in code order.
struct HuffmanTable {
    uint8_t counts[16];
    uint8_t symbols[162];
};
extern const HuffmanTable kLuminanceDcTable;    // T.81 Table K.3
extern const HuffmanTable kChrominanceDcTable;  // T.81 Table K.4
extern const HuffmanTable kLuminanceAcTable;    // T.81 Table K.5
extern const HuffmanTable kChrominanceAcTable;  // T.81 Table K.6
// The camera's DC tables: K.3 and K.4 plus categories 12..15, coded as ones followed by a zero.
extern const HuffmanTable kCamLuminanceDcTable;
extern const HuffmanTable kCamChrominanceDcTable;

int SymbolCount(const HuffmanTable& table);

struct HuffmanCode {
    uint16_t bits = 0;   // the code, right-aligned
    uint8_t length = 0;  // 0 when the symbol has no code
};
// The canonical codes of a table, indexed by symbol.
std::array<HuffmanCode, 256> CanonicalCodes(const HuffmanTable& table);

// kInverseTransform[k][n] = round(4096 * sqrt(2) * C(k) * cos((2n + 1) k pi / 16)), with
// C(0) = 1 / sqrt(2) and C(k) = 1 otherwise: row k is a frequency, column n a sample position.
extern const int32_t kInverseTransform[8][8];
