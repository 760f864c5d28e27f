#pragma once
// LZW as TIFF codes it: 9- to 12-bit codes, most significant bit first, the code width growing
// one code early, a clear code (256) at the start and whenever the table fills, and an
// end-of-information code (257) at the end of each strip.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "docfile/strip_input.h"

class LzwEncoder {
public:
    LzwEncoder();
    ~LzwEncoder();
    // Appends the coded form of `size` bytes as one whole strip.
    void Encode(const uint8_t* data, size_t size, std::vector<uint8_t>& out);

private:
    struct Table;
    std::unique_ptr<Table> table;
};

// The largest strip DecodeStrip takes.
constexpr size_t kMaxLzwStrip = 1 << 20;

// Decodes one strip in pieces of any size; codes beyond the table end the strip as damaged.
class LzwDecoder {
public:
    LzwDecoder();
    ~LzwDecoder();
    void Reset();
    // Produces exactly `n` bytes; false when the data ends first or is damaged.
    bool Decode(StripInput& in, uint8_t* out, size_t n);
    // Decodes a whole strip of `n` bytes (at most kMaxLzwStrip) into the decoder's own
    // buffer: each string is copied from where the strip first held it. Returns the bytes
    // decoded, fewer than `n` when the data ends first or is damaged; they stay at Strip()
    // until the next call.
    size_t DecodeStrip(StripInput& in, size_t n);
    uint8_t* Strip() { return strip.data() + kStripLead; }

private:
    struct Table;
    std::unique_ptr<Table> table;
    uint64_t bits = 0;
    int bitCount = 0;
    int width = 9;
    int nextCode = 258;
    int oldCode = -1;
    bool ended = false;
    std::vector<uint8_t> pending;  // the rest of a string that did not fit the last request
    size_t pendingPos = 0;
    // A whole strip: the 256 one-byte strings, a gap, the strip, then room for the scratch
    // bytes that copies of sixteen may write past its end.
    static constexpr size_t kStripLead = 256 + 16;
    std::vector<uint8_t> strip;
};

// Horizontal differencing of 8-bit samples, `samples` to a pixel.
void ApplyPredictor(uint8_t* row, size_t size, int samples);
void UndoPredictor(uint8_t* row, size_t size, int samples);
