#pragma once
#include "raster/raster_image.h"
#include "raster/samplers.h"
#include "raster/scratch_buffer.h"

// Presents another image at another width and height. Reads sample the source through the
// forward sampler (view from source); writes sample the written pixels into the source
// through the backward sampler (source from view).
class ScaledView : public RasterImage {
public:
    ScaledView() = default;
    ScaledView(const ScaledView&) = delete;
    ~ScaledView() override;

    // Palette images get nearest sampling, other kinds bilinear. Returns 0, or 2 when a
    // sampler cannot be built. The source must outlive the view.
    int Init(RasterImage& image, int viewWidth, int viewHeight);
    // With samplers the caller made and keeps; they must fit the source and each other.
    int Init(RasterImage& image, NearestSampler& forwardSampler, NearestSampler& backwardSampler);

    int GetRows(uint8_t* buffer, int stride, const Rect& rect, ChannelFormat format,
                int flags) override;
    int PutRows(const uint8_t* buffer, int stride, const Rect& rect, ChannelFormat format,
                int flags) override;

    NearestSampler* forward = nullptr;
    NearestSampler* backward = nullptr;
    bool ownsSamplers = false;

private:
    void ReleaseSamplers();
    void Present(RasterImage& image, int viewWidth, int viewHeight);
    // Bytes per sample for a transfer of the rect in the format; 0 after recording why not.
    int SampleBytes(const Rect& rect, ChannelFormat format);

    ScratchBuffer samples_;
};
