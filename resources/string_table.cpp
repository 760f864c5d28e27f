/*
 * Holds each string resource with its id in a constant table, checks at compile time that the ids
 * strictly ascend, and returns a resource's text by id through a linear scan.
 */
#include "resources/string_table.h"

namespace {

struct StringResource {
    // The number that the header's kIds constants name.
    int id;
    // These views refer to string literals, so the views LoadResourceString returns stay valid for
    // the whole run.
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
    {1000, "Operation"},
    {1001, "Connect to Camera"},
    {1002, "Transfer Photo"},
    {1003, "Load Thumbnails"},
    {1004, "Erase Photo"},
    {1005, "Save Photo"},
    {1006, "Upload Photo"},
    {1007, "Download Photo"},
    {1008, "Open Photo Folder"},
    {1010, "Print Photo"},
    {1500, "Processing..."},
    {1501, "Openning photo folder..."},
    {1502, "Connecting to camera..."},
    {1503, "Transferring photo %1 of %2..."},
    {1504, "Loading thumbnail #%1..."},
    {1505, "Erasing photo #%1..."},
    {1506, "Saving photo %1 of %2..."},
    {1507, "Uploading photo %1 of %2..."},
    {1508, "Canceling operation..."},
    {1509, "Downloading photo #%1..."},
    {1510, "Printing photo %1 of %2..."},
    {2001, "Only the first photo you selected can be transfered to the application.  Do you wish to continue?"},
    {2002, "Only the first %1 photos you selected can be transfered to the application.  Do you wish to continue?"},
    {2003, "Error saving photo #%1.  Disk may be write-protected or full."},
    {2004, "Photo #%1 is corrupt."},
    {2005, "Cannot perform the last operation because the system is running low on memory."},
    {2008, "Camera not responding.  Please make sure that it is powered on, set in play mode, connected to the computer and try again."},
    {2009, "Camera is not in play mode.  Please set the camera in play mode and try again."},
    {2010, "Camera is busy performing other operation."},
    {2011, "Unknown Error!!!"},
    {3000, "Do you want to permanently erase the selected photos?"},
    {3001, "%1 \nalready exists.  Do you want to replace the existing file."},
};

// Using >= fails the check on a duplicate as well as on a drop: ids 8 then 12 pass, while 12 then
// 12 or 12 then 8 fail.
constexpr bool IdsAscend() {
    for (size_t i = 1; i < std::size(kStrings); ++i) {
        if (kStrings[i - 1].id >= kStrings[i].id) return false;
    }
    return true;
}
static_assert(IdsAscend(), "string resource ids must be unique and ascending");

}  // namespace

// Entries are compared in order until one matches; an id in a gap, such as 9, falls through to the
// empty view.
std::string_view LoadResourceString(int id) {
    for (const StringResource& entry : kStrings) {
        if (entry.id == id) return entry.text;
    }
    return {};
}
