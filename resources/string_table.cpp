#include "resources/string_table.h"

namespace {

struct StringResource {
    int id;
    std::string_view text;
};

// One resource a line, ids ascending.
constexpr StringResource kStrings[] = {
    {0, "VARNO"},
    {1, "VARNO Digital Cameras"},
    {2, "VARNO Digital Camera v3.1"},
    {3, "3.1"},
    {4, "&OK"},
    {5, "&No"},
    {6, "&Yes"},
    {7, "&Help"},
    {8, "&Erase All"},
    {12, "Windows Bitmap (*.bmp)|*.bmp|Tagged Image File Format (*.tif)|*.tif|JPEG File Interchange Format (*.jpg)||"},
    {1008, "Open Photo Folder"},
    {1508, "Canceling operation..."},
    {2003, "Error saving photo #%1.  Disk may be write-protected or full."},
    {2004, "Photo #%1 is corrupt."},
    {2005, "Cannot perform the last operation because the system is running low on memory."},
    {2008, "Camera not responding.  Please make sure that it is powered on, set in play mode, connected to the computer and try again."},
    {2009, "Camera is not in play mode.  Please set the camera in play mode and try again."},
    {2010, "Camera is busy performing other operation."},
    {2011, "Unknown Error!!!"},
};

constexpr bool IdsAscend() {
    for (size_t i = 1; i < std::size(kStrings); ++i) {
        if (kStrings[i - 1].id >= kStrings[i].id) return false;
    }
    return true;
}
static_assert(IdsAscend(), "string resource ids must be unique and ascending");

}  // namespace

std::string_view LoadResourceString(int id) {
    for (const StringResource& entry : kStrings) {
        if (entry.id == id) return entry.text;
    }
    return {};
}
