#pragma once
#include <cstdint>
#include <memory>

#include "common/rect.h"
#include "raster/palette.h"
#include "raster/pixel_kind.h"

// Result codes of image operations.
constexpr int kImageOk = 0;
constexpr int kImageCancelled = 1;
constexpr int kImageNoMemory = 2;
constexpr int kImageFailed = 8;  // reason in lastError
// Reasons recorded with kImageFailed.
constexpr int kReasonUnusableBitmap = 2;
constexpr int kReasonNotOffered = 3;

// An abstract rectangle of pixels, read and written in rectangles of rows in a caller-chosen
// channel layout. Buffers hold rows top first, `stride` bytes apart.
class RasterImage {
public:
    RasterImage() = default;
    RasterImage(const RasterImage& other);
    RasterImage& operator=(const RasterImage&) = delete;

    virtual std::unique_ptr<RasterImage> Clone() const;
    virtual ~RasterImage();
    virtual int Create(PixelKind kind, int width, int height, const Palette* palette);
    virtual int GetRect(uint8_t* buffer, int stride, const Rect& rect, ChannelFormat format,
                        int flags);
    virtual int PutRect(const uint8_t* buffer, int stride, const Rect& rect,
                        ChannelFormat format, int flags, int blend);
    virtual int TileWidth() const;
    virtual int TileHeight() const;
    virtual int GetRectClipped(uint8_t* buffer, int stride, const Rect& rect,
                               ChannelFormat format, int flags);
    virtual int PutRectClipped(const uint8_t* buffer, int stride, const Rect& rect,
                               ChannelFormat format, int flags);
    virtual int GetRows(uint8_t* buffer, int stride, const Rect& rect, ChannelFormat format,
                        int flags);
    virtual int PutRows(const uint8_t* buffer, int stride, const Rect& rect, ChannelFormat format,
                        int flags);
    virtual void CopyAttributes(const RasterImage& other);
    virtual int FillRowWhite(uint8_t* row, int width, ChannelFormat format);
    virtual int FillBytesWhite(uint8_t* row, int count);

    int SetError(int code);
    int TakeLastError();
    // Whether the rect lies wholly inside the image.
    bool Covers(const Rect& rect) const {
        return rect.x0 >= 0 && rect.y0 >= 0 && rect.x1 <= width && rect.y1 <= height;
    }

    PixelKind kind = kKindRgb;
    int16_t width = 0;
    int16_t height = 0;
    int16_t resolution = 75;  // dots per inch
    ChannelFormat channels = 0;
    std::unique_ptr<Palette> palette;
    RasterImage* source = nullptr;  // the image a view presents; not owned
    int lastError = 0;

protected:
    // Format 0 stands for the image's own channel set.
    ChannelFormat Resolve(ChannelFormat format) const { return format ? format : channels; }
};
