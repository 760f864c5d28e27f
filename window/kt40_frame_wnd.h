#pragma once
// The acquisition window: a fixed 600 x 400 frame without a maximise box whose client area is the
// property sheet, with the progress strip along its bottom. Page messages from the TWAIN side go
// to the active page.
#include <cstdint>

#include "window/np_ds_frame_wnd.h"

class KT40Sheet;
class ProgressHub;
class ProgressStripWidget;
struct PageContext;

// What answers the page messages 0x410 to 0x414 for one page.
class PageMessageTarget {
public:
    virtual ~PageMessageTarget() = default;
    virtual intptr_t PageMessage(unsigned message, uintptr_t wParam, intptr_t lParam) = 0;
};

class KT40FrameWnd : public NPDSFrameWnd {
public:
    KT40FrameWnd(const PageContext& context, std::function<void()> closeRequest);
    ~KT40FrameWnd() override;

    KT40Sheet* Sheet() const { return sheet_; }
    ProgressStripWidget* Strip() const { return strip_; }
    // Sends a page message to the active page and returns its answer (0 when it has none).
    intptr_t SendToActivePage(unsigned message, uintptr_t wParam, intptr_t lParam);
    static constexpr int kWidth = 600;
    static constexpr int kHeight = 400;

protected:
    bool Busy() const override;

private:
    KT40Sheet* sheet_;
    ProgressStripWidget* strip_;
    ProgressHub& hub_;
    PageMessageTarget* targets_[2] = {};
};
