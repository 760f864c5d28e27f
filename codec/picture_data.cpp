/*
 * Reads a picture block's kind from its leading little-endian word and reports how many bytes the
 * data takes. CAM data is sized from its header, and both JPEG kinds take the whole block.
 */
#include "codec/picture_data.h"

#include "common/byte_order.h"

uint32_t CamCodedLength(const uint8_t* header) {
    // The first term is widened before the additions, so three lengths of 65535 sum to 196605
    // rather than wrapping at 16 bits.
    return uint32_t{ReadBe16(header + 2)} + ReadBe16(header + 4) + ReadBe16(header + 6);
}

bool ProbePictureData(MemoryBlock block, size_t* size, int* kind) {
    if (!block) return false;
    size_t available = BlockSize(block);
    BlockLock lock(block);
    const uint8_t* data = lock.Bytes();
    bool ok = false;
    if (data && available >= 2) {
        uint16_t word = ReadLe16(data);
        // A CAM word in a block shorter than 8 bytes falls through to the JPEG test, which it can
        // never match, so the probe fails.
        if (IsCamKindWord(word) && available >= 8) {
            *size = kPictureHeaderSize + CamCodedLength(data);
            *kind = kPictureKindCam;
            ok = true;
        } else if (word == kJpegScanKindWord || IsJpegFileKindWord(word)) {
            *size = available;
            *kind = kPictureKindJpeg;
            ok = true;
        }
    }
    return ok;
}
