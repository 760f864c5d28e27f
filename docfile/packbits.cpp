#include "docfile/packbits.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kMaxRun = 127;
constexpr size_t kMaxLiteral = 128;

void FlushLiteral(const uint8_t* start, size_t n, std::vector<uint8_t>& out) {
    while (n > 0) {
        size_t step = std::min(n, kMaxLiteral);
        out.push_back(static_cast<uint8_t>(step - 1));
        out.insert(out.end(), start, start + step);
        start += step;
        n -= step;
    }
}

}  // namespace

void PackBitsEncode(const uint8_t* row, size_t size, std::vector<uint8_t>& out) {
    size_t literalStart = 0, literalSize = 0;
    size_t i = 0;
    while (i < size) {
        size_t run = 1;
        while (i + run < size && run < kMaxRun && row[i + run] == row[i]) ++run;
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
        uint8_t header;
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
