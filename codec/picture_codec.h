#pragma once
// Camera picture data to image files: the CAM-format decoder and the wrapping of headed JPEG
// scans into JFIF files. Blocks handed back are the caller's to free.
#include "common/progress.h"
#include "platform/memory_block.h"

// Decodes CAM-format picture data into a 320 x 240 24-bit packed bitmap. The input block is
// neither changed nor freed; the progress callback is accepted and not used. Returns nullptr for
// a missing block, any other kind of data, or when memory is short.
extern "C" MemoryBlock GetCodeBmpM(MemoryBlock picture, CProgressFunction* progress);

// Turns a headed JPEG scan (kind word 0x0101) into a complete 640 x 480 JFIF file in a new block
// of the input's size plus 473 bytes; nullptr when the block is too short for its header or
// memory is short. The input block is left to the caller.
MemoryBlock WrapJpegScan(MemoryBlock scan);
