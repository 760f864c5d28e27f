#pragma once
#include "raster/raster_image.h"

// Presents a rectangle of another image: the view is the rectangle's size and every access is
// offset by its origin. Parts of the rectangle outside the image follow the image's clipping.
class RectView : public RasterImage {
public:
    // Returns 0, or 2 for an empty rectangle or one wider or taller than an image can be. The
    // image must outlive the view.
    int Init(RasterImage& image, const Rect& rect);
    int GetRows(uint8_t* buffer, int stride, const Rect& rect, ChannelFormat format,
                int flags) override;
    int PutRows(const uint8_t* buffer, int stride, const Rect& rect, ChannelFormat format,
                int flags) override;

    Rect area;  // the presented rectangle, in the image's coordinates

private:
    Rect InImage(const Rect& rect) const;
};
