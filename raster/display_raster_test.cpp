/*
 * Tests the default display palette's layout and how DisplayRaster draws on two fake surfaces: a
 * recording true-colour surface and a 256-colour palette surface. Both surfaces store each pixel
 * they receive in a map keyed by (x, y), so a test can check positions and pixel counts as well as
 * values, and they count the rows delivered by each path. The palette surface also keeps the bytes
 * it was asked to realise and answers the index map with the reversal 255 - i, which makes every
 * translated value show which index it came from.
 */
#include "raster/display_raster.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "raster/image_test_helpers.h"

namespace {

// A surface that keeps every pixel it is given, by position.
class RecordingSurface : public DrawingDevice {
public:
    // Drawing primitives are never used by these tests.
    void DrawLine(int, int, int, int) override {}
    void FillSolid(const Rect&, SystemColour) override {}
    void PutBgrRow(int x, int y, int width, const uint8_t* bgr) override {
        ++rows;
        for (int i = 0; i < width; ++i)
            pixels[{x + i, y}] = {bgr[3 * i], bgr[3 * i + 1], bgr[3 * i + 2]};
    }
    std::map<std::pair<int, int>, std::vector<uint8_t>> pixels;
    int rows = 0;
};

// A 256-colour palette surface whose pixel value for index i is 255 - i.
class PaletteSurface : public RecordingSurface {
public:
    // Exactly 256 is what makes InitScreen choose the palette path.
    int PaletteSize() const override { return 256; }
    int RealizePalette(const uint8_t* rgb, int count) override {
        // Keeps only the latest realisation; the tests read it as count * 3 red-green-blue bytes.
        realised.assign(rgb, rgb + 3 * count);
        return count;
    }
    void ReadIndexMap(uint8_t map[256]) override {
        // The reversal makes the map visible: a value of 40 can only have come from index 215.
        for (int i = 0; i < 256; ++i) map[i] = uint8_t(255 - i);
    }
    void PutDeviceRow(int x, int y, int width, const uint8_t* values) override {
        ++deviceRows;
        for (int i = 0; i < width; ++i) values_[{x + i, y}] = values[i];
    }
    std::vector<uint8_t> realised;
    std::map<std::pair<int, int>, uint8_t> values_;
    int deviceRows = 0;
};

// Builds a w x h red-green-blue picture in which every pixel has the same colour.
DibRaster RgbPicture(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    DibRaster picture = Make(kKindRgb, w, h);
    Bytes pixels;
    for (int i = 0; i < w * h; ++i) pixels.insert(pixels.end(), {r, g, b});
    Write(picture, pixels);
    return picture;
}

}  // namespace

TEST(DisplayPalette, DefaultEntries) {
    Palette palette = DefaultDisplayPalette();
    ASSERT_EQ(palette.count, 256);
    struct Case {
        int index;
        RgbTriple colour;
    } cases[] = {
        {0, {0, 0, 0}},        {215, {255, 255, 255}}, {216, {17, 17, 17}},
        {255, {238, 0, 0}},    {225, {238, 238, 238}}, {226, {0, 0, 17}},
        {236, {0, 17, 0}},     {246, {17, 0, 0}},      {36 * 1 + 6 * 2 + 3, {153, 102, 51}},
    };
    for (const Case& c : cases) EXPECT_EQ(palette.entries[c.index], c.colour) << c.index;
}

TEST(DisplayRaster, TrueColourSurfaceGetsBlueGreenRedRowsAtTheRectangle) {
    RecordingSurface surface;
    DisplayRaster display;
    ASSERT_EQ(display.InitScreen(surface, nullptr), kImageOk);
    EXPECT_FALSE(display.HasScreenPalette());
    DibRaster picture = RgbPicture(2, 2, 10, 20, 30);
    // The rectangle from (5, 7) to (9, 11) is 4 x 4, so the 2 x 2 picture is scaled up into one
    // row per rectangle row; the map orders keys by x and then y, so its first key is the top-left
    // corner.
    ASSERT_EQ(display.Draw(surface, Rect{5, 7, 9, 11}, picture, All(picture)), kImageOk);
    EXPECT_EQ(surface.rows, 4);
    ASSERT_EQ(surface.pixels.size(), 16u);  // scaled to the 4 x 4 rectangle
    EXPECT_EQ(surface.pixels.begin()->first, (std::pair<int, int>{5, 7}));
    // Red 10, green 20, blue 30 arrive in reverse order.
    for (const auto& [at, bgr] : surface.pixels) EXPECT_EQ(bgr, (std::vector<uint8_t>{30, 20, 10}));
}

TEST(DisplayRaster, ReadingRowsAndWritingOutsideDrawAreRefused) {
    // Without InitScreen or Draw both directions fail, and the reason can be taken afterwards.
    DisplayRaster display;
    uint8_t buffer[12] = {};
    EXPECT_EQ(display.GetRows(buffer, 12, Rect{0, 0, 1, 1}, kFormatThree, 0), kImageFailed);
    EXPECT_EQ(display.TakeLastError(), kReasonNotOffered);
    EXPECT_EQ(display.PutRows(buffer, 12, Rect{0, 0, 1, 1}, kFormatThree, 0), kImageFailed);
    EXPECT_EQ(display.TakeLastError(), kReasonNotOffered);
}

TEST(DisplayRaster, PaletteSurfaceGetsMappedIndexes) {
    PaletteSurface surface;
    DisplayRaster display;
    ASSERT_EQ(display.InitScreen(surface, nullptr), kImageOk);
    ASSERT_TRUE(display.HasScreenPalette());
    ASSERT_EQ(surface.realised.size(), 768u);
    // Entry 215 is white, so its red byte is 255; entry 255 is the last red, 238.
    EXPECT_EQ(surface.realised[3 * 215], 255);
    EXPECT_EQ(surface.realised[3 * 255], 238);

    // Wider than one tile, so a row goes out in pieces through the one row buffer.
    DibRaster picture = RgbPicture(200, 2, 255, 255, 255);
    ASSERT_EQ(display.Draw(surface, Rect{1, 2, 201, 4}, picture, All(picture)), kImageOk);
    // 200 x 2 pixels: the white picture maps to cube index 215, which the surface turns into 40,
    // and no blue-green-red rows are sent at all.
    ASSERT_EQ(surface.values_.size(), 400u);
    for (const auto& [at, value] : surface.values_) EXPECT_EQ(value, 255 - 215);
    EXPECT_EQ(surface.values_.begin()->first, (std::pair<int, int>{1, 2}));
    EXPECT_EQ(surface.rows, 0);

    display.ReleaseScreen();
    EXPECT_FALSE(display.HasScreenPalette());
}

TEST(DisplayRaster, GivenPaletteIsRealisedInsteadOfTheDefault) {
    PaletteSurface surface;
    Palette grey(2);
    grey.entries[0] = {1, 2, 3};
    grey.entries[1] = {200, 200, 200};
    DisplayRaster display;
    ASSERT_EQ(display.InitScreen(surface, &grey), kImageOk);
    EXPECT_EQ(std::vector<uint8_t>(surface.realised.begin(), surface.realised.begin() + 6),
              (std::vector<uint8_t>{1, 2, 3, 200, 200, 200}));
    // The third entry was never given, so it is realised as black.
    EXPECT_EQ(surface.realised[6], 0);
}
