#pragma once
// The controls of a Camera or Folder page as its page model drives them; the window
// implements this over its widgets. Control ids are those of page_messages.h.
#include <cstdint>
#include <string>

#include "common/rect.h"

// An open-file dialog's request.
struct FileChoiceRequest {
    std::string title;
    std::string filter;       // "Image File Formats (*.cam;*.bmp;*.jpg;*.tif)"
    std::string defaultName;  // "ZTC00000"
    std::string folder;       // where the dialog starts
};

class PageControls {
public:
    virtual ~PageControls() = default;
    virtual void ShowControl(int id, bool shown) = 0;
    virtual void EnableControl(int id, bool enabled) = 0;
    virtual bool IsControlEnabled(int id) = 0;
    virtual void SetControlText(int id, const std::string& text) = 0;
    virtual void SetFocus(int id) = 0;
    // Whether the keyboard focus is on a control of this page.
    virtual bool FocusInsidePage() = 0;
    // List controls.
    virtual void ClearList(int id) = 0;
    virtual void AddListEntry(int id, const std::string& text) = 0;
    virtual void SelectListEntry(int id, int index) = 0;
    // The selected entry's text; empty when none is selected.
    virtual std::string SelectedListEntry(int id) = 0;
    // The grid's scroll bar.
    virtual void SetScrollRange(int maxRow) = 0;
    virtual void SetScrollPosition(int row) = 0;
    // 0 both arrows enabled, 1 up disabled, 2 down disabled, 3 both disabled.
    virtual void EnableScrollArrows(int arrows) = 0;
    // Queues a page message; the window hands it to the page model's HandleMessage later.
    virtual void PostPageMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;
    virtual void SetWaitCursor(bool waiting) = 0;
    // Marks `rect` for repainting; callable from any thread.
    virtual void InvalidateRect(const Rect& rect) = 0;
    // Client rectangle of a control.
    virtual Rect ControlRect(int id) = 0;
    // Shows an open-file dialog; false when the user cancels.
    virtual bool ChooseFile(const FileChoiceRequest& request, std::string& path) = 0;
};
