#pragma once
// A write-only image whose rows go straight to a drawing surface: thumbnails are drawn by
// copying them into it. On a 256-colour palette surface it converts pictures to palette
// indexes and translates those to the surface's pixel values; on any other surface it hands
// over blue-green-red rows.
#include <cstdint>
#include <memory>
#include <vector>

#include "common/drawing_device.h"
#include "raster/raster_image.h"

// The palette used on palette surfaces when none is given: a 6 x 6 x 6 colour cube, then
// ten greys, blues, greens and reds in the steps of 17 that the cube lacks.
Palette DefaultDisplayPalette();

class DisplayRaster : public RasterImage {
public:
    DisplayRaster();
    ~DisplayRaster() override;

    // Always refused: 8 with reason 3.
    int GetRows(uint8_t* buffer, int stride, const Rect& rect, ChannelFormat format,
                int flags) override;
    int PutRows(const uint8_t* buffer, int stride, const Rect& rect, ChannelFormat format,
                int flags) override;

    // Prepares for `screen`: on a palette surface takes a copy of `palette` (or the default
    // display palette), realises it and reads the index map. 0, or 2 when memory is short.
    virtual int InitScreen(DrawingDevice& screen, const Palette* palette);
    virtual void ReleaseScreen();
    // Draws `sourceRect` of `source` scaled into `rect` of `device`; the copy's result.
    virtual int Draw(DrawingDevice& device, const Rect& rect, RasterImage& source,
                     const Rect& sourceRect);
    // Realises the screen palette on `device`; the number of entries realised.
    virtual int RealizeInto(DrawingDevice& device);
    virtual void LoadPalette(const Palette& palette);

    bool HasScreenPalette() const { return hasScreenPalette_; }
    const uint8_t* IndexMap() const { return indexMap_; }

private:
    DrawingDevice* device_ = nullptr;  // during Draw only
    bool hasScreenPalette_ = false;
    std::vector<uint8_t> screenPalette_;  // red-green-blue bytes of the realised palette
    std::vector<uint8_t> rowValues_;      // one row of surface values, reused
    int originX_ = 0;
    int originY_ = 0;
    uint8_t indexMap_[256] = {};
};
