#pragma once
// Limits on what a file or a camera may ask memory for. A header costs a few bytes to write
// and can state any size; every reader checks what it states against these before allocating.
#include <cstdint>

// Pixels of the largest picture any reader accepts: far beyond what the cameras take, far below
// what would exhaust a machine (300 MB at 24 bits).
constexpr int64_t kMaxPicturePixels = 100'000'000;

inline bool PictureSizeAllowed(int64_t width, int64_t height) {
    return width >= 0 && height >= 0 && width * height <= kMaxPicturePixels;
}
