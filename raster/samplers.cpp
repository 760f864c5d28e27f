/*
 * Builds, for each destination column and row, the source sample it maps to and, for bilinear
 * sampling, the left-hand sample's weight. It then fills destination rects from a fetched block of
 * source samples through those tables. Row routines are instantiated for 1 to 4 bytes per pixel,
 * with a general fallback for wider pixels, and every weight × byte product comes from a table
 * built at compile time.
 */
#include "raster/samplers.h"

#include <cstring>
#include <new>
#include <type_traits>

namespace {

// P[a][v] = a x v for weights a of 0..128 and byte values v, in place of multiplications.
struct ProductTable {
    // The largest entry, 128 × 255 = 32640, fits 16 bits.
    uint16_t p[129][256];
};

constexpr ProductTable MakeProducts() {
    ProductTable t{};
    for (int a = 0; a <= 128; ++a)
        for (int v = 0; v < 256; ++v) t.p[a][v] = static_cast<uint16_t>(a * v);
    return t;
}

constexpr ProductTable kProducts = MakeProducts();

bool UsableSize(int n) { return n > 0 && n <= INT16_MAX; }

// map[i] = i (s - 1) / d for the d destination positions, and s - 1 after them.
std::unique_ptr<int16_t[]> BuildMap(int d, int s) {
    // With nothrow, a failed allocation leaves a null map, which makes Valid() false.
    std::unique_ptr<int16_t[]> map(new (std::nothrow) int16_t[d + 1]);
    if (!map) return map;
    // E.g. d = 3, s = 2: 0, 0, 0, then 1.
    for (int i = 0; i < d; ++i) map[i] = static_cast<int16_t>(int64_t{i} * (s - 1) / d);
    map[d] = static_cast<int16_t>(s - 1);
    return map;
}

// The left-hand sample's share, in 128ths, of the exact position i (s - 1) / d.
std::unique_ptr<uint8_t[]> BuildWeights(int d, int s) {
    std::unique_ptr<uint8_t[]> w(new (std::nothrow) uint8_t[d + 1]);
    if (!w) return w;
    for (int i = 0; i < d; ++i) {
        int64_t scaled = int64_t{i} * (s - 1);
        // 128 × the next whole position minus 128 × the exact position rounded down: the distance
        // to the right-hand sample, from 1 to 128. E.g. d = 4, s = 2, i = 1: 128 - 32 = 96.
        w[i] = static_cast<uint8_t>((scaled / d + 1) * 128 - 128 * scaled / d);
    }
    // The extra entry gives the left sample all the weight.
    w[d] = 128;
    return w;
}

template <int kBpp>
void NearestRows(const NearestSampler& s, const uint8_t* source, int sourceStride, int sourceX,
                 int sourceY, uint8_t* destination, int destinationStride, const Rect& rect,
                 int bpp) {
    const int n = kBpp ? kBpp : bpp;
    for (int j = rect.y0; j < rect.y1; ++j) {
        // Map values are source coordinates; minus sourceY, they index the fetched block.
        const uint8_t* in = source + static_cast<ptrdiff_t>(s.yMap[j] - sourceY) * sourceStride;
        uint8_t* out = destination + static_cast<ptrdiff_t>(j - rect.y0) * destinationStride;
        for (int i = rect.x0; i < rect.x1; ++i, out += n)
            std::memcpy(out, in + (s.xMap[i] - sourceX) * n, n);
    }
}

template <int kBpp>
void BilinearRows(const BilinearSampler& s, const uint8_t* source, int sourceStride, int sourceX,
                  int sourceY, uint8_t* destination, int destinationStride, const Rect& rect,
                  int bpp) {
    const int n = kBpp ? kBpp : bpp;
    const auto& p = kProducts.p;
    for (int j = rect.y0; j < rect.y1; ++j) {
        const uint8_t* upper =
            source + static_cast<ptrdiff_t>(s.yMap[j] - sourceY) * sourceStride;
        // The lower row and the right-hand sample are read even at weight 0, which is why
        // SourceSpan fetches one more row and column.
        const uint8_t* lower = upper + sourceStride;
        const uint16_t* wy = p[s.yWeight[j]];
        const uint16_t* wyRest = p[128 - s.yWeight[j]];
        uint8_t* out = destination + static_cast<ptrdiff_t>(j - rect.y0) * destinationStride;
        for (int i = rect.x0; i < rect.x1; ++i) {
            int x = (s.xMap[i] - sourceX) * n;
            const uint16_t* wx = p[s.xWeight[i]];
            const uint16_t* wxRest = p[128 - s.xWeight[i]];
            for (int c = 0; c < n; ++c, ++out) {
                // The two weights sum to 128, so >> 7 keeps each blend in 0 to 255. E.g. samples 0
                // and 128 at weight 96: (0 + 32 × 128) >> 7 = 32.
                int top = (wx[upper[x + c]] + wxRest[upper[x + n + c]]) >> 7;
                int bottom = (wx[lower[x + c]] + wxRest[lower[x + n + c]]) >> 7;
                *out = static_cast<uint8_t>((wy[top] + wyRest[bottom]) >> 7);
            }
        }
    }
}

// Runs `rows` with the pixel size as a constant for the usual sizes, and 0 (the general
// routine) for wider pixels.
template <typename Rows>
void ForPixelSize(int bpp, Rows rows) {
    switch (bpp) {
        case 1: return rows(std::integral_constant<int, 1>{});
        case 2: return rows(std::integral_constant<int, 2>{});
        case 3: return rows(std::integral_constant<int, 3>{});
        case 4: return rows(std::integral_constant<int, 4>{});
        default: return rows(std::integral_constant<int, 0>{});
    }
}

}  // namespace

