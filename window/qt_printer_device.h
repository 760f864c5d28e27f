/*
 * Puts the printer behind the PrinterDevice interface: drawing calls forward to a PainterSurface
 * built over the device's own painter, and page calls go to the QPrinter, which the caller owns
 * and which must outlive the device.
 */
#pragma once
// A printer (or a PDF file) as the page controller prints on it.
#include <QPainter>
#include <memory>

#include "ui/printer_device.h"
#include "window/painter_drawing.h"

class QPrinter;

class QtPrinterDevice : public PrinterDevice {
public:
    explicit QtPrinterDevice(QPrinter& printer);
    ~QtPrinterDevice() override;

    // Whether the printer could be opened for painting.
    bool Ready() const { return painter_.isActive(); }

    void DrawLine(int x0, int y0, int x1, int y1) override { surface_.Line(x0, y0, x1, y1); }
    void FillSolid(const Rect& rect, SystemColour colour) override { surface_.Fill(rect, colour); }
    void PutBgrRow(int x, int y, int width, const uint8_t* bgr) override {
        surface_.BgrRow(x, y, width, bgr);
    }
    int PageWidth() const override;
    int PageHeight() const override;
    int PixelsPerInchX() const override;
    int PixelsPerInchY() const override;
    int StartPage() override;
    int EndPage() override;
    void StretchRgb(const Rect& target, int width, int height, const uint8_t* rows,
                    int stride) override;

private:
    QPrinter& printer_;
    // Declared before surface_, so it is already constructed when surface_ is built from it.
    QPainter painter_;
    PainterSurface surface_;
    // Counts StartPage calls made while painting; only a count above zero asks for a new page.
    int pagesStarted_ = 0;
};
