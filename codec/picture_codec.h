#pragma once
// Camera picture data to image files: the CAM-format decoder and the wrapping of headed JPEG
// scans into JFIF files. Blocks handed back are the caller's.
#include <cstddef>
#include <cstdint>

#include "platform/memory_block.h"

class NPXFile;

// Decodes CAM-format picture data into a 320 x 240 24-bit packed bitmap. The input block is neither changed nor freed. Returns nullptr for a missing
// block, any other kind of data, or when memory is short. The decode reports no progress and
// cannot be cancelled.
UniqueBlock DecodeCamPicture(MemoryBlock picture);
// The same for `size` bytes of CAM data.
UniqueBlock DecodeCamPictureData(const uint8_t* data, size_t size);
// The same for data whose block has no size to ask for (an application's, which the library's
// GetCodeBmpM is handed): read as far as its own header's lengths say, 65671 bytes at most.
UniqueBlock DecodeCamPictureAsStated(const uint8_t* picture);

// Turns a headed JPEG scan (kind word 0x0101) into a complete 640 x 480 JFIF file in a new block
// of the input's size plus 473 bytes; nullptr when the block is too short for its header or
// memory is short. The input block is left to the caller.
UniqueBlock WrapJpegScan(MemoryBlock scan);

// Results of WritePictureFile.
constexpr int kPictureWritten = 0;
constexpr int kPictureNoMemory = 2;    // memory short, or the picture would not decode
constexpr int kPictureNotWritten = 3;  // the file would not open, a write fell short, or the
                                       // data is of no known kind

// Writes camera picture data to a file (created, read and write): a JPEG file as it is, a
// headed scan wrapped into a JPEG file, CAM data decoded into a BMP file. The file is closed
// on every path after it opened.
int WritePictureFile(NPXFile* file, const uint8_t* data, size_t size);
