#include "raster/bilevel_reducer.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Runs `work` on a thread of its own, which starts the diffusion's sequence afresh.
template <typename F>
void OnFreshThread(F work) {
    std::thread t(work);
    t.join();
}

Bytes Diffuse(BilevelDiffusionReducer& r, Bytes rows, int width) {
    int count = static_cast<int>(rows.size()) / width;
    EXPECT_TRUE(r.ReduceRows(rows.data(), width, width, 0, count));
    return rows;
}

}  // namespace

TEST(BilevelReducer, Screens) {
    ScreenReducer ordered;
    ASSERT_TRUE(ordered.Begin(12288, nullptr, {}));
    // Row 1 of the screen is 196 75 226 105; image rows 5 and 9 use it.
    Bytes at = {196, 75, 226, 105}, below = {195, 74, 225, 104};
    ASSERT_TRUE(ordered.ReduceRows(at.data(), 4, 4, 5, 1));
    ASSERT_TRUE(ordered.ReduceRows(below.data(), 4, 4, 9, 1));
    EXPECT_EQ(at, (Bytes{255, 255, 255, 255}));
    EXPECT_EQ(below, (Bytes{0, 0, 0, 0}));

    ThresholdReducer plain;
    Bytes greys = {127, 128, 0, 255};
    ASSERT_TRUE(plain.ReduceRows(greys.data(), 4, 4, 3, 1));
    EXPECT_EQ(greys, (Bytes{0, 255, 0, 255}));
}

TEST(BilevelReducer, DiffusionWalksAlternatelyAcrossCallsAndReducers) {
    OnFreshThread([] {
        BilevelDiffusionReducer first;
        ASSERT_TRUE(first.Begin(12288, nullptr, {}));
        // Mid grey: the first pixel walked is white, and its error makes the next one black.
        Bytes row = Diffuse(first, Bytes(16, 128), 16);
        EXPECT_EQ(row[0], 255);
        EXPECT_EQ(row[1], 0);
        // The next row processed, even by another reducer, is walked right to left.
        BilevelDiffusionReducer second;
        ASSERT_TRUE(second.Begin(12288, nullptr, {}));
        row = Diffuse(second, Bytes(16, 128), 16);
        EXPECT_EQ(row[15], 255);
        EXPECT_EQ(row[14], 0);
    });
}

TEST(BilevelReducer, DiffusionKeepsFlatFieldsAndTheAverage) {
    OnFreshThread([] {
        BilevelDiffusionReducer r;
        ASSERT_TRUE(r.Begin(12288, nullptr, {}));
        EXPECT_EQ(Diffuse(r, Bytes(64 * 8, 0), 64), Bytes(64 * 8, 0));
        EXPECT_EQ(Diffuse(r, Bytes(64 * 8, 255), 64), Bytes(64 * 8, 255));
        // Errors below a white pixel cannot go under 0, so light greys come out lighter
        // than they are; dark and middle greys keep their average.
        for (int grey : {40, 128}) {
            Bytes out = Diffuse(r, Bytes(64 * 64, uint8_t(grey)), 64);
            int white = 0;
            for (uint8_t v : out) {
                ASSERT_TRUE(v == 0 || v == 255);
                white += v == 255;
            }
            EXPECT_NEAR(white * 255.0 / out.size(), grey, 12) << grey;
        }
    });
}

// Two threads diffusing at once each see the sequence a lone thread sees.
TEST(BilevelReducer, ThreadsDoNotDisturbEachOther) {
    Bytes grey(200 * 50);
    for (size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<uint8_t>(i * 7 % 256);
    auto run = [&grey](Bytes* out) {
        BilevelDiffusionReducer r;
        ASSERT_TRUE(r.Begin(12288, nullptr, {}));
        *out = grey;
        for (int pass = 0; pass < 20; ++pass) *out = Diffuse(r, grey, 200);
    };
    Bytes alone, a, b;
    OnFreshThread([&] { run(&alone); });
    std::thread ta([&] { run(&a); }), tb([&] { run(&b); });
    ta.join();
    tb.join();
    EXPECT_EQ(a, alone);
    EXPECT_EQ(b, alone);
}

TEST(BilevelReducer, DiffusionTakesRowsWiderThanPrepared) {
    OnFreshThread([] {
        BilevelDiffusionReducer r;
        ASSERT_TRUE(r.Begin(16, nullptr, {}));
        Bytes out = Diffuse(r, Bytes(13000, 255), 13000);
        EXPECT_EQ(out, Bytes(13000, 255));
    });
}
