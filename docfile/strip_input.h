#pragma once
// The stored bytes of one TIFF strip, fetched from the file in chunks as a decoder consumes
// them, so a strip never needs more memory than a chunk whatever its header claims. A fetch
// reads on past the strip, and the strips stored behind it start from what it read.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

class StripInput {
public:
    // Bytes [offset, offset + count) of the open file `fd`, which fetches may read on to
    // `fileEnd`; the caller has checked that they lie within the file. With `reverseBits`
    // every byte is read with its bit order reversed (FillOrder 2).
    void Start(int fd, uint64_t offset, uint64_t count, bool reverseBits, uint64_t fileEnd);
    // Drops what was fetched, for a file that may have changed since.
    void Forget() { chunkFd = -1; }
    // Bytes in memory (tests, fuzzing); the caller keeps them alive.
    void StartMemory(const uint8_t* data, size_t size, bool reverseBits = false);

    // The next byte; false at the strip's end or when the file fails (Failed tells which).
    bool Next(uint8_t& byte) {
        if (pos == end && !Refill()) return false;
        byte = *pos++;
        return true;
    }
    // Shifts whole bytes into the low end of a bit accumulator until it holds more than 56
    // bits or the strip ends; `count` is the number of bits it holds.
    void FillBits(uint64_t& acc, int& count) {
        if (end - pos >= 8 && count <= 56) {
            // Eight bytes at once, the whole bytes that fit taken from them.
            uint64_t next;
            std::memcpy(&next, pos, 8);
            next = __builtin_bswap64(next);
            const int bytes = (64 - count) >> 3;
            acc = bytes == 8 ? next : acc << (8 * bytes) | next >> (64 - 8 * bytes);
            count += 8 * bytes;
            pos += bytes;
            return;
        }
        const uint8_t* p = pos;
        while (count <= 56) {
            if (p == end) {
                pos = p;
                if (!Refill()) return;
                p = pos;
            }
            acc = acc << 8 | *p++;
            count += 8;
        }
        pos = p;
    }
    // The bytes fetched and not yet taken, for a decoder that works on them in place and
    // then takes `n` of them with Advance.
    const uint8_t* Fetched(size_t& available) const {
        available = static_cast<size_t>(end - pos);
        return pos;
    }
    void Advance(size_t n) { pos += n; }
    // Copies `n` bytes; false when fewer remain.
    bool Take(uint8_t* out, size_t n);
    bool Failed() const { return failed; }

private:
    bool Refill();

    int fd = -1;
    uint64_t nextOffset = 0;
    uint64_t left = 0;  // bytes of the strip not yet fetched
    uint64_t fetchEnd = 0;
    bool reverse = false;
    // Where the chunk's bytes come from: the file (-1 for none or memory), their offset and
    // count, and whether their bits were reversed.
    int chunkFd = -1;
    uint64_t chunkAt = 0;
    size_t chunkFilled = 0;
    bool chunkReversed = false;
    bool failed = false;
    const uint8_t* pos = nullptr;
    const uint8_t* end = nullptr;
    std::vector<uint8_t> chunk;
};

// Reverses the bit order of each byte in place.
void ReverseBits(uint8_t* data, size_t size);
