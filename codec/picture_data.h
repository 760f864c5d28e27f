#pragma once
// Camera picture data blocks, told apart by their first two bytes read as a little-endian word:
// CAM-format pictures (0x0003 or 0x0300), headed JPEG scans (0x0101) and JPEG files (FF D8).
#include <cstddef>
#include <cstdint>

#include "platform/memory_block.h"

constexpr int kPictureKindCam = 3;
constexpr int kPictureKindJpeg = 4;  // a headed scan or a JPEG file

// The header of CAM-format data: kind word, three big-endian segment lengths, then the
// luminance and chrominance quantisation tables in zigzag order.
constexpr size_t kPictureHeaderSize = 136;
constexpr size_t kLumaQuantOffset = 8;
constexpr size_t kChromaQuantOffset = 72;

inline bool IsCamKindWord(uint16_t word) {
    return word == 0x0003 || word == 0x0300;
}
inline bool IsJpegFileKindWord(uint16_t word) {
    return word == 0xD8FF || word == 0xFFD8;
}
constexpr uint16_t kJpegScanKindWord = 0x0101;

// Sum of the three segment lengths of a CAM header (at least 8 bytes), without wrapping.
uint32_t CamCodedLength(const uint8_t* header);

// Reads the kind of a picture data block. CAM format: kind 3, size 136 plus the segment
// lengths; headed scan or JPEG file: kind 4, size of the block. Anything else, a missing block
// or one too short to hold what the kind needs, is not ok and leaves size and kind alone.
bool ProbePictureData(MemoryBlock block, size_t* size, int* kind);
