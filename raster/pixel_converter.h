#pragma once
#include <cstdint>
#include <memory>

#include "raster/palette.h"
#include "raster/pixel_kind.h"
#include "raster/scratch_buffer.h"

// Converts rows of pixels of one kind into another. This base class is the converter of the
// pairs that have no conversion: it leaves the destination untouched.
class PixelConverter {
public:
    virtual ~PixelConverter();
    // Converts `rows` rows of `width` pixels. Row r starts at source + r x sourceStride and at
    // destination + r x destinationStride; within a row, pixels are sourceStep and
    // destinationStep bytes apart (bilevel rows are packed). `firstRow` is the image row of
    // the first row, for the dither patterns. Source and destination may be the same rows when
    // both kinds have pixels of the same size and the steps are equal. The source is never
    // written. Returns false, destination untouched, when memory for intermediate rows or for
    // the palette's nearest-colour table cannot be had, or a step is narrower than its pixel.
    virtual bool Convert(const uint8_t* source, uint8_t* destination, int rows, int width,
                         int firstRow, int sourceStride, int destinationStride, int sourceStep,
                         int destinationStep);

protected:
    ScratchBuffer scratch_;  // intermediate rows; grows to rows x width x bytes, never shrinks
};

// Conversion modes, choosing how colours are reduced to a palette or to black and white; any
// other value orders them by a fixed pattern (colour cube, ordered screen).
constexpr int kReduceNearest = 0;    // nearest palette colour; plain threshold
constexpr int kReduceDiffusion = 2;  // error diffusion

// Returns the converter from one kind (and palette) to another, or nullptr for a kind above
// 10, a pair without a converter, a palette kind without its palette, or short memory.
// Neither palette is owned; both must outlive the converter.
std::unique_ptr<PixelConverter> CreateConverter(PixelKind fromKind, const Palette* fromPalette,
                                                PixelKind toKind, const Palette* toPalette,
                                                int mode);
