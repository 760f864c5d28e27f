#pragma once
#include <cstddef>
#include <cstdint>

#include "raster/dib_raster.h"

// The stored rows of a bitmap raster, locked while this lives, for work that takes or gives
// rows exactly as the bitmap keeps them (24-bit colour blue first, no conversion). Any other
// image, or a bitmap without storage, gives an unusable object.
class StoredRows {
public:
    explicit StoredRows(RasterImage& image)
        : image_(dynamic_cast<DibRaster*>(&image)), bits_(image_ ? image_->LockBits() : nullptr) {}
    ~StoredRows() {
        if (bits_) image_->UnlockBits();
    }
    StoredRows(const StoredRows&) = delete;
    StoredRows& operator=(const StoredRows&) = delete;

    bool Usable() const { return bits_ != nullptr; }
    DibRaster& Image() const { return *image_; }
    // Row y counted from the top; rows are kept bottom first.
    uint8_t* Row(int y) const {
        return bits_ + static_cast<size_t>(image_->height - 1 - y) * image_->stride;
    }
    // From one row to the row below it.
    int Step() const { return -static_cast<int>(image_->stride); }

private:
    DibRaster* image_;
    uint8_t* bits_;
};
