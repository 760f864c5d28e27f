#pragma once
// What a photo page controller needs of its page.
#include <cstdint>

#include "common/rect.h"

class PageWindow {
public:
    virtual ~PageWindow() = default;
    // Delivers a page message (page_messages.h) synchronously and returns the page's answer.
    // Called on the window's thread only.
    virtual intptr_t SendPageMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;
    // Marks `rect` for repainting with erasing. Also called from the thumbnail thread, so the
    // window must take it from any thread.
    virtual void InvalidateRect(const Rect& rect) = 0;
    // Client rectangle of grid cell `cell` (0 to 19), read once when the controller attaches.
    virtual Rect CellRect(int cell) = 0;
};
