/*
 * Implements the reducers: a base that refuses all work, a palette layer that checks readiness and
 * width before reducing row by row, and three row methods: table lookup, error diffusion, and
 * ordered dither to a colour cube. Each palette Begin first calls PaletteReducer::Begin, which
 * records width, table and colours and clears readiness, then sets ready_ by its own needs. Index
 * k overwrites byte k of the row only after pixel k, at bytes 3k to 3k + 2, has been read, so
 * later pixels are never disturbed.
 */
#include "raster/color_reducer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

namespace {

// L[v] = 81 v / 256: the high four bits are a cube level 0..5, the low four a fraction.
constexpr std::array<uint8_t, 256> kCubeLevels = [] {
    std::array<uint8_t, 256> t{};
    // For v = 128, 81 * 128 / 256 = 40 = 0x28, level 2 with fraction 8; v = 255 gives 80 = 0x50,
    // level 5 with fraction 0.
    for (int v = 0; v < 256; ++v) t[v] = static_cast<uint8_t>(81 * v / 256);
    return t;
}();

// Thresholds run 1 to 16, so fraction 0 never rounds up and fraction 15 rounds up everywhere but
// at 16.
constexpr uint8_t kCubeMatrix[16] = {1, 9, 3, 11, 13, 5, 15, 7, 4, 12, 2, 10, 16, 8, 14, 6};

uint8_t ClampByte(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

}  // namespace

ColorReducer::~ColorReducer() = default;

bool ColorReducer::Begin(int, const uint8_t*, std::span<const RgbTriple>) { return false; }

bool ColorReducer::ReduceRows(uint8_t*, int, int, int, int) { return false; }

void ColorReducer::End() {}

bool PaletteReducer::Begin(int width, const uint8_t* nearest, std::span<const RgbTriple> colours) {
    width_ = std::max(width, 0);
    nearest_ = nearest;
    colours_ = colours;
    ready_ = false;
    // Only records the arguments; each subclass decides readiness after calling this.
    return false;
}

bool PaletteReducer::ReduceRows(uint8_t* rows, int width, int stride, int firstRow,
                                int rowCount) {
    // Refuses, rows untouched, before a successful Begin or for rows wider than it prepared.
    if (!ready_ || width > width_) return false;
    for (int r = 0; r < rowCount; ++r)
        ReduceRow(rows + static_cast<ptrdiff_t>(r) * stride, width, firstRow + r);
    return true;
}

bool NearestReducer::Begin(int width, const uint8_t* nearest, std::span<const RgbTriple> colours) {
    PaletteReducer::Begin(width, nearest, colours);
    ready_ = nearest_ != nullptr;
    return ready_;
}

void NearestReducer::ReduceRow(uint8_t* row, int width, int) {
    for (int k = 0; k < width; ++k) {
        const uint8_t* px = row + 3 * k;
        row[k] = nearest_[NearestCell(px[0], px[1], px[2])];
    }
}

DiffusionReducer::~DiffusionReducer() { End(); }

bool DiffusionReducer::Begin(int width, const uint8_t* nearest,
                             std::span<const RgbTriple> colours) {
    PaletteReducer::Begin(width, nearest, colours);
    // The buffer only grows; a Begin for a narrower width reuses it.
    int pixels = width_ + 2;
    if (pixels > capacity_) {
        End();
        rows_.reset(new (std::nothrow) uint8_t[2 * 3 * static_cast<size_t>(pixels)]);
        // On allocation failure rows_ stays empty and capacity_ 0, so ready_ below is false.
        if (rows_) capacity_ = pixels;
    }
    // Byte 128 stands for zero error, so every block starts with no carried error.
    if (rows_) std::memset(rows_.get(), 128, 2 * 3 * static_cast<size_t>(capacity_));
    ready_ = rows_ && nearest_ && !colours_.empty();
    return ready_;
}

void DiffusionReducer::End() {
    rows_.reset();
    capacity_ = 0;
    ready_ = false;
}

void DiffusionReducer::ReduceRow(uint8_t* row, int width, int) {
    uint8_t* work = rows_.get();
    uint8_t* error = work + 3 * static_cast<size_t>(capacity_);
    // Pixel k sits at position k + 1, so the neighbours of the first and last pixels exist.
    for (int i = 0; i < 3 * width; ++i) work[3 + i] = ClampByte(row[i] + error[3 + i] - 128);
    // The error row was folded into the working row just above, so it is reset to zero error for
    // the next row.
    std::memset(error, 128, 3 * static_cast<size_t>(width + 2));
    for (int k = 0; k < width; ++k) {
        uint8_t* w = work + 3 * (k + 1);
        uint8_t* e = error + 3 * (k + 1);
        uint8_t index = nearest_[NearestCell(w[0], w[1], w[2])];
        row[k] = index;
        // An index beyond the palette's entries is measured against its last colour.
        const RgbTriple& c = colours_[std::min<size_t>(index, colours_.size() - 1)];
        const int target[3] = {c.red, c.green, c.blue};
        for (int ch = 0; ch < 3; ++ch) {
            // With grey 128 on black and white, white is chosen and err is -127; -127 * 7 / 16
            // truncates to -55, so the next pixel becomes 73 and turns black.
            int err = w[ch] - target[ch];
            w[3 + ch] = ClampByte(w[3 + ch] + err * 7 / 16);
            e[ch - 3] = ClampByte(e[ch - 3] + err * 3 / 16);
            e[ch] = ClampByte(e[ch] + err * 5 / 16);
            e[ch + 3] = ClampByte(e[ch + 3] + err / 16);
        }
    }
}

bool CubeReducer::Begin(int width, const uint8_t* nearest, std::span<const RgbTriple> colours) {
    PaletteReducer::Begin(width, nearest, colours);
    ready_ = true;
    return ready_;
}

void CubeReducer::ReduceRow(uint8_t* row, int width, int imageRow) {
    const uint8_t* thresholds = kCubeMatrix + 4 * (imageRow & 3);
    for (int k = 0; k < width; ++k) {
        const uint8_t* px = row + 3 * k;
        int index = 0;
        for (int ch = 0; ch < 3; ++ch) {
            int l = kCubeLevels[px[ch]];
            // Red, green and blue are taken in turn, giving 36 r + 6 g + b; a level 5 has fraction
            // 0 and never rises, so the index stays below 216.
            index = 6 * index + (l >> 4) + ((l & 15) >= thresholds[k & 3] ? 1 : 0);
        }
        row[k] = static_cast<uint8_t>(index);
    }
}
