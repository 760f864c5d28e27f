/*
 * Paints a procedural landscape into RGB bytes. A seeded generator first draws the horizon, the
 * sun position, the hill phases, the lake line and five coloured blobs. Each pixel then layers
 * sky, sun glow and disc, far and near hills, blobs and water, blending each with Smooth over
 * edges about one pixel wide. Hash and Lattice value noise textures the hills and water. Each
 * channel finally gets Gaussian noise drawn from the same generator in row order.
 */
#include "codec/test_scene.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace {

struct Colour {
    double r, g, b;
};

Colour Mix(Colour a, Colour b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Hermite smoothstep: 0 below edge0, 1 past edge1, and 0.5 halfway between them. With the edges
// reversed it falls from 1 to 0, which is how the sun disc is filled inside its radius.
double Smooth(double edge0, double edge1, double x) {
    double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

uint32_t Hash(int x, int y, uint32_t seed) {
    // Multiply-xor mixing in wrapping unsigned arithmetic; negative coordinates are cast to
    // distinct values.
    uint32_t h = seed * 0x9E3779B9u ^ static_cast<uint32_t>(x) * 0x85EBCA6Bu ^
                 static_cast<uint32_t>(y) * 0xC2B2AE35u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    return h ^ (h >> 15);
}

double Lattice(int x, int y, uint32_t seed) {
    // Dividing by 2^32 - 1 maps the hash onto 0..1 inclusive.
    return Hash(x, y, seed) / 4294967295.0;
}

// Smooth value noise in 0..1 with a few octaves, `scale` pixels per lattice cell at the
// coarsest.
double Texture(double x, double y, double scale, uint32_t seed) {
    double sum = 0, weight = 0, amplitude = 1;
    // Each octave halves both the cell size and the weight. The weights add up to 1.875, and
    // dividing by that keeps the result in 0..1.
    for (int octave = 0; octave < 4; ++octave, scale /= 2, amplitude /= 2) {
        double fx = x / scale, fy = y / scale;
        int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
        // The fractional position is smoothed before the bilinear blend, so no creases show along
        // cell borders.
        double tx = Smooth(0, 1, fx - ix), ty = Smooth(0, 1, fy - iy);
        // Offsetting the seed per octave gives each octave its own lattice.
        uint32_t s = seed + octave * 7919u;
        double top = Lattice(ix, iy, s) + (Lattice(ix + 1, iy, s) - Lattice(ix, iy, s)) * tx;
        double bottom =
            Lattice(ix, iy + 1, s) + (Lattice(ix + 1, iy + 1, s) - Lattice(ix, iy + 1, s)) * tx;
        sum += amplitude * (top + (bottom - top) * ty);
        weight += amplitude;
    }
    return sum / weight;
}

struct Blob {
    double x, y, rx, ry;
    Colour colour;
};

}  // namespace

std::vector<uint8_t> MakeScene(int width, int height, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(0, 1);
    // Every unit(rng) call advances the generator, so reordering these draws changes every scene
    // for a given seed.
    const double horizon = 0.4 + 0.1 * unit(rng);
    const double sunX = 0.15 + 0.7 * unit(rng), sunY = 0.08 + 0.2 * unit(rng);
    const double phase1 = unit(rng) * 6.28, phase2 = unit(rng) * 6.28;
    const double lake = 0.72 + 0.1 * unit(rng);
    std::vector<Blob> blobs;
    for (int i = 0; i < 5; ++i) {
        blobs.push_back({unit(rng),
                         horizon + (lake - horizon) * unit(rng),
                         0.03 + 0.06 * unit(rng),
                         0.04 + 0.1 * unit(rng),
                         {40 + 180 * unit(rng), 40 + 160 * unit(rng), 30 + 120 * unit(rng)}});
    }
    const Colour skyTop{40, 80, 170}, skyLow{190, 210, 235}, sun{255, 240, 200};
    const Colour hillNear{60, 110, 40}, hillFar{110, 140, 120}, water{30, 70, 110};
    // Edges are widened by this amount on each side, which softens them to about a pixel.
    const double pixel = 1.0 / std::max(width, height);  // one pixel in scene units

    std::vector<uint8_t> out(static_cast<size_t>(width) * height * 3);
    std::normal_distribution<double> noise(0, 1.5);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            double u = static_cast<double>(x) / width, v = static_cast<double>(y) / height;
            Colour c = Mix(skyTop, skyLow, Smooth(0, horizon, v));
            // The horizontal offset is scaled by width/height, so the sun stays round in pixels; d
            // is measured in picture heights.
            double d = std::hypot((u - sunX) * width / height, v - sunY);
            c = Mix(c, sun, 0.35 * std::exp(-d * 12));
            c = Mix(c, sun, Smooth(0.05 + pixel, 0.05 - pixel, d));

            double far = horizon - 0.06 + 0.04 * std::sin(2 * std::numbers::pi * u * 1.5 + phase1);
            double t = Texture(x, y, 24, seed);
            // The far hills show below their wavy line and are hazed toward the sky colour by up
            // to 0.3.
            c = Mix(c, Mix(hillFar, skyLow, 0.3 * t), Smooth(far - pixel, far + pixel, v));
            double near = horizon + 0.03 * std::sin(2 * std::numbers::pi * u * 2.5 + phase2) +
                          0.015 * std::sin(2 * std::numbers::pi * u * 9 + phase1);
            Colour grass = Mix(hillNear, {150, 140, 70}, t);
            // The fine texture darkens the grass only where it exceeds 0.5, at most halfway toward
            // the dark colour.
            grass = Mix(grass, {20, 40, 15}, Smooth(0.5, 1, Texture(x, y, 6, seed + 1)) * 0.5);
            c = Mix(c, grass, Smooth(near - pixel, near + pixel, v));
            for (const Blob& b : blobs) {
                // e is 1 on the blob's elliptical outline. The shade runs from full colour at the
                // left edge to half brightness at the right edge.
                double e = std::hypot((u - b.x) / b.rx, (v - b.y) / b.ry);
                Colour shade = Mix(b.colour, {b.colour.r / 2, b.colour.g / 2, b.colour.b / 2},
                                   Smooth(-1, 1, (u - b.x) / b.rx));
                c = Mix(c, shade, Smooth(1 + pixel / b.rx, 1 - pixel / b.rx, e));
            }
            // Scaling y by 4 shortens the features vertically, which gives horizontal streaks on
            // the water.
            Colour waterHere = Mix(water, skyLow, 0.3 * Texture(x, y * 4, 40, seed + 2));
            // Water covers everything below the lake line, including any part of a blob that
            // reaches it.
            c = Mix(c, waterHere, Smooth(lake - pixel, lake + pixel, v));

            uint8_t* p = &out[(static_cast<size_t>(y) * width + x) * 3];
            double channels[3] = {c.r, c.g, c.b};
            for (int k = 0; k < 3; ++k)
                p[k] = static_cast<uint8_t>(
                    std::clamp(static_cast<int>(std::lround(channels[k] + noise(rng))), 0, 255));
        }
    }
    return out;
}