NearestSampler::NearestSampler(int dw, int dh, int sw, int sh)
    : destWidth(dw), destHeight(dh), sourceMaxX(sw - 1), sourceMaxY(sh - 1) {
    // The sizes are stored anyway; the null maps make Valid() false.
    if (!UsableSize(dw) || !UsableSize(dh) || !UsableSize(sw) || !UsableSize(sh)) return;
    xMap = BuildMap(dw, sw);
    yMap = BuildMap(dh, sh);
}

NearestSampler::~NearestSampler() = default;

bool NearestSampler::Valid() const { return xMap && yMap; }

Rect NearestSampler::SourceSpan(const Rect& rect) const {
    // The last mapped sample is below the source's last pixel for every destination pixel, so
    // the span still ends within 16-bit coordinates.
    return Rect{xMap[rect.x0], yMap[rect.y0], static_cast<int16_t>(xMap[rect.x1 - 1] + 2),
                static_cast<int16_t>(yMap[rect.y1 - 1] + 2)};
}

void NearestSampler::Sample(const uint8_t* source, int sourceStride, int sourceX, int sourceY,
                            uint8_t* destination, int destinationStride, const Rect& rect,
                            int bpp) const {
    ForPixelSize(bpp, [&](auto size) {
        // size() yields the constant's value as a template argument.
        NearestRows<size()>(*this, source, sourceStride, sourceX, sourceY, destination,
                            destinationStride, rect, bpp);
    });
}

BilinearSampler::BilinearSampler(int dw, int dh, int sw, int sh) : NearestSampler(dw, dh, sw, sh) {
    // Weights are built only once both maps exist.
    if (!NearestSampler::Valid()) return;
    xWeight = BuildWeights(dw, sw);
    yWeight = BuildWeights(dh, sh);
}

bool BilinearSampler::Valid() const { return NearestSampler::Valid() && xWeight && yWeight; }

void BilinearSampler::Sample(const uint8_t* source, int sourceStride, int sourceX, int sourceY,
                             uint8_t* destination, int destinationStride, const Rect& rect,
                             int bpp) const {
    ForPixelSize(bpp, [&](auto size) {
        BilinearRows<size()>(*this, source, sourceStride, sourceX, sourceY, destination,
                             destinationStride, rect, bpp);
    });
}
