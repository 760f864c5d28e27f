/*
 * Implements the HSV and JFIF Y/Cb/Cr pixel formulas with integer arithmetic only. Y/Cb/Cr
 * products come from 256-entry tables built at compile time, one per coefficient, so each output
 * channel costs three lookups, two adds and a shift. HSV uses rounded divisions on hue steps
 * 0..251.
 */
#include "raster/pixel_formulas.h"

#include <algorithm>
#include <array>

namespace {

using Products = std::array<int32_t, 256>;

// Entry v is (coefficient*(v-offset)+add)>>shift; with offset 128, a table takes a chroma byte
// straight to its signed term.
constexpr Products Times(int32_t coefficient, int32_t offset = 0, int32_t add = 0,
                         int shift = 0) {
    Products t{};
    for (int v = 0; v < 256; ++v) t[v] = (coefficient * (v - offset) + add) >> shift;
    return t;
}

// Forward products, one table per coefficient.
constexpr Products kYr = Times(19595), kYg = Times(38470), kYb = Times(7471);
constexpr Products kCbR = Times(-11058), kCbG = Times(-21708), kHalf = Times(32768);
constexpr Products kCrG = Times(-27438), kCrB = Times(-5328);
// Backward terms, rounding folded in; the green terms are summed before the shift.
constexpr Products kRcr = Times(91881, 128, 32768, 16), kBcb = Times(116130, 128, 32768, 16);
constexpr Products kGcb = Times(-22553, 128, 32768), kGcr = Times(-46801, 128);

// Adds 128 and rounds with just under half: red 255 gives Cr = (8355840+8421375)>>16 = 255, where
// a full 32768 would reach 256 and wrap to 0 in the cast.
constexpr int32_t kChromaOffset = 128 * 65536 + 32767;

uint8_t Clamp(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

}  // namespace

void RgbToHsv(const uint8_t* rgb, uint8_t* hsv) {
    int r = rgb[0], g = rgb[1], b = rgb[2];
    int max = std::max({r, g, b});
    int delta = max - std::min({r, g, b});
    // Saturation is 255*delta/max rounded to nearest. It is nonzero exactly when delta is at least
    // 1, since then 255*delta >= max, so the hue divides only by a nonzero delta.
    int s = max == 0 ? 0 : (max / 2 + 255 * delta) / max;
    int h = 0;
    if (s != 0) {
        // Half a step, signed like the difference, rounds the hue to the nearer step.
        auto hue = [delta](int d) {
            return (42 * d + (d >= 0 ? delta / 2 : -(delta / 2))) / delta;
        };
        if (r == max) {
            h = hue(g - b);
            // Red-sector hues below zero wrap to the top: (255, 0, 10) gives (-420-127)/255 = -2,
            // stored as 250.
            if (h < 0) h += 252;
        } else if (g == max) {
            h = hue(b - r) + 84;
        } else {
            h = hue(r - g) + 168;
        }
    }
    hsv[0] = static_cast<uint8_t>(h);
    hsv[1] = static_cast<uint8_t>(s);
    hsv[2] = static_cast<uint8_t>(max);
}

void HsvToRgb(const uint8_t* hsv, uint8_t* rgb) {
    int h = hsv[0], s = hsv[1], v = hsv[2];
    if (s == 0) {
        rgb[0] = rgb[1] = rgb[2] = static_cast<uint8_t>(v);
        return;
    }
    if (h >= 252) h -= 252;
    // Hue 0..251 splits into six sextants of 42 steps; f is the position inside one, 0..41.
    int sextant = h / 42;
    int f = h - 42 * sextant;
    int p = (v * (255 - s) + 128) / 255;
    // 10710 is 255*42, so q is v*(1 - s*f/(255*42)) rounded by adding half of 10710, and t is the
    // same with 42-f.
    int q = (v * (10710 - s * f) + 5355) / 10710;
    int t = (v * (10710 - s * (42 - f)) + 5355) / 10710;
    int r, g, b;
    switch (sextant) {
        case 0: r = v, g = t, b = p; break;
        case 1: r = q, g = v, b = p; break;
        case 2: r = p, g = v, b = t; break;
        case 3: r = p, g = q, b = v; break;
        case 4: r = t, g = p, b = v; break;
        default: r = v, g = p, b = q; break;
    }
    rgb[0] = static_cast<uint8_t>(r);
    rgb[1] = static_cast<uint8_t>(g);
    rgb[2] = static_cast<uint8_t>(b);
}

void RgbToYcc(const uint8_t* rgb, uint8_t* ycc) {
    int r = rgb[0], g = rgb[1], b = rgb[2];
    // The three luma coefficients sum to 65536, so grey v gives Y = (65536v+32768)>>16 = v.
    ycc[0] = static_cast<uint8_t>((kYr[r] + kYg[g] + kYb[b] + 32768) >> 16);
    ycc[1] = static_cast<uint8_t>((kCbR[r] + kCbG[g] + kHalf[b] + kChromaOffset) >> 16);
    ycc[2] = static_cast<uint8_t>((kHalf[r] + kCrG[g] + kCrB[b] + kChromaOffset) >> 16);
}

void YccToRgb(const uint8_t* ycc, uint8_t* rgb) {
    int y = ycc[0], cb = ycc[1], cr = ycc[2];
    rgb[0] = Clamp(y + kRcr[cr]);
    // The green terms are added unshifted and shifted once, so only one rounding applies. The
    // shift floors negative sums, e.g. (76, 85, 255) gives green 76 + (-4941180>>16) = 76-76 = 0.
    rgb[1] = Clamp(y + ((kGcb[cb] + kGcr[cr]) >> 16));
    rgb[2] = Clamp(y + kBcb[cb]);
}
