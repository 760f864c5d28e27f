/*
 * Codes rows of packed bilevel pixels as alternating white and black runs of modified Huffman code
 * words. The encoder splits each run into make-up and terminating words and adds them bit by bit
 * to the caller's vector through a one-byte accumulator. The decoder keeps unread input in a bit
 * buffer and finds each word by indexing a per-colour table, built once on first use, with the
 * next 13 bits.
 */
#include "docfile/ccitt_mh.h"

#include <array>
#include <cstring>

#include "docfile/ccitt_codes.h"

namespace {

constexpr int kLookupBits = 13;  // the longest code word
constexpr int kMaxShared = 2560;
constexpr int16_t kNoCode = -1;
constexpr int16_t kEndOfLineRun = -2;

struct Lookup {
    int16_t run = kNoCode;
    uint8_t length = 0;
};
using LookupTable = std::array<Lookup, 1 << kLookupBits>;

void Enter(LookupTable& table, const char* bits, int16_t run) {
    int length = static_cast<int>(std::strlen(bits));
    uint32_t value = 0;
    for (int i = 0; i < length; ++i) value = value << 1 | (bits[i] == '1');
    // A word of length L fills every index whose top L bits equal it. A 4-bit word of value 5
    // fills 5 << 9 = 2560 up to 3072, which is 512 entries, so any window that starts with that
    // word finds it.
    uint32_t first = value << (kLookupBits - length), last = (value + 1) << (kLookupBits - length);
    for (uint32_t i = first; i < last; ++i) table[i] = {run, static_cast<uint8_t>(length)};
}

LookupTable BuildLookup(std::span<const CcittCode> codes) {
    LookupTable table{};
    for (const CcittCode& c : codes) Enter(table, c.bits, static_cast<int16_t>(c.run));
    for (const CcittCode& c : SharedMakeUpCodes()) Enter(table, c.bits, static_cast<int16_t>(c.run));
    Enter(table, kCcittEndOfLine, kEndOfLineRun);
    return table;
}

const LookupTable& LookupFor(bool black) {
    static const LookupTable white = BuildLookup(WhiteCodes());
    static const LookupTable blackTable = BuildLookup(BlackCodes());
    return black ? blackTable : white;
}

// The code word of `run` pixels among the colour's codes (run < 64 or a multiple of 64).
const char* CodeFor(int run, bool black) {
    if (run > 1728) return SharedMakeUpCodes()[run / 64 - 28].bits;
    std::span<const CcittCode> codes = black ? BlackCodes() : WhiteCodes();
    // Relies on the colour's list holding terminating runs 0 to 63 at their own index, followed by
    // make-up runs in steps of 64. So 64 maps to index 64 and 1728 to index 90, while 1792 / 64 -
    // 28 = 0 picks the first shared entry.
    return codes[run < 64 ? run : 63 + run / 64].bits;
}

bool BitAt(const uint8_t* row, int x) { return row[x >> 3] >> (7 - (x & 7)) & 1; }

void SetBits(uint8_t* row, int from, int count) {
    for (int x = from; x < from + count; ++x) row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
}

}  // namespace

void CcittEncoder::Put(const char* bits) {
    for (; *bits; ++bits) {
        acc = acc << 1 | (*bits == '1');
        if (++count == 8) {
            out.push_back(static_cast<uint8_t>(acc));
            acc = 0;
            count = 0;
        }
    }
}

void CcittEncoder::PutRun(int run, bool black) {
    // A run of 3000 codes as 2560, then make-up 384, then terminating 56. A run that is a multiple
    // of 64 still ends with the terminating word for zero.
    while (run > kMaxShared) {
        Put(CodeFor(kMaxShared, black));
        run -= kMaxShared;
    }
    if (run >= 64) Put(CodeFor(run / 64 * 64, black));
    Put(CodeFor(run % 64, black));
}

void CcittEncoder::EncodeRow(const uint8_t* row, int width) {
    // Without end-of-line codes, the previous row's partial byte is padded so this row starts on a
    // byte boundary. Before the first row nothing is pending.
    if (eol)
        Put(kCcittEndOfLine);
    else
        Finish();
    bool black = false;
    int x = 0;
    while (x < width) {
        int start = x;
        while (x < width && BitAt(row, x) == black) ++x;
        // A black first pixel leaves x at start, so a white run of zero is coded. Every later run
        // is at least one pixel long, so the loop ends.
        PutRun(x - start, black);
        black = !black;
    }
}

void CcittEncoder::Finish() {
    if (count > 0) out.push_back(static_cast<uint8_t>(acc << (8 - count)));
    acc = 0;
    count = 0;
}

void CcittDecoder::Reset(int rowWidth, bool endOfLine) {
    width = rowWidth;
    eol = endOfLine;
    bits = 0;
    bitCount = 0;
}

bool CcittDecoder::Fill(StripInput& in, int need) {
    while (bitCount < need) {
        uint8_t b;
        if (!in.Next(b)) return false;
        bits = bits << 8 | b;
        bitCount += 8;
    }
    return true;
}

int CcittDecoder::RunLength(StripInput& in, bool black, int limit) {
    const LookupTable& table = LookupFor(black);
    int total = 0;
    for (;;) {
        Fill(in, kLookupBits);
        if (bitCount == 0) return -1;
        // Takes the next 13 unread bits, with zeros shifted in below them when fewer remain. The
        // mask then drops consumed bits that still sit above them in the buffer.
        uint32_t window = bitCount >= kLookupBits
                              ? static_cast<uint32_t>(bits >> (bitCount - kLookupBits))
                              : static_cast<uint32_t>(bits << (kLookupBits - bitCount));
        const Lookup& code = table[window & ((1u << kLookupBits) - 1)];
        // A negative run marks an unknown word or the end-of-line word. A word longer than the
        // bits left would run past the end of the data.
        if (code.run < 0 || code.length > bitCount) return -1;
        bitCount -= code.length;
        total += code.run;
        if (total > limit) return -1;
        // Make-up words add to the total and the loop goes on. The first terminating word ends it,
        // so make-up 128 then terminating 5 gives 133.
        if (code.run < 64) return total;
    }
}

bool CcittDecoder::DecodeRow(StripInput& in, uint8_t* row) {
    std::memset(row, 0, static_cast<size_t>(width + 7) / 8);
    if (eol) {
        // Fill zeros may stand before the end-of-line code; a file may also leave it out.
        auto window = [&] { return static_cast<uint32_t>(bits >> (bitCount - 12)) & 0xFFF; };
        while (Fill(in, 12) && window() == 0) --bitCount;
        if (bitCount >= 12 && window() == 1) bitCount -= 12;
    } else {
        // Drops the unread rest of the previous row's last byte, so the row starts on a byte
        // boundary.
        bitCount -= bitCount % 8;
    }
    bool black = false;
    int x = 0;
    while (x < width) {
        int run = RunLength(in, black, width - x);
        if (run < 0) return false;
        if (black) SetBits(row, x, run);
        x += run;
        black = !black;
    }
    return true;
}
