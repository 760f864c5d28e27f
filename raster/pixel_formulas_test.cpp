/*
 * Checks the per-pixel formulas against hand-worked values and sweeps: grey weights, HSV of
 * primaries and of wrapping hues, HSV properties over a 52-level sample of the RGB cube with round
 * trips, and Y/Cb/Cr against JFIF values, including clamping.
 */
#include "raster/pixel_formulas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace {

using Px = std::array<uint8_t, 3>;

// Runs a three-byte formula on a copy, so each case starts from its own input.
Px Apply(void (*formula)(const uint8_t*, uint8_t*), Px in) {
    Px out;
    formula(in.data(), out.data());
    return out;
}

Px Hsv(Px rgb) { return Apply(RgbToHsv, rgb); }
Px Rgb(Px hsv) { return Apply(HsvToRgb, hsv); }
Px Ycc(Px rgb) { return Apply(RgbToYcc, rgb); }
Px FromYcc(Px ycc) { return Apply(YccToRgb, ycc); }

}  // namespace

TEST(PixelFormulas, GreyWeightsTheChannels) {
    struct Case { Px rgb; int grey; };
    for (Case c : {Case{{255, 255, 255}, 255}, {{255, 0, 0}, 76}, {{0, 255, 0}, 149},
                   {{0, 0, 255}, 28}, {{0, 0, 0}, 0}})
        EXPECT_EQ(GreyOf(c.rgb[0], c.rgb[1], c.rgb[2]), c.grey);
    // 77+150+29 = 256, so (256v)>>8 returns v for every grey.
    for (int v = 0; v < 256; ++v) ASSERT_EQ(GreyOf(v, v, v), v) << "the weights sum to 256";
}

TEST(PixelFormulas, HsvOfKnownColours) {
    struct Case { Px rgb; Px hsv; };
    // (255, 0, 1) gets hue 0 because (-42-127)/255 = -169/255 truncates to 0.
    const Case cases[] = {
        {{255, 0, 0}, {0, 255, 255}},    {{0, 255, 0}, {84, 255, 255}},
        {{0, 0, 255}, {168, 255, 255}},  {{0, 0, 0}, {0, 0, 0}},
        {{255, 0, 10}, {250, 255, 255}},  // below the red end wraps to the top
        {{255, 0, 1}, {0, 255, 255}},     // truncation towards zero keeps a hair at 0
        {{255, 255, 0}, {42, 255, 255}}, {{255, 0, 255}, {210, 255, 255}},
        {{90, 90, 90}, {0, 0, 90}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Hsv(c.rgb), c.hsv) << int(c.rgb[0]) << "," << int(c.rgb[1]) << ","
                                     << int(c.rgb[2]);
    EXPECT_EQ(Rgb({84, 255, 255}), (Px{0, 255, 0}));
    EXPECT_EQ(Rgb({0, 255, 255}), (Px{255, 0, 0}));
    EXPECT_EQ(Rgb({168, 255, 255}), (Px{0, 0, 255}));
    // 253 is reduced by 252 to 1 before the sextant is taken.
    EXPECT_EQ(Rgb({253, 255, 255}), Rgb({1, 255, 255})) << "hues from 252 wrap round";
}

TEST(PixelFormulas, HsvInvariantsOverTheCube) {
    for (int h = 0; h < 256; ++h)
        for (int v = 0; v < 256; ++v)
            ASSERT_EQ(Rgb({uint8_t(h), 0, uint8_t(v)}), (Px{uint8_t(v), uint8_t(v), uint8_t(v)}));
    // Steps of 5 from 0 reach 255, giving 52 levels per channel and 140608 colours.
    for (int r = 0; r < 256; r += 5)
        for (int g = 0; g < 256; g += 5)
            for (int b = 0; b < 256; b += 5) {
                Px rgb{uint8_t(r), uint8_t(g), uint8_t(b)};
                Px hsv = Hsv(rgb);
                ASSERT_LE(hsv[0], 251);
                ASSERT_EQ(hsv[2], std::max({r, g, b}));
                ASSERT_EQ(hsv[1] == 0, r == g && g == b);
                // Back to RGB within the rounding of 42 hue steps per sextant.
                Px back = Rgb(hsv);
                for (int c = 0; c < 3; ++c)
                    ASSERT_NEAR(back[c], rgb[c], 4) << r << "," << g << "," << b;
            }
}

TEST(PixelFormulas, YccMatchesJfif) {
    EXPECT_EQ(Ycc({0, 0, 0}), (Px{0, 128, 128}));
    EXPECT_EQ(Ycc({255, 255, 255}), (Px{255, 128, 128}));
    EXPECT_EQ(Ycc({255, 0, 0}), (Px{76, 85, 255}));
    EXPECT_EQ(Ycc({0, 0, 255}), (Px{29, 255, 107}));
    // Shifts of negative sums round down, and results are clamped.
    EXPECT_EQ(FromYcc({76, 85, 255}), (Px{254, 0, 0}));
    // Green goes negative: 255 + ((-2831463-5943727)>>16) = 255-134 = 121, while red and blue are
    // clamped to 255.
    EXPECT_EQ(FromYcc({255, 255, 255}), (Px{255, 121, 255}));
    for (int v = 0; v < 256; ++v) {
        uint8_t g = static_cast<uint8_t>(v);
        ASSERT_EQ(Ycc({g, g, g}), (Px{g, 128, 128}));
        // Neutral chroma adds zero to each channel, so grey round-trips exactly.
        ASSERT_EQ(FromYcc({g, 128, 128}), (Px{g, g, g}));
    }
}
