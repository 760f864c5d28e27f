/*
 * Offsets a view's row reads and writes by its rectangle's origin and passes them to the viewed
 * image's clipping routines, after checking the rect against the view's own size.
 */
#include "raster/rect_view.h"

#include <cstdint>

int RectView::Init(RasterImage& image, const Rect& rect) {
    // Cleared first, so a refused rectangle leaves the view detached and its row calls fail.
    source = nullptr;
    if (rect.Empty() || rect.Width() > INT16_MAX || rect.Height() > INT16_MAX)
        return kImageNoMemory;
    CopyAttributes(image);
    width = static_cast<int16_t>(rect.Width());
    height = static_cast<int16_t>(rect.Height());
    area = rect;
    source = &image;
    return kImageOk;
}

// A rect inside the view ends inside `area`, so the offset coordinates stay in range.
Rect RectView::InImage(const Rect& rect) const {
    // E.g. origin (10, 20) turns view rect (0,0)-(2,2) into (10,20)-(12,22).
    return Rect{static_cast<int16_t>(rect.x0 + area.x0), static_cast<int16_t>(rect.y0 + area.y0),
                static_cast<int16_t>(rect.x1 + area.x0), static_cast<int16_t>(rect.y1 + area.y0)};
}

int RectView::GetRows(uint8_t* buffer, int stride, const Rect& rect, ChannelFormat format,
                      int flags) {
    if (!source || !Covers(rect)) return SetError(kReasonNotOffered);
    return source->GetRectClipped(buffer, stride, InImage(rect), Resolve(format), flags);
}

int RectView::PutRows(const uint8_t* buffer, int stride, const Rect& rect, ChannelFormat format,
                      int flags) {
    if (!source || !Covers(rect)) return SetError(kReasonNotOffered);
    return source->PutRectClipped(buffer, stride, InImage(rect), Resolve(format), flags);
}
