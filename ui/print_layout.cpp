/*
 * Turns a size in inches into printer-pixel rectangles: a picture centred on the page or in a
 * cell, the longer side for one picture per page, and a five-column grid of thumbnail cells. Each
 * inch value is multiplied by the page's pixels per inch and truncated by the int conversion.
 */
#include "ui/print_layout.h"

#include <algorithm>

Rect CentredPrintRect(const PrintPage& page, double inches, int w, int h) {
    // The cell is the whole printable area.
    return CentredPrintRect(page, Rect{0, 0, int16_t(page.width), int16_t(page.height)}, inches,
                            w, h);
}

Rect CentredPrintRect(const PrintPage& page, const Rect& cell, double inches, int w, int h) {
    int printedWidth = 0, printedHeight = 0;
    // The longer side gets the full length and the other side is scaled. Example: a 400 x 300
    // picture at 2 inches and 300 dpi gives 600 x 450. A 0 x 0 picture takes this branch and gets
    // 0 x 0.
    if (w >= h) {
        printedWidth = int(inches * page.pixelsPerInchX);
        printedHeight = w > 0 ? int(h * inches * page.pixelsPerInchY / w) : 0;
    } else {
        printedHeight = int(inches * page.pixelsPerInchY);
        printedWidth = int(w * inches * page.pixelsPerInchX / h);
    }
    // The margin is split evenly, and it becomes negative when the picture is larger than the
    // cell.
    int left = cell.x0 + (cell.Width() - printedWidth) / 2;
    int top = cell.y0 + (cell.Height() - printedHeight) / 2;
    return Rect{int16_t(left), int16_t(top), int16_t(left + printedWidth),
                int16_t(top + printedHeight)};
}

double PictureInches(const PrintPage& page, double largest) {
    // A page without a resolution gives 0 inches.
    if (page.pixelsPerInchX <= 0 || page.pixelsPerInchY <= 0) return 0;
    // Example: a 2400 x 3300 page at 300 dpi with `largest` 10 gives min(10, 8, 11), which is 8.
    return std::min({largest, double(page.width) / page.pixelsPerInchX,
                     double(page.height) / page.pixelsPerInchY});
}

Rect ThumbnailSheet::Cell(int k) const {
    // Cells fill row by row: k 7 is row 1, column 2.
    int row = k / kSheetColumns, column = k % kSheetColumns;
    int x = left + column * cellWidth, y = top + row * cellHeight;
    return Rect{int16_t(x), int16_t(y), int16_t(x + cellWidth), int16_t(y + cellHeight)};
}

ThumbnailSheet LayOutThumbnails(const PrintPage& page, double largestCell, int count) {
    ThumbnailSheet sheet;
    if (page.pixelsPerInchX <= 0 || page.pixelsPerInchY <= 0) return sheet;
    sheet.cellInches =
        std::min(largestCell, double(page.width) / page.pixelsPerInchX / kSheetColumns);
    // Five sixths as a fraction, so that a 1.2-inch cell gives a thumbnail of exactly 1 inch.
    sheet.thumbInches = sheet.cellInches * 5.0 / 6.0;
    sheet.cellWidth = int(sheet.cellInches * page.pixelsPerInchX);
    sheet.cellHeight = int(sheet.cellInches * page.pixelsPerInchY);
    // A page lower than one cell still takes a row, rather than no pictures at all.
    sheet.rowsPerPage = sheet.cellHeight > 0 ? std::max(1, page.height / sheet.cellHeight) : 1;
    sheet.picturesPerPage = sheet.rowsPerPage * kSheetColumns;
    // This rounds up: 12 pictures per page and 13 pictures give 2 pages, and 0 pictures give 0
    // pages.
    sheet.pages = (sheet.picturesPerPage + count - 1) / sheet.picturesPerPage;
    // The margins split the space the grid leaves over, so the grid is centred.
    sheet.left = (page.width - kSheetColumns * sheet.cellWidth) / 2;
    sheet.top = (page.height - sheet.rowsPerPage * sheet.cellHeight) / 2;
    return sheet;
}
