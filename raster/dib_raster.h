#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/memory_block.h"
#include "raster/dib_header.h"
#include "raster/raster_image.h"

// A RasterImage stored as a packed device-independent bitmap in one movable memory block:
// `prefix` reserved bytes, the 40-byte header, the colour table, then the rows bottom first.
class DibRaster : public RasterImage {
public:
    DibRaster() = default;
    DibRaster(const DibRaster& other);
    ~DibRaster() override;

    std::unique_ptr<RasterImage> Clone() const override;
    int Create(PixelKind kind, int width, int height, const Palette* palette) override;
    int GetRows(uint8_t* buffer, int stride, const Rect& rect, ChannelFormat format,
                int flags) override;
    int PutRows(const uint8_t* buffer, int stride, const Rect& rect, ChannelFormat format,
                int flags) override;

    // Takes over the block when it holds a usable bitmap; a refused block stays the caller's.
    virtual int AttachDib(MemoryBlock handle);
    // Becomes a copy of any image: its kind, size, palette, resolution and colour channels.
    // A failed copy frees what it created and returns the copy's code.
    virtual int CopyFrom(RasterImage& image);
    virtual void Free();
    virtual uint8_t* LockBits();
    virtual void UnlockBits();
    // Hands the block over to the caller; the image is left without one.
    virtual MemoryBlock DetachDib();

    UniqueBlock dib;
    size_t prefix = 0;
    size_t tableOffset = 0;
    size_t bitsOffset = 0;
    size_t stride = 0;

private:
    // Whether the rect lies inside and the format is one the stored rows serve unconverted.
    bool RowsFit(const Rect& rect, ChannelFormat format) const;
    // Moves the rect's rows between a buffer and the stored rows, in the direction given.
    int MoveRows(uint8_t* buffer, int bufferStride, const Rect& rect, ChannelFormat format,
                 bool toBuffer);
};
