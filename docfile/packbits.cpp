/*
 * Codes rows with PackBits: the encoder appends each row's codes to a byte vector, and the decoder
 * produces exact byte counts from a StripInput. The decoder keeps an unfinished literal or run in
 * its members, so the next Decode call continues it; Reset clears that carry.
 */
#include "docfile/packbits.h"

#include <algorithm>
#include <cstring>

namespace {

// A run of 127 equal bytes is coded as -126, and a longer stretch is split into several runs.
constexpr size_t kMaxRun = 127;
constexpr size_t kMaxLiteral = 128;

// Splits n literal bytes into chunks of up to 128, each headed by its length minus one, so 300
// bytes go out with headers 127, 127 and 43. Nothing is written for zero.
void FlushLiteral(const uint8_t* start, size_t n, std::vector<uint8_t>& out) {
    while (n > 0) {
        size_t step = std::min(n, kMaxLiteral);
        out.push_back(static_cast<uint8_t>(step - 1));
        out.insert(out.end(), start, start + step);
        start += step;
        n -= step;
    }
}

// Copies a literal of at most 128 bytes; as a call it would be a string move whose start-up
// costs more than the copy.
inline void CopyLiteral(uint8_t* to, const uint8_t* from, size_t n) {
    for (; n >= 16; n -= 16, to += 16, from += 16) std::memcpy(to, from, 16);
    if (n >= 8) {
        std::memcpy(to, from, 8);
        // Nine to fifteen bytes go as two overlapping 8-byte copies; for 11 bytes these are bytes
        // 0-7 and 3-10.
        std::memcpy(to + n - 8, from + n - 8, 8);
    } else {
        for (size_t i = 0; i < n; ++i) to[i] = from[i];
    }
}

}  // namespace

void PackBitsEncode(const uint8_t* row, size_t size, std::vector<uint8_t>& out) {
    size_t literalStart = 0, literalSize = 0;
    size_t i = 0;
    while (i < size) {
        size_t run = 1;
        while (i + run < size && run < kMaxRun && row[i + run] == row[i]) ++run;
        // A pair becomes a run only when no literal is pending; otherwise it joins the literal.
        // For example, A A B C C C codes as FF A, 00 B, FE C.
        if (run >= 3 || (run == 2 && literalSize == 0)) {
            FlushLiteral(row + literalStart, literalSize, out);
            literalSize = 0;
            out.push_back(static_cast<uint8_t>(1 - static_cast<int>(run)));
            out.push_back(row[i]);
            i += run;
            literalStart = i;
        } else {
            literalSize += run;
            i += run;
        }
    }
    FlushLiteral(row + literalStart, literalSize, out);
}

bool PackBitsDecoder::Decode(StripInput& in, uint8_t* out, size_t n) {
    while (n > 0) {
        if (literal > 0) {
            size_t step = std::min(n, static_cast<size_t>(literal));
            if (!in.Take(out, step)) return false;
            out += step;
            n -= step;
            literal -= static_cast<int>(step);
            continue;
        }
        if (run > 0) {
            size_t step = std::min(n, static_cast<size_t>(run));
            std::memset(out, runByte, step);
            out += step;
            n -= step;
            run -= static_cast<int>(step);
            continue;
        }
        size_t available;
        const uint8_t* const start = in.Fetched(available);
        if (available > kMaxLiteral + 1) {
            // Whole codes in the fetched bytes, decoded where they are.
            const uint8_t* p = start;
            // Any code starting at or before last has its header and all of its up to 128 data
            // bytes inside the fetched bytes; with 200 fetched, codes may start at offsets 0 to
            // 71.
            const uint8_t* const last = start + available - (kMaxLiteral + 1);
            while (n > 0 && p <= last) {
                const auto code = static_cast<int8_t>(*p++);
                if (code >= 0) {
                    const size_t length = static_cast<size_t>(code) + 1, step = std::min(n, length);
                    CopyLiteral(out, p, step);
                    p += step;
                    // When n ends mid-literal, p stops after the copied bytes, so the rest is
                    // taken from the input by the next call's literal branch.
                    literal = static_cast<int>(length - step);
                    out += step;
                    n -= step;
                } else if (code != -128) {
                    const size_t length = static_cast<size_t>(1 - code), step = std::min(n, length);
                    runByte = *p++;
                    std::memset(out, runByte, step);
                    run = static_cast<int>(length - step);
                    out += step;
                    n -= step;
                }
            }
            // The input moves past only the bytes consumed, header bytes and -128 no-ops included.
            in.Advance(static_cast<size_t>(p - start));
            continue;
        }
        uint8_t header;
        // Near the end of the fetched data, codes are read byte by byte, and the next loop turn
        // produces the literal or run just set.
        if (!in.Next(header)) return false;
        auto code = static_cast<int8_t>(header);
        if (code >= 0) {
            literal = code + 1;
        } else if (code != -128) {  // -128 is a no-op
            if (!in.Next(runByte)) return false;
            run = 1 - code;
        }
    }
    return true;
}
