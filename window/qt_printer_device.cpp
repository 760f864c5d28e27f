/*
 * Draws the page controller's output on a QPrinter through one QPainter that is opened when the
 * device is made and closed when it is destroyed. Lines, fills and BGR rows go through the painter
 * surface with a print palette, while whole pictures are scaled into place here. Page size is the
 * printer's paintable area in device pixels.
 */
#include "window/qt_printer_device.h"

#include <QImage>
#include <QPrinter>

namespace {

QPalette PrintPalette() {
    // Paper is white; thumbnails' frames print in greys whatever the screen's scheme.
    QPalette palette;
    palette.setColor(QPalette::Button, Qt::white);
    palette.setColor(QPalette::Light, QColor(224, 224, 224));
    palette.setColor(QPalette::Shadow, QColor(64, 64, 64));
    palette.setColor(QPalette::WindowText, Qt::black);
    return palette;
}

}  // namespace

QtPrinterDevice::QtPrinterDevice(QPrinter& printer)
    : printer_(printer), surface_(painter_, PrintPalette()) {
    painter_.begin(&printer_);
}

QtPrinterDevice::~QtPrinterDevice() {
    if (painter_.isActive()) painter_.end();
}

int QtPrinterDevice::PageWidth() const {
    return printer_.pageLayout().paintRectPixels(printer_.resolution()).width();
}

int QtPrinterDevice::PageHeight() const {
    return printer_.pageLayout().paintRectPixels(printer_.resolution()).height();
}

int QtPrinterDevice::PixelsPerInchX() const { return printer_.logicalDpiX(); }

int QtPrinterDevice::PixelsPerInchY() const { return printer_.logicalDpiY(); }

int QtPrinterDevice::StartPage() {
    // Every page call returns 0 once the printer could not be opened for painting.
    if (!painter_.isActive()) return 0;
    // The painter opened the first page; every later one is asked for.
    if (pagesStarted_++ > 0 && !printer_.newPage()) return 0;
    return 1;
}

// Closes nothing itself: a page ends with the next StartPage's newPage, or when the destructor
// ends the painter.
int QtPrinterDevice::EndPage() { return painter_.isActive() ? 1 : 0; }

void QtPrinterDevice::StretchRgb(const Rect& target, int width, int height, const uint8_t* rows,
                                 int stride) {
    if (width <= 0 || height <= 0) return;
    // The image wraps the caller's rows without copying, three bytes per pixel in R, G, B order
    // with stride bytes per row, so the rows need only last for this call.
    QImage picture(rows, width, height, stride, QImage::Format_RGB888);
    painter_.setRenderHint(QPainter::SmoothPixmapTransform);
    painter_.drawImage(ToQRect(target), picture);
}
