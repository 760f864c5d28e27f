#pragma once
// The modified Huffman code words of the CCITT T.4 one-dimensional coding, per colour.
#include <cstdint>
#include <span>

struct CcittCode {
    uint16_t run;      // pixels; multiples of 64 are make-up codes
    const char* bits;  // the code word, most significant bit first
};

std::span<const CcittCode> WhiteCodes();
std::span<const CcittCode> BlackCodes();
// Make-up codes of 1792 to 2560 pixels, the same for both colours.
std::span<const CcittCode> SharedMakeUpCodes();

constexpr const char* kCcittEndOfLine = "000000000001";
