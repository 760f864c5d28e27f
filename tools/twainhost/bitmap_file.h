#pragma once
// What twainhost receives, saved as BMP files: a packed bitmap as it is, or rows of a memory
// transfer (top row first, in red-green-blue order for colour) with the picture's description.
#include <cstdint>
#include <string>
#include <vector>

#include "twain/twain_types.h"

// False when the file cannot be written or the bitmap's header refuses it (as too short for
// what it states, among others).
bool WritePackedBitmap(const std::string& path, const uint8_t* dib, size_t size);
// `rows` holds info.ImageLength rows of `bytesPerRow` bytes; `palette` is used for palette
// pictures.
bool WriteStrips(const std::string& path, const TW_IMAGEINFO& info, const TW_PALETTE8& palette,
                 const std::vector<uint8_t>& rows, uint32_t bytesPerRow);
