/*
 * Writes picture data to a file in a common format, chosen by the data's first little-endian
 * 16-bit word. JPEG files go out as they are, a headed JPEG scan is wrapped into a JPEG file, and
 * a camera picture is decoded and written after a BMP file header. The file is opened for
 * creation, and the closer closes it on every return after that.
 */
#include <cstring>

#include "codec/picture_codec.h"
#include "codec/picture_data.h"
#include "common/byte_order.h"
#include "docfile/npx_file.h"
#include "raster/dib_header.h"

namespace {

// A block of its own for picture data, which the block functions take as input.
UniqueBlock CopyToBlock(const uint8_t* data, size_t size) {
    // The block functions take a MemoryBlock, so the caller's bytes are copied into one first; a
    // failed allocation gives a null block.
    UniqueBlock block(AllocateBlock(size, false));
    if (block) std::memcpy(BlockLock(block).Address(), data, size);
    return block;
}

int WriteBlock(NPXFile* file, const UniqueBlock& block) {
    return WriteAll(file, BlockLock(block).Address(), BlockSize(block.get())) ? kPictureWritten
                                                                              : kPictureNotWritten;
}

}  // namespace

int WritePictureFile(NPXFile* file, const uint8_t* data, size_t size) {
    if (!file || !file->Open(modeCreate | modeReadWrite)) return kPictureNotWritten;
    FileCloser closer(file);
    // Data shorter than two bytes is taken as word 0.
    const uint16_t word = data && size >= 2 ? ReadLe16(data) : 0;
    if (IsJpegFileKindWord(word))
        return WriteAll(file, data, size) ? kPictureWritten : kPictureNotWritten;
    if (word == kJpegScanKindWord) {
        UniqueBlock copy = CopyToBlock(data, size);
        UniqueBlock wrapped = copy ? WrapJpegScan(copy.get()) : nullptr;
        return wrapped ? WriteBlock(file, wrapped) : kPictureNoMemory;
    }
    if (IsCamKindWord(word)) {
        UniqueBlock copy = CopyToBlock(data, size);
        UniqueBlock dib = copy ? DecodeCamPicture(copy.get()) : nullptr;
        // A null copy and a null decoded picture both count as lack of memory.
        if (!dib) return kPictureNoMemory;
        uint8_t header[kBmpFileHeaderSize];
        // For a 320 x 240 picture the DIB is 230440 bytes, so the file size is 14 + 230440 =
        // 230454 and the pixels start at 54.
        WriteBmpFileHeader(header,
                           {.fileSize = static_cast<uint32_t>(sizeof header + BlockSize(dib.get())),
                            .pixelOffset = kBmpFileHeaderSize + kDibHeaderSize});
        if (!WriteAll(file, header, sizeof header)) return kPictureNotWritten;
        return WriteBlock(file, dib);
    }
    return kPictureNotWritten;
}
