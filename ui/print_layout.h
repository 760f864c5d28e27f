#pragma once
// Where printed pictures and sheets of thumbnails go on a page. Sizes are worked out in
// inches in floating point and truncated toward zero when they become printer pixels.
#include "common/rect.h"

struct PrintPage {
    int width = 0;  // printable area in pixels
    int height = 0;
    int pixelsPerInchX = 0;
    int pixelsPerInchY = 0;
};

// A picture of w x h pixels printed with its longer side `inches` long, centred on the page
// (or, with `cell`, in that rectangle).
Rect CentredPrintRect(const PrintPage& page, double inches, int w, int h);
Rect CentredPrintRect(const PrintPage& page, const Rect& cell, double inches, int w, int h);

// The longer side of a picture printed one to a page: at most `largest` inches and never more
// than the page is wide or high.
double PictureInches(const PrintPage& page, double largest);

// A sheet of thumbnails in five columns.
struct ThumbnailSheet {
    double cellInches = 0;   // square cell
    double thumbInches = 0;  // longer side of a thumbnail: five sixths of the cell
    int cellWidth = 0;       // pixels
    int cellHeight = 0;
    int rowsPerPage = 0;
    int picturesPerPage = 0;
    int pages = 0;
    int left = 0;  // margins that centre the grid
    int top = 0;

    // The cell of the k-th picture on its page.
    Rect Cell(int k) const;
};

constexpr int kSheetColumns = 5;

// `largestCell` inches at most; `count` pictures.
ThumbnailSheet LayOutThumbnails(const PrintPage& page, double largestCell, int count);
