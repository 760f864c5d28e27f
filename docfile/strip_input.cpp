/*
 * Implements StripInput's chunked fetching and the bit-reversal helper. Start reuses bytes already
 * in the chunk when they came from the same file with the same bit order and include the strip's
 * first byte; otherwise it leaves the buffer empty, so the first Next, FillBits or Take calls
 * Refill. Refill reads from the strip's next offset on toward `fetchEnd`, at most one chunk, and
 * exposes only the strip's own share of it. The surplus is what a later Start can reuse.
 */
#include "docfile/strip_input.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/file.h"

namespace {

constexpr uint64_t kChunkBytes = 256 * 1024;

// Built once on first use: entry i is i with bit b moved to bit 7-b, e.g. 0x01 becomes 0x80 and
// 0x03 becomes 0xC0.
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

void StripInput::Start(int file, uint64_t offset, uint64_t count, bool reverseBits, uint64_t fileEnd) {
    fd = file;
    reverse = reverseBits;
    fetchEnd = fileEnd;
    failed = false;
    nextOffset = offset;
    left = count;
    pos = end = nullptr;
    if (chunkFd == file && chunkReversed == reverseBits && offset >= chunkAt &&
        offset - chunkAt < chunkFilled) {
        // The strip starts in what the last fetch read on past its own.
        const size_t skip = static_cast<size_t>(offset - chunkAt);
        // Takes what the chunk holds past `skip`, up to the strip's length. For example, a chunk
        // at 1000 with 3000 bytes and a 4000-byte strip at 1500 take 2500 bytes here and leave
        // 1500 for Refill.
        const size_t take = static_cast<size_t>(std::min<uint64_t>(count, chunkFilled - skip));
        pos = chunk.data() + skip;
        end = pos + take;
        nextOffset += take;
        left -= take;
    }
}

void StripInput::StartMemory(const uint8_t* data, size_t size, bool reverseBits) {
    fd = -1;
    // With no file origin, a later Start cannot mistake memory bytes for file bytes.
    chunkFd = -1;
    left = 0;
    failed = false;
    reverse = reverseBits;
    if (reverseBits) {
        // The reversal is done on a copy, so the caller's bytes stay unchanged.
        chunk.assign(data, data + size);
        ReverseBits(chunk.data(), size);
        data = chunk.data();
    }
    pos = data;
    end = data + size;
}

bool StripInput::Refill() {
    if (left == 0 || failed) return false;
    // `n` is the strip's share. `fetch` is at least `n`, extends toward `fetchEnd` and is capped
    // at one chunk; e.g. 100 bytes left with 50000 to fetchEnd fetches 50000 and exposes 100.
    const size_t n = static_cast<size_t>(std::min(left, kChunkBytes));
    const uint64_t ahead = fetchEnd > nextOffset ? fetchEnd - nextOffset : 0;
    const size_t fetch = static_cast<size_t>(std::min(std::max<uint64_t>(ahead, n), kChunkBytes));
    chunk.resize(fetch);
    // Invalidated before the read, so a failed read leaves no stale origin for Start to match.
    chunkFd = -1;
    const int64_t got = ReadFileAt(fd, nextOffset, chunk.data(), fetch);
    // Only a short read of the strip's own bytes is a failure; the read-ahead past it may come
    // back short.
    if (got < static_cast<int64_t>(n)) {
        failed = true;
        return false;
    }
    if (reverse) ReverseBits(chunk.data(), static_cast<size_t>(got));
    chunkFd = fd;
    chunkAt = nextOffset;
    chunkFilled = static_cast<size_t>(got);
    chunkReversed = reverse;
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
