#pragma once
// S-shaped tone curves indexed by a clamped sample: the full picture's (also the colour
// correction's) and the steeper one of the thumbnails.
#include <cstdint>

extern const uint8_t PictureToneTable[256];
extern const uint8_t ThumbnailToneTable[256];
