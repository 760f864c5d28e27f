#pragma once
// Samplers map the pixels of a destination of one size onto a source of another.
#include <cstdint>
#include <memory>

#include "common/rect.h"

// Takes the source pixel each destination pixel maps to.
class NearestSampler {
public:
    // Maps a destination of dw x dh pixels onto a source of sw x sh; Valid() tells whether the
    // sizes were usable and the maps could be allocated.
    NearestSampler(int dw, int dh, int sw, int sh);
    NearestSampler(const NearestSampler&) = delete;
    NearestSampler& operator=(const NearestSampler&) = delete;
    virtual ~NearestSampler();

    virtual bool Valid() const;
    // The source samples that a non-empty rect of the destination reads: one column and row
    // more than the mapped pixels, so that right-hand and lower neighbours are always there.
    Rect SourceSpan(const Rect& rect) const;
    // Fills the destination pixels of `rect` (`bpp` bytes each) from source samples that hold
    // the source spans of that rect, their first pixel being source pixel (sourceX, sourceY).
    virtual void Sample(const uint8_t* source, int sourceStride, int sourceX, int sourceY,
                        uint8_t* destination, int destinationStride, const Rect& rect,
                        int bpp) const;

    int destWidth;
    int destHeight;
    int sourceMaxX;  // source width - 1
    int sourceMaxY;  // source height - 1
    // Source column of each destination column, and row of each row; one extra entry each.
    std::unique_ptr<int16_t[]> xMap;
    std::unique_ptr<int16_t[]> yMap;
};

// Blends the four source pixels around each mapped position.
class BilinearSampler : public NearestSampler {
public:
    BilinearSampler(int dw, int dh, int sw, int sh);

    bool Valid() const override;
    void Sample(const uint8_t* source, int sourceStride, int sourceX, int sourceY,
                uint8_t* destination, int destinationStride, const Rect& rect,
                int bpp) const override;

    // Weight of the left-hand (upper) sample of each destination column (row), in 128ths.
    std::unique_ptr<uint8_t[]> xWeight;
    std::unique_ptr<uint8_t[]> yWeight;
};
