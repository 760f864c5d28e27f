#pragma once
// Reducers turn rows of colour or grey pixels into palette indices or black-and-white pixels,
// in place: the output pixel k is written to byte k of its row.
#include <cstdint>
#include <memory>
#include <span>

#include "raster/palette.h"

class ColorReducer {
public:
    virtual ~ColorReducer();
    // Prepares for rows of up to `width` pixels; `nearest` is the palette's nearest-colour table
    // and `colours` its entries (palette reducers). Returns true when the reducer can work.
    virtual bool Begin(int width, const uint8_t* nearest, std::span<const RgbTriple> colours);
    // Reduces `rowCount` rows `stride` bytes apart, the first being image row `firstRow` (the
    // dither pattern follows image rows). Returns false, rows untouched, when it cannot.
    virtual bool ReduceRows(uint8_t* rows, int width, int stride, int firstRow, int rowCount);
    // Releases what Begin allocated.
    virtual void End();
};

// Reducers of red-green-blue rows to indices of a palette.
class PaletteReducer : public ColorReducer {
public:
    bool Begin(int width, const uint8_t* nearest, std::span<const RgbTriple> colours) override;
    bool ReduceRows(uint8_t* rows, int width, int stride, int firstRow, int rowCount) final;

protected:
    // Reduces one row; called only after a successful Begin, for rows no wider than its width.
    virtual void ReduceRow(uint8_t* row, int width, int imageRow) = 0;

    int width_ = 0;
    const uint8_t* nearest_ = nullptr;
    std::span<const RgbTriple> colours_;
    bool ready_ = false;
};

// The palette colour nearest to each pixel, through the nearest-colour table; no dithering.
class NearestReducer : public PaletteReducer {
public:
    bool Begin(int width, const uint8_t* nearest, std::span<const RgbTriple> colours) override;

protected:
    void ReduceRow(uint8_t* row, int width, int imageRow) override;
};

// Floyd-Steinberg error diffusion, every row left to right. The error of one row reaches the
// next row of the same block; each Begin starts afresh.
class DiffusionReducer : public PaletteReducer {
public:
    ~DiffusionReducer() override;
    bool Begin(int width, const uint8_t* nearest, std::span<const RgbTriple> colours) override;
    void End() override;

protected:
    void ReduceRow(uint8_t* row, int width, int imageRow) override;

private:
    // Two rows of (width + 2) pixels x 3 bytes: the working row, then the error row whose
    // bytes hold 128 + the accumulated error.
    std::unique_ptr<uint8_t[]> rows_;
    int capacity_ = 0;  // pixels per row allocated, guards included
};

// Ordered dither to the 6 x 6 x 6 colour cube whose index is 36 r + 6 g + b.
class CubeReducer : public PaletteReducer {
public:
    bool Begin(int width, const uint8_t* nearest, std::span<const RgbTriple> colours) override;

protected:
    void ReduceRow(uint8_t* row, int width, int imageRow) override;
};
