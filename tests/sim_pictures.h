#pragma once
// What the camera simulator's pictures must look like once they have reached the computer.
#include <cstring>
#include <vector>

#include "codec/picture_codec.h"
#include "codec/test_support.h"
#include "platform/memory_block.h"

// The decoder's bitmap of CAM data as red, green, blue rows, top row first.
inline std::vector<uint8_t> DecodedRgb(const std::vector<uint8_t>& cam) {
    UniqueBlock data = MakeBlock(cam);
    UniqueBlock dib = DecodeCamPicture(data.get());
    std::vector<uint8_t> bytes = BlockBytes(dib.get());
    const int width = 320, height = 240, header = 40;
    std::vector<uint8_t> rgb(size_t(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                rgb[(size_t(y) * width + x) * 3 + c] =
                    bytes[header + (size_t(height - 1 - y) * width + x) * 3 + 2 - c];
    return rgb;
}
