#pragma once
#include "common/progress.h"
#include "common/rect.h"
#include "raster/raster_image.h"

// Copies the whole source into the whole destination, block by block through the images' own
// rectangle operations: through a ScaledView when the sizes differ and a KindView when the
// kinds (or palettes) differ. `channels` names what to copy (bits 0-3 colour channels, 128
// the mask plane, copied first); `blend` goes to every PutRect. Returns 0; 1 when `progress`
// says the user cancelled (blocks already copied stay); 2 when a buffer or view cannot be
// had; otherwise the first failing code of the images' operations.
int CopyImage(RasterImage& destination, RasterImage& source, ChannelFormat channels, int blend,
              CProgressFunction* progress);

// Copies between sub-rectangles; rects other than the whole image go through a RectView.
int CopyRect(RasterImage& destination, const Rect& destinationRect, RasterImage& source,
             const Rect& sourceRect, ChannelFormat channels, int blend,
             CProgressFunction* progress);
