#pragma once
// PackBits run-length coding as TIFF stores it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "docfile/strip_input.h"

// Appends the coded form of one row: runs of 3 to 127 equal bytes (and pairs that start no
// literal) as (1 - n, byte), everything else as literals of up to 128 bytes (n - 1, bytes).
void PackBitsEncode(const uint8_t* row, size_t size, std::vector<uint8_t>& out);

// Decodes a strip as one stream, so a run that crosses a row's end still decodes.
class PackBitsDecoder {
public:
    void Reset() { literal = run = 0; }
    // Produces exactly `n` bytes; false when the data ends first.
    bool Decode(StripInput& in, uint8_t* out, size_t n);

private:
    int literal = 0;  // literal bytes still to copy
    int run = 0;      // repetitions of runByte still to give
    uint8_t runByte = 0;
};
