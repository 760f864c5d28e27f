#pragma once
// The YCbCr thumbnail the cameras of the plain and X dialects send: Y 52 x 36, then Cb and Cr
// 26 x 18, each chroma sample the average of its 2 x 2 pixels.
#include <cstdint>
#include <vector>

// From 52 x 36 RGB pixels, rows top first.
std::vector<uint8_t> MakeYccThumbnail(const uint8_t* rgb);
