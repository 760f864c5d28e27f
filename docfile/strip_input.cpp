#include "docfile/strip_input.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/file.h"

namespace {

constexpr uint64_t kChunkBytes = 64 * 1024;

const std::array<uint8_t, 256>& ReversedBytes() {
    static const std::array<uint8_t, 256> table = [] {
        std::array<uint8_t, 256> t{};
        for (int i = 0; i < 256; ++i) {
            int r = 0;
            for (int b = 0; b < 8; ++b)
                if (i & 1 << b) r |= 0x80 >> b;
            t[i] = static_cast<uint8_t>(r);
        }
        return t;
    }();
    return table;
}

}  // namespace

void ReverseBits(uint8_t* data, size_t size) {
    const auto& table = ReversedBytes();
    for (size_t i = 0; i < size; ++i) data[i] = table[data[i]];
}

void StripInput::Start(int file, uint64_t offset, uint64_t count, bool reverseBits) {
    fd = file;
    nextOffset = offset;
    left = count;
    reverse = reverseBits;
    failed = false;
    pos = end = nullptr;
}

void StripInput::StartMemory(const uint8_t* data, size_t size, bool reverseBits) {
    fd = -1;
    left = 0;
    failed = false;
    reverse = reverseBits;
    if (reverseBits) {
        chunk.assign(data, data + size);
        ReverseBits(chunk.data(), size);
        data = chunk.data();
    }
    pos = data;
    end = data + size;
}

bool StripInput::Refill() {
    if (left == 0 || failed) return false;
    size_t n = static_cast<size_t>(std::min(left, kChunkBytes));
    chunk.resize(n);
    if (ReadFileAt(fd, nextOffset, chunk.data(), n) != static_cast<int64_t>(n)) {
        failed = true;
        return false;
    }
    if (reverse) ReverseBits(chunk.data(), n);
    nextOffset += n;
    left -= n;
    pos = chunk.data();
    end = pos + n;
    return true;
}

bool StripInput::Take(uint8_t* out, size_t n) {
    while (n > 0) {
        if (pos == end && !Refill()) return false;
        size_t step = std::min(n, static_cast<size_t>(end - pos));
        std::memcpy(out, pos, step);
        out += step;
        pos += step;
        n -= step;
    }
    return true;
}
