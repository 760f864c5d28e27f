#pragma once
#include <memory>

#include "raster/pixel_converter.h"
#include "raster/raster_image.h"
#include "raster/scratch_buffer.h"

// Whether presenting the image as `kind` (with `palette` for the palette kind) takes a
// conversion: the kinds differ, or both are palette kinds with different palettes.
bool NeedsConversion(const RasterImage& image, PixelKind kind, const Palette* palette);

// Presents another image in another pixel kind: reads pass the source's rows through the
// forward converter, writes pass through the backward converter into the source. Without
// converters the view passes calls straight to the source.
class KindView : public RasterImage {
public:
    // Returns 0; 8 with reason 2 for the palette kind without a palette; 2 when a converter
    // cannot be built. The source (and its palette) must outlive the view.
    int Init(RasterImage& image, PixelKind viewKind, const Palette* viewPalette, int mode);
    int GetRows(uint8_t* buffer, int stride, const Rect& rect, ChannelFormat format,
                int flags) override;
    int PutRows(const uint8_t* buffer, int stride, const Rect& rect, ChannelFormat format,
                int flags) override;

    std::unique_ptr<PixelConverter> forward;   // source kind to view kind, or none
    std::unique_ptr<PixelConverter> backward;  // view kind to source kind, or none

private:
    // Reads the rect's rows of the source in its own layout into the scratch area; returns
    // their address and row length, or nullptr with the failing code in `rc`.
    uint8_t* SourceRows(const Rect& rect, int flags, int* rowBytes, int* rc);

    ScratchBuffer sourceRows_;
};
