#pragma once
// BMP files of what an application receives: a packed bitmap, or rows of red-green-blue.
#include <cstdint>
#include <string>

// Writes a file header and the packed bitmap (header, colours, rows); false when the header
// does not describe a bitmap or the file cannot be written.
bool WritePackedBitmapFile(const std::string& path, const uint8_t* packed);
// Writes a 24-bit BMP of `rgb` rows, top first, three bytes a pixel.
bool WriteRgbBitmapFile(const std::string& path, int width, int height, const uint8_t* rgb);
