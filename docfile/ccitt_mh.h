#pragma once
// CCITT modified Huffman coding of bilevel rows (TIFF compression 2, and 3 in its
// one-dimensional form). Bit value 0 is coded as a white run and 1 as a black run, whatever
// the file's photometric interpretation says, as every TIFF reader does.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "docfile/strip_input.h"

class CcittEncoder {
public:
    // `endOfLine`: each row starts with an end-of-line code and rows are not byte-aligned
    // (compression 3); otherwise each row starts on a byte boundary (compression 2).
    CcittEncoder(std::vector<uint8_t>& out, bool endOfLine) : out(out), eol(endOfLine) {}
    // Codes one row of `width` pixels, eight to a byte, the leftmost in the highest bit.
    void EncodeRow(const uint8_t* row, int width);
    // Pads the last byte.
    void Finish();

private:
    void Put(const char* bits);
    void PutRun(int run, bool black);

    std::vector<uint8_t>& out;
    bool eol;
    uint32_t acc = 0;
    int count = 0;
};

class CcittDecoder {
public:
    void Reset(int rowWidth, bool endOfLine);
    // Decodes the next row into `row` (packed as the encoder takes it). False when the data
    // ends, holds a word that is no code, or a run passes the row's end.
    bool DecodeRow(StripInput& in, uint8_t* row);

private:
    bool Fill(StripInput& in, int need);
    // The pixels of the next run, made-up codes included; -1 when it is no code or passes
    // `limit`.
    int RunLength(StripInput& in, bool black, int limit);

    int width = 0;
    bool eol = false;
    uint64_t bits = 0;
    int bitCount = 0;
};
