#include "raster/color_reducer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Palette BlackWhite() {
    Palette p(2);
    p.entries = {{0, 0, 0}, {255, 255, 255}};
    return p;
}

// Rows of `width` pixels of one colour, three bytes each.
Bytes Flat(int width, int rows, uint8_t r, uint8_t g, uint8_t b) {
    Bytes out;
    for (int i = 0; i < width * rows; ++i) out.insert(out.end(), {r, g, b});
    return out;
}

Bytes Indices(const Bytes& rows, int width, int rowCount) {
    Bytes out;
    for (int r = 0; r < rowCount; ++r)
        out.insert(out.end(), rows.begin() + r * 3 * width, rows.begin() + r * 3 * width + width);
    return out;
}

}  // namespace

TEST(ColorReducer, BaseReducesNothing) {
    ColorReducer base;
    Bytes row = {1, 2, 3};
    EXPECT_FALSE(base.Begin(1, nullptr, {}));
    EXPECT_FALSE(base.ReduceRows(row.data(), 1, 3, 0, 1));
    EXPECT_EQ(row, (Bytes{1, 2, 3}));
}

TEST(ColorReducer, NearestLooksUpTheTable) {
    Palette pal(3);
    pal.entries = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    NearestReducer r;
    Bytes row = {250, 10, 10, 10, 10, 250, 20, 240, 30};
    EXPECT_FALSE(r.ReduceRows(row.data(), 3, 9, 0, 1)) << "not begun";
    EXPECT_FALSE(r.Begin(3, nullptr, pal.Colours())) << "no table";
    ASSERT_TRUE(r.Begin(3, pal.Nearest(), pal.Colours()));
    ASSERT_TRUE(r.ReduceRows(row.data(), 3, 9, 0, 1));
    EXPECT_EQ(Bytes(row.begin(), row.begin() + 3), (Bytes{0, 2, 1}));
}

// Mid grey on a black-and-white palette, worked by hand: each error goes 7/16 right, 3/16
// below-left, 5/16 below and 1/16 below-right, which makes a checkerboard.
TEST(ColorReducer, DiffusionSpreadsTheError) {
    Palette bw = BlackWhite();
    DiffusionReducer r;
    ASSERT_TRUE(r.Begin(4, bw.Nearest(), bw.Colours()));
    Bytes rows = Flat(4, 2, 128, 128, 128);
    ASSERT_TRUE(r.ReduceRows(rows.data(), 4, 12, 0, 2));
    EXPECT_EQ(Indices(rows, 4, 2), (Bytes{1, 0, 1, 0, 0, 1, 0, 1}));

    // A palette colour has no error to spread; Begin starts every block afresh.
    ASSERT_TRUE(r.Begin(4, bw.Nearest(), bw.Colours()));
    Bytes white = Flat(4, 3, 255, 255, 255);
    ASSERT_TRUE(r.ReduceRows(white.data(), 4, 12, 0, 3));
    EXPECT_EQ(Indices(white, 4, 3), Bytes(12, 1));

    EXPECT_FALSE(r.ReduceRows(white.data(), 5, 15, 0, 1)) << "wider than begun";
    EXPECT_FALSE(r.Begin(4, nullptr, bw.Colours()));
    EXPECT_FALSE(r.Begin(4, bw.Nearest(), {}));
    Bytes kept = Flat(4, 1, 128, 128, 128);
    EXPECT_FALSE(r.ReduceRows(kept.data(), 4, 12, 0, 1));
    EXPECT_EQ(kept, Flat(4, 1, 128, 128, 128));
}

TEST(ColorReducer, DiffusionKeepsTheAverageColour) {
    Palette bw = BlackWhite();
    DiffusionReducer r;
    for (int grey : {32, 100, 200}) {
        ASSERT_TRUE(r.Begin(64, bw.Nearest(), bw.Colours()));
        Bytes rows = Flat(64, 64, uint8_t(grey), uint8_t(grey), uint8_t(grey));
        ASSERT_TRUE(r.ReduceRows(rows.data(), 64, 192, 0, 64));
        int white = 0;
        for (uint8_t i : Indices(rows, 64, 64)) white += i;
        EXPECT_NEAR(white * 255.0 / 4096, grey, 6) << grey;
    }
}

// Mid grey sits between cube levels 2 and 3 with fraction 8 of 16: the dither matrix decides.
TEST(ColorReducer, CubeFollowsTheDitherMatrix) {
    const int matrix[16] = {1, 9, 3, 11, 13, 5, 15, 7, 4, 12, 2, 10, 16, 8, 14, 6};
    CubeReducer r;
    ASSERT_TRUE(r.Begin(8, nullptr, {}));
    Bytes rows = Flat(8, 4, 128, 128, 128);
    ASSERT_TRUE(r.ReduceRows(rows.data(), 8, 24, 5, 4));
    Bytes got = Indices(rows, 8, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            int level = 8 >= matrix[((y + 5) & 3) * 4 + (x & 3)] ? 3 : 2;
            EXPECT_EQ(got[y * 8 + x], 43 * level) << x << "," << y;
        }
    // Every grey lands on the cube's grey diagonal at its level or the next.
    for (int v = 0; v < 256; ++v) {
        Bytes px = Flat(1, 1, uint8_t(v), uint8_t(v), uint8_t(v));
        ASSERT_TRUE(r.ReduceRows(px.data(), 1, 3, 0, 1));
        int level = 81 * v / 256 >> 4;
        EXPECT_TRUE(px[0] == 43 * level || px[0] == 43 * (level + 1)) << v;
        EXPECT_LT(px[0], 216);
    }
}
