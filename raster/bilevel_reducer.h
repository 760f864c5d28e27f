#pragma once
// Reducers of grey rows to black (0) and white (255); packing into bits follows them.
#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "raster/color_reducer.h"

// A 4 x 4 threshold screen indexed by (image row mod 4) x 4 + (column mod 4); a grey value v
// becomes 255 when v >= its threshold.
using ThresholdScreen = std::array<uint8_t, 16>;
extern const ThresholdScreen kOrderedScreen;
extern const ThresholdScreen kPlainScreen;

class ScreenReducer : public ColorReducer {
public:
    explicit ScreenReducer(const ThresholdScreen& screen = kOrderedScreen) : screen_(screen) {}
    bool Begin(int width, const uint8_t* nearest, std::span<const RgbTriple> colours) override;
    bool ReduceRows(uint8_t* rows, int width, int stride, int firstRow, int rowCount) override;

private:
    const ThresholdScreen& screen_;
};

// Grey 128 and above is white.
class ThresholdReducer : public ScreenReducer {
public:
    ThresholdReducer() : ScreenReducer(kPlainScreen) {}
};

// Error diffusion on 16-bit working values with a 50 per cent threshold and a pseudo-random
// jitter. The walking direction alternates on every row and the jitter table index advances
// with every pixel; both continue from one call, and one image, to the next within a thread,
// so two threads reducing at once never disturb each other's sequence.
class BilevelDiffusionReducer : public ColorReducer {
public:
    ~BilevelDiffusionReducer() override;
    bool Begin(int width, const uint8_t* nearest, std::span<const RgbTriple> colours) override;
    bool ReduceRows(uint8_t* rows, int width, int stride, int firstRow, int rowCount) override;
    void End() override;

private:
    void ReduceRow(uint8_t* row, int width);

    // Two zero-filled rows of (width + 2) terms: the working row, then the error row that
    // collects the errors for the next image row.
    std::unique_ptr<uint16_t[]> rows_;
    int capacity_ = 0;  // terms per row, guards included
};
