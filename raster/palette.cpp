/*
 * Holds a palette's colours and builds, once per palette object, a 32768-cell table giving for
 * each 5-bit-per-channel colour cell the index of the entry nearest to the cell centre by squared
 * distance. Nearest uses the incremental builder when its distance buffer can be allocated and
 * falls back to the direct builder otherwise.
 */
#include "raster/palette.h"

#include <algorithm>
#include <new>

// The count is stored as int16_t, and entries gets max(count, 0) colours, all zero.
Palette::Palette(int count) : count(static_cast<int16_t>(count)), entries(std::max(count, 0)) {}

// Only count and entries are copied; the once flag and the table start fresh, so a copy builds its
// own table on its first Nearest call.
Palette::Palette(const Palette& other) : count(other.count), entries(other.entries) {}

std::span<const RgbTriple> Palette::Colours() const {
    // A negative count gives no colours.
    size_t used = static_cast<size_t>(std::max<int>(count, 0));
    size_t n = std::min({used, entries.size(), size_t{256}});
    return {entries.data(), n};
}

const uint8_t* Palette::Nearest() const {
    std::call_once(nearestOnce_, [this] {
        std::unique_ptr<uint8_t[]> table(new (std::nothrow) uint8_t[kNearestTableSize]);
        // If the table cannot be allocated, nearest_ stays null; call_once still counts as done,
        // so every later call also returns nullptr.
        if (!table) return;
        std::unique_ptr<uint32_t[]> distances(new (std::nothrow) uint32_t[kNearestTableSize]);
        if (distances)
            BuildNearestIncremental(*this, table.get(), distances.get());
        else
            BuildNearestDirect(*this, table.get());
        nearest_ = std::move(table);
    });
    return nearest_.get();
}

namespace {

// Squared distance along one axis from a cell centre 8c + 4 to a component value.
inline int AxisDistance(int cell, int value) {
    int d = 8 * cell + 4 - value;
    return d * d;
}

}  // namespace

void BuildNearestIncremental(const Palette& palette, uint8_t* table, uint32_t* distances) {
    // Starting distances at UINT32_MAX lets the first colour claim every cell; the `<=` test then
    // lets a later entry win any tie.
    std::fill(distances, distances + kNearestTableSize, UINT32_MAX);
    std::fill(table, table + kNearestTableSize, 0);
    std::span<const RgbTriple> colours = palette.Colours();
    for (size_t i = 0; i < colours.size(); ++i) {
        const RgbTriple& c = colours[i];
        // Distances are updated incrementally along each axis: moving one cell changes
        // (8c + 4 - v)^2 by 16 (8c + 4 - v) + 64.
        uint32_t dr = AxisDistance(0, c.red);
        // For a red of 100: start 96 squared = 9216, step 16 × (4 − 100) + 64 = −1472, giving 7744
        // = 88 squared at cell 1. Adding a negative step to the unsigned sum wraps back to the
        // right non-negative value.
        int stepR = 16 * (4 - c.red) + 64;
        for (int r = 0; r < 32; ++r, dr += stepR, stepR += 128) {
            uint32_t drg = dr + AxisDistance(0, c.green);
            int stepG = 16 * (4 - c.green) + 64;
            for (int g = 0; g < 32; ++g, drg += stepG, stepG += 128) {
                uint32_t d = drg + AxisDistance(0, c.blue);
                int stepB = 16 * (4 - c.blue) + 64;
                int base = r << 10 | g << 5;
                for (int b = 0; b < 32; ++b, d += stepB, stepB += 128) {
                    if (d <= distances[base + b]) {
                        distances[base + b] = d;
                        table[base + b] = static_cast<uint8_t>(i);
                    }
                }
            }
        }
    }
}

void BuildNearestDirect(const Palette& palette, uint8_t* table) {
    std::span<const RgbTriple> colours = palette.Colours();
    for (int cell = 0; cell < kNearestTableSize; ++cell) {
        int r = cell >> 10, g = (cell >> 5) & 31, b = cell & 31;
        // Each axis term is at most 252 squared, 63504, so this start exceeds any sum and the
        // first colour always wins its first comparison; with no colours the cell keeps index 0.
        int best = 196608;
        int bestIndex = 0;
        for (size_t i = 0; i < colours.size(); ++i) {
            const RgbTriple& c = colours[i];
            int d = AxisDistance(r, c.red) + AxisDistance(g, c.green) + AxisDistance(b, c.blue);
            if (d <= best) {
                best = d;
                bestIndex = static_cast<int>(i);
            }
        }
        table[cell] = static_cast<uint8_t>(bestIndex);
    }
}
