#include "raster/dib_header.h"

#include "common/byte_order.h"

void WriteDibHeader(uint8_t* p, const DibHeader& header) {
    WriteLe32(p + 0, kDibHeaderSize);
    WriteLe32(p + 4, static_cast<uint32_t>(header.width));
    WriteLe32(p + 8, static_cast<uint32_t>(header.height));
    WriteLe16(p + 12, 1);
    WriteLe16(p + 14, header.bitCount);
    WriteLe32(p + 16, 0);
    WriteLe32(p + 20, header.imageSize);
    WriteLe32(p + 24, static_cast<uint32_t>(header.pixelsPerMetre));
    WriteLe32(p + 28, static_cast<uint32_t>(header.pixelsPerMetre));
    WriteLe32(p + 32, header.colorsUsed);
    WriteLe32(p + 36, 0);
}

void WriteBmpFileHeader(uint8_t* p, uint32_t fileSize, uint32_t pixelOffset) {
    p[0] = 'B';
    p[1] = 'M';
    WriteLe32(p + 2, fileSize);
    WriteLe32(p + 6, 0);
    WriteLe32(p + 10, pixelOffset);
}
