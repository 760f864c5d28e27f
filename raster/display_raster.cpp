/*
 * Implements the write-only display raster, whose rows go to a drawing surface only while Draw is
 * running. InitScreen decides once per surface whether the palette path is used: it loads a copy
 * of the palette into screenPalette_, realises it and reads the surface's index map. Draw then
 * points device_ at the target surface, sizes the raster to the target rectangle and copies the
 * source into itself, so the copy's writes land in PutRows. PutRows either translates palette
 * indexes through indexMap_ into surface values, or passes blue-green-red rows through unchanged.
 */
#include "raster/display_raster.h"

#include <algorithm>
#include <new>

#include "raster/image_copy.h"

namespace {

// Only surfaces reporting exactly this palette size get the palette path; it is also the entry
// count of screenPalette_, which therefore always holds 768 bytes.
constexpr int kPaletteScreenSize = 256;
// The multiples of 17 that the 51-step colour cube lacks.
constexpr uint8_t kRampSteps[10] = {17, 34, 68, 85, 119, 136, 170, 187, 221, 238};

}  // namespace

// An entry's index is 36 * b + 6 * g + r, so index 51 (b 1, g 2, r 3) is (153, 102, 51). The cube
// fills 0-215, and the four runs of ten fill 216-255 exactly.
Palette DefaultDisplayPalette() {
    Palette palette(256);
    for (int b = 0; b < 6; ++b)
        for (int g = 0; g < 6; ++g)
            for (int r = 0; r < 6; ++r)
                palette.entries[36 * b + 6 * g + r] =
                    RgbTriple{uint8_t(51 * r), uint8_t(51 * g), uint8_t(51 * b)};
    for (int i = 0; i < 10; ++i) {
        uint8_t v = kRampSteps[i];
        palette.entries[216 + i] = RgbTriple{v, v, v};
        palette.entries[226 + i] = RgbTriple{0, 0, v};
        palette.entries[236 + i] = RgbTriple{0, v, 0};
        palette.entries[246 + i] = RgbTriple{v, 0, 0};
    }
    return palette;
}

DisplayRaster::DisplayRaster() = default;

DisplayRaster::~DisplayRaster() {
    ReleaseScreen();
}

int DisplayRaster::GetRows(uint8_t*, int, const Rect&, ChannelFormat, int) {
    return SetError(kReasonNotOffered);
}

int DisplayRaster::PutRows(const uint8_t* buffer, int stride, const Rect& rect,
                           ChannelFormat format, int) {
    // device_ is set only inside Draw, so a call at any other time is refused.
    if (!device_) return SetError(kReasonNotOffered);
    // rect is in the raster's own coordinates, which start at 0; adding the origin places it
    // inside the rectangle Draw was given.
    int x = rect.x0 + originX_;
    int y = rect.y0 + originY_;
    int w = rect.Width();
    if (hasScreenPalette_) {
        // Rows arrive at most a tile wide, so the one row buffer always holds them.
        for (int row = 0; row < rect.Height(); ++row) {
            const uint8_t* indexes = buffer + static_cast<ptrdiff_t>(row) * stride;
            // Each row goes out in pieces of at most TileWidth() values, because InitScreen sized
            // rowValues_ to exactly that.
            for (int left = 0; left < w; left += TileWidth()) {
                int n = std::min(w - left, TileWidth());
                for (int i = 0; i < n; ++i) rowValues_[i] = indexMap_[indexes[left + i]];
                device_->PutDeviceRow(x + left, y + row, n, rowValues_.data());
            }
        }
        return kImageOk;
    }
    // The true-colour path accepts only 3-byte pixels and hands them over as they are.
    if (BytesPerPixel(Resolve(format)) != 3) return SetError(kReasonUnusableBitmap);
    for (int row = 0; row < rect.Height(); ++row)
        device_->PutBgrRow(x, y + row, w, buffer + static_cast<ptrdiff_t>(row) * stride);
    return kImageOk;
}

int DisplayRaster::InitScreen(DrawingDevice& screen, const Palette* given) {
    // Releasing first means a repeat call never keeps the previous surface's palette; on a surface
    // without a 256-entry palette hasScreenPalette_ then stays false and the result is still
    // success.
    ReleaseScreen();
    if (screen.PaletteSize() != kPaletteScreenSize) return kImageOk;
    try {
        palette = given ? std::make_unique<Palette>(*given)
                        : std::make_unique<Palette>(DefaultDisplayPalette());
        rowValues_.assign(TileWidth(), 0);
    } catch (const std::bad_alloc&) {
        palette.reset();
        return kImageNoMemory;
    }
    // Loading must come before realising, since RealizeInto does nothing while screenPalette_ is
    // empty; the index map is read only after the surface has realised the palette.
    LoadPalette(*palette);
    RealizeInto(screen);
    screen.ReadIndexMap(indexMap_);
    hasScreenPalette_ = true;
    return kImageOk;
}

void DisplayRaster::ReleaseScreen() {
    hasScreenPalette_ = false;
    screenPalette_.clear();
    rowValues_.clear();
    palette.reset();
}

int DisplayRaster::Draw(DrawingDevice& device, const Rect& rect, RasterImage& source,
                        const Rect& sourceRect) {
    // The previous pointer is restored afterwards, so PutRows is refused again once the copy
    // returns.
    DrawingDevice* previous = device_;
    device_ = &device;
    // The raster takes the target rectangle's size, so the copy scales the source rectangle to fit
    // it.
    width = int16_t(rect.Width());
    height = int16_t(rect.Height());
    originX_ = rect.x0;
    originY_ = rect.y0;
    if (hasScreenPalette_) {
        RealizeInto(device);
        kind = kKindPalette;
        channels = kFormatOne;
    } else {
        kind = kKindBgr;
        channels = kFormatThree;
    }
    Rect whole{0, 0, width, height};
    // The destination rectangle is the raster's whole area, so no view is made for it; only the
    // source's colour bits are copied, never its mask plane.
    int rc = CopyRect(*this, whole, source, sourceRect, source.channels & 0x0F, 0, nullptr);
    device_ = previous;
    return rc;
}

int DisplayRaster::RealizeInto(DrawingDevice& device) {
    // Zero entries are realised while no palette is loaded.
    if (screenPalette_.empty()) return 0;
    return device.RealizePalette(screenPalette_.data(), int(screenPalette_.size() / 3));
}

void DisplayRaster::LoadPalette(const Palette& source) {
    // Unfilled entries stay (0, 0, 0): a two-entry palette realises as those two colours followed
    // by 254 blacks, and entries past 256 are dropped.
    screenPalette_.assign(size_t(kPaletteScreenSize) * 3, 0);
    auto colours = source.Colours();
    for (size_t i = 0; i < colours.size() && i < size_t(kPaletteScreenSize); ++i) {
        screenPalette_[3 * i] = colours[i].red;
        screenPalette_[3 * i + 1] = colours[i].green;
        screenPalette_[3 * i + 2] = colours[i].blue;
    }
}
