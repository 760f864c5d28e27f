#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

struct RgbTriple {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    friend bool operator==(const RgbTriple&, const RgbTriple&) = default;
};

constexpr int kNearestTableSize = 32768;

// Index of the 5-bit-per-channel cell a colour falls in.
inline int NearestCell(int red, int green, int blue) {
    return (red >> 3) << 10 | (green >> 3) << 5 | (blue >> 3);
}

class Palette {
public:
    explicit Palette(int count = 0);
    Palette(const Palette& other);
    Palette& operator=(const Palette&) = delete;

    int16_t count = 0;
    std::vector<RgbTriple> entries;

    // The entries in use: the first `count`, at most 256.
    std::span<const RgbTriple> Colours() const;

    // Table of the nearest palette index for every cell; built on first use and kept.
    // Safe to call from several threads.
    const uint8_t* Nearest() const;

    friend bool operator==(const Palette& a, const Palette& b) {
        return a.count == b.count && a.entries == b.entries;
    }

private:
    mutable std::once_flag nearestOnce_;
    mutable std::unique_ptr<uint8_t[]> nearest_;
};

// The two ways of building the nearest-colour table; they give the same table, a later entry
// winning a tie. The incremental one needs a buffer of kNearestTableSize distances.
void BuildNearestIncremental(const Palette& palette, uint8_t* table, uint32_t* distances);
void BuildNearestDirect(const Palette& palette, uint8_t* table);
