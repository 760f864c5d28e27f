#pragma once
#include "common/progress.h"
#include "raster/raster_image.h"

// Result of CopyStoredRows when the images need the general copy.
constexpr int kNotStoredRowCopy = -1;

// The copy between two bitmap rasters that hold the same kind and palette, done straight from
// stored row to stored row: rows of equal size are copied as they are stored, rows of another
// size are sampled from the source's stored rows into the destination's. Nothing is exchanged
// or converted, since both store the same bytes in the same order and the samplers work byte
// by byte; the result equals the general copy's. Progress is reported per band of 128 rows,
// with a cancel query after each band. Returns kNotStoredRowCopy, having done nothing, for any
// other pair of images or request (blending, the mask plane, single channels, scaled bilevel
// rows, a source narrower or lower than two pixels when scaled).
int CopyStoredRows(RasterImage& destination, RasterImage& source, ChannelFormat channels,
                   int blend, CProgressFunction* progress);
