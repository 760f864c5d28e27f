#pragma once
// Reads the camera's unstuffed coded data bit by bit, most significant first, and its Huffman
// codes. Bits past the end read as zeros. A value type: the block decoder keeps a copy in
// registers while it works.
#include <cstddef>
#include <cstdint>

#include "codec/huffman_lookup.h"
#include "common/byte_order.h"

class CamBitReader {
public:
    CamBitReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    // Decodes a Huffman code and the value bits after it (0 for a symbol without any); false,
    // consuming nothing, when no code matches.
    // Inlined into the block loop so that the reader's copy stays in registers.
    [[gnu::always_inline]] bool Decode(const HuffmanLookup& table, int* symbol, int32_t* value) {
        // A code and its value take at most 16 + 15 bits.
        if (count_ < 31) Refill();
        const int32_t entry = table.fast[bits_ >> (64 - HuffmanLookup::kFastBits)];
        int length = entry & 31;
        *symbol = entry >> 8 & 0xFF;
        if (entry & HuffmanLookup::kWithValue) {
            Consume(length);
            *value = entry >> 16;
            return true;
        }
        if (length == 0) {
            length = table.DecodeLong(static_cast<int>(bits_ >> 48), symbol);
            if (length == 0) return false;
        }
        Consume(length);
        const int size = *symbol & 15;
        *value = 0;
        if (size) {
            *value = ExtendMagnitude(static_cast<int32_t>(bits_ >> (64 - size)), size);
            Consume(size);
        }
        return true;
    }

    void AlignToByte() {
        // Loaded bits always end on a byte boundary, so the partial byte is the odd remainder.
        Consume(count_ & 7);
    }

private:
    void Consume(int n) {
        bits_ <<= n;
        count_ -= n;
    }

    [[gnu::always_inline]] void Refill() {
        if (next_ + 8 <= size_) {
            // Loads whole bytes up to at least 56 bits; bits below the count are the
            // following bits of the data, which a later load writes again unchanged.
            bits_ |= ReadBe64(data_ + next_) >> count_;
            next_ += static_cast<size_t>(63 - count_) >> 3;
            count_ |= 56;
            return;
        }
        while (count_ <= 56) {
            const uint8_t byte = next_ < size_ ? data_[next_] : 0;
            ++next_;
            bits_ |= static_cast<uint64_t>(byte) << (56 - count_);
            count_ += 8;
        }
    }

    const uint8_t* data_;
    size_t size_;
    size_t next_ = 0;    // next byte to load
    uint64_t bits_ = 0;  // loaded bits, most significant first
    int count_ = 0;      // how many of them are valid
};
