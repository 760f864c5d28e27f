/*
 * Tests the nearest-colour table. Both builders must agree on three palettes, and sampled cells
 * must map to an entry at minimal distance from the cell centre. A colour cube must map its own
 * colours to themselves, concurrent first calls must share one table, and equality and copying are
 * checked too.
 */
#include "raster/palette.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>
#include <vector>

namespace {

// Six levels per channel, 0 to 255 in steps of 51, at index 36r + 6g + b.
Palette Cube6() {
    Palette p(216);
    int i = 0;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                p.entries[i++] = {static_cast<uint8_t>(r * 51), static_cast<uint8_t>(g * 51),
                                  static_cast<uint8_t>(b * 51)};
    return p;
}

Palette GrayRamp() {
    Palette p(256);
    for (int i = 0; i < 256; ++i) p.entries[i] = {uint8_t(i), uint8_t(i), uint8_t(i)};
    return p;
}

Palette RandomPalette() {
    // A fixed seed gives the same palette on every run; each uint8_t cast keeps the low byte of a
    // draw.
    std::mt19937 rng(7);
    Palette p(256);
    for (auto& e : p.entries)
        e = {uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
    // Duplicates make ties, which a later entry must win in both builds.
    p.entries[200] = p.entries[10];
    p.entries[201] = p.entries[10];
    return p;
}

}  // namespace

TEST(Palette, BothNearestBuildsAgree) {
    for (const Palette& p : {Cube6(), GrayRamp(), RandomPalette()}) {
        std::vector<uint8_t> incremental(kNearestTableSize), direct(kNearestTableSize);
        std::vector<uint32_t> distances(kNearestTableSize);
        BuildNearestIncremental(p, incremental.data(), distances.data());
        BuildNearestDirect(p, direct.data());
        ASSERT_EQ(incremental, direct);
    }
}

TEST(Palette, NearestIsTheClosestEntryToTheCellCentre) {
    Palette p = RandomPalette();
    const uint8_t* table = p.Nearest();
    ASSERT_NE(table, nullptr);
    // Entries 10, 200 and 201 are the same colour, so they tie everywhere and 201, the last of
    // them, must be stored.
    EXPECT_EQ(table[NearestCell(p.entries[10].red, p.entries[10].green, p.entries[10].blue)], 201)
        << "a tie goes to the later entry";
    // A stride of 97 samples 338 of the 32768 cells.
    for (int cell = 0; cell < kNearestTableSize; cell += 97) {
        int cr = 8 * (cell >> 10) + 4, cg = 8 * ((cell >> 5) & 31) + 4, cb = 8 * (cell & 31) + 4;
        auto dist = [&](const RgbTriple& c) {
            return (cr - c.red) * (cr - c.red) + (cg - c.green) * (cg - c.green) + (cb - c.blue) * (cb - c.blue);
        };
        // The stored entry's distance must not exceed that of any of the 256 entries.
        for (const RgbTriple& e : p.entries) ASSERT_LE(dist(p.entries[table[cell]]), dist(e));
    }
}

TEST(Palette, CubeMapsItsOwnColoursToThemselves) {
    Palette p = Cube6();
    const uint8_t* table = p.Nearest();
    for (int i = 0; i < 216; ++i) {
        const RgbTriple& c = p.entries[i];
        EXPECT_EQ(table[NearestCell(c.red, c.green, c.blue)], i);
    }
}

TEST(Palette, NearestIsBuiltOnceAcrossThreads) {
    Palette p = GrayRamp();
    const uint8_t* seen[4] = {};
    std::vector<std::thread> threads;
    // Four threads race on the first call; equal pointers show that one table was built and
    // shared.
    for (int t = 0; t < 4; ++t) threads.emplace_back([&, t] { seen[t] = p.Nearest(); });
    for (auto& th : threads) th.join();
    for (int t = 1; t < 4; ++t) EXPECT_EQ(seen[t], seen[0]);
}

TEST(Palette, EqualityAndCopy) {
    Palette a = Cube6();
    Palette b(a);
    EXPECT_EQ(a, b);
    // Flipping a single bit of one component is enough to make the palettes unequal.
    b.entries[5].green ^= 1;
    EXPECT_FALSE(a == b);
    // Palettes of different counts never compare equal.
    EXPECT_FALSE(Palette(3) == Palette(4));
    Palette fresh(3);
    EXPECT_EQ(fresh.entries[2], RgbTriple{});
}
