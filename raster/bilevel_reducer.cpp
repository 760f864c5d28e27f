#include "raster/bilevel_reducer.h"

#include <algorithm>
#include <cstring>
#include <new>

const ThresholdScreen kOrderedScreen = {15,  136, 45,  166, 196, 75,  226, 105,
                                        60,  181, 30,  151, 240, 120, 211, 90};
const ThresholdScreen kPlainScreen = {128, 128, 128, 128, 128, 128, 128, 128,
                                      128, 128, 128, 128, 128, 128, 128, 128};

namespace {

// The pseudo-random bytes of the jitter; the first eight are fixed.
constexpr std::array<uint8_t, 257> kJitterTable = [] {
    std::array<uint8_t, 257> t{0, 143, 49, 206, 149, 122, 89, 228};
    uint32_t x = 0x9E3779B9u;  // any fixed sequence gives the same character of dither
    for (size_t i = 8; i < t.size(); ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        t[i] = static_cast<uint8_t>(x >> 24);
    }
    return t;
}();

constexpr int kWhiteThreshold = 127 * 256;
constexpr int kAdditionCap = 0xFF00;

// The sequence state of the bilevel diffusion; see the class comment.
thread_local bool tRightToLeft = false;
thread_local int tJitterIndex = 0;

int NextRandom() {
    int i = tJitterIndex;
    int r = kJitterTable[i] << 8 | kJitterTable[(i + 1) % 257];
    tJitterIndex = (i + 2) % 257;
    return r;
}

void Subtract(uint16_t& term, int amount) {
    term = static_cast<uint16_t>(std::max(term - amount, 0));
}

void Add(uint16_t& term, int amount) {
    term = static_cast<uint16_t>(std::min(term + amount, kAdditionCap));
}

}  // namespace

bool ScreenReducer::Begin(int, const uint8_t*, std::span<const RgbTriple>) { return true; }

bool ScreenReducer::ReduceRows(uint8_t* rows, int width, int stride, int firstRow, int rowCount) {
    for (int r = 0; r < rowCount; ++r) {
        uint8_t* row = rows + static_cast<ptrdiff_t>(r) * stride;
        const uint8_t* thresholds = screen_.data() + 4 * ((firstRow + r) & 3);
        for (int k = 0; k < width; ++k) row[k] = row[k] >= thresholds[k & 3] ? 255 : 0;
    }
    return true;
}

BilevelDiffusionReducer::~BilevelDiffusionReducer() { End(); }

bool BilevelDiffusionReducer::Begin(int width, const uint8_t*, std::span<const RgbTriple>) {
    End();
    int terms = std::max(width, 0) + 2;
    rows_.reset(new (std::nothrow) uint16_t[2 * static_cast<size_t>(terms)]());
    if (!rows_) return false;
    capacity_ = terms;
    return true;
}

void BilevelDiffusionReducer::End() {
    rows_.reset();
    capacity_ = 0;
}

// The walk alternates per row processed, so the image row does not matter here.
bool BilevelDiffusionReducer::ReduceRows(uint8_t* rows, int width, int stride, int,
                                         int rowCount) {
    // A row wider than prepared for starts a fresh, wider error row.
    if (width + 2 > capacity_ && !Begin(width, nullptr, {})) return false;
    for (int r = 0; r < rowCount; ++r) ReduceRow(rows + static_cast<ptrdiff_t>(r) * stride, width);
    return true;
}

void BilevelDiffusionReducer::ReduceRow(uint8_t* row, int width) {
    uint16_t* work = rows_.get();
    uint16_t* error = work + capacity_;
    // Pixel k sits at position k + 1, so the neighbours of the first and last pixels exist.
    for (int k = 0; k < width; ++k)
        work[k + 1] = static_cast<uint16_t>(std::min(row[k] * 257 + error[k + 1], 65535));
    std::fill(error, error + width + 2, 0);

    int dir = tRightToLeft ? -1 : 1;
    tRightToLeft = !tRightToLeft;
    for (int n = 0; n < width; ++n) {
        int p = dir > 0 ? n + 1 : width - n;
        int v = work[p];
        bool white = v >= kWhiteThreshold;
        int e = white ? 65535 - v : v;
        row[p - 1] = white ? 255 : 0;
        int64_t r1 = NextRandom(), r2 = NextRandom();
        int j1 = static_cast<int>(((r1 * e) >> 16) * 4096 >> 16);
        int j2 = static_cast<int>(((r2 * e) >> 16) * 20480 >> 16);
        int q = (e + 8) >> 4;
        auto spread = white ? Subtract : Add;
        spread(work[p + dir], 7 * q + j2);
        spread(error[p - dir], 3 * q + j1);
        spread(error[p], std::max(5 * q - j2, 0));
        spread(error[p + dir], q - j1);
    }
}
