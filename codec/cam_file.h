#pragma once
// The camera picture file (.cam): 0x07 0x20, a byte-order mark ("MM" or "II"), an entry count
// and a directory of 16-byte entries (id, data size), then the entries' data in directory
// order. Entry 2 is the thumbnail (ThumbnailRgb), 3 CAM-format data, 4 and 7 to 13 a JPEG file.
#include <cstddef>
#include <cstdint>

#include "platform/memory_block.h"

constexpr size_t kCamFileHeaderSize = 6;
constexpr size_t kCamDirectoryEntrySize = 16;
constexpr uint16_t kCamEntryThumbnail = 2;
constexpr uint16_t kCamEntryCamPicture = 3;
constexpr uint16_t kCamEntryJpegPicture = 4;

// Finds the first entry `id` in the open file `fd` and leaves the file at its data. Returns the
// entry's data size; 0 when there is no such entry, or when its data would run past the end
// of the file.
uint32_t FindCamEntry(int fd, uint16_t id);

// The picture of a .cam file in a new block of the caller's: the JPEG entry when
// there is one, else the CAM-format entry (header and coded data, the header's lengths in the
// camera's big-endian order, as the decoder takes them). nullptr on any failure.
// The library exports it as LoadImageData.
UniqueBlock LoadCamPictureData(const char* path);
