#include <algorithm>
#include <cstring>

#include "codec/cam_decoder.h"
#include "codec/picture_codec.h"
#include "codec/picture_data.h"
#include "common/byte_order.h"
#include "raster/dib_header.h"

namespace {

constexpr size_t kDibPixelBytes = kCamPictureWidth * 3 * kCamPictureHeight;

// Decodes a private copy of CAM data of `total` coded bytes behind the header, which it
// unstuffs and whose tables it reorders in place.
UniqueBlock DecodeCopy(uint8_t* copy, size_t total) {
    size_t coded = UnstuffCodedData(copy + kPictureHeaderSize, total);
    uint8_t* lumaQuant = copy + kLumaQuantOffset;
    uint8_t* chromaQuant = copy + kChromaQuantOffset;
    QuantTableToNatural(lumaQuant, lumaQuant);
    QuantTableToNatural(chromaQuant, chromaQuant);

    UniqueBlock planeBlock(AllocateBlock(kCamPlaneBytes, false));
    if (!planeBlock) return nullptr;
    BlockLock planeLock(planeBlock);
    uint8_t* planes = planeLock.Bytes();
    CamPlaneDecoder decoder(copy + kPictureHeaderSize, coded);
    decoder.DecodeLuminance(lumaQuant, planes);
    decoder.DecodeChrominance(chromaQuant, reinterpret_cast<int8_t*>(planes + kCamLumaBytes));
    decoder.DecodeChrominance(chromaQuant,
                              reinterpret_cast<int8_t*>(planes + kCamLumaBytes + kCamChromaBytes));

    UniqueBlock dib(AllocateBlock(kDibHeaderSize + kDibPixelBytes, false));
    if (dib) {
        BlockLock lock(dib);
        uint8_t* p = lock.Bytes();
        WriteDibHeader(p, {.width = kCamPictureWidth,
                           .height = kCamPictureHeight,
                           .bitCount = 24,
                           .imageSize = kDibPixelBytes});
        // Bottom-up rows: picture row y is stored row 239 - y.
        constexpr ptrdiff_t kRow = kCamPictureWidth * 3;
        ConvertCamPlanes(CamPlanes(planes), p + kDibHeaderSize + (kCamPictureHeight - 1) * kRow,
                         -kRow, ChannelOrder::kBgr);
    }
    return dib;
}

}  // namespace

UniqueBlock DecodeCamPictureData(const uint8_t* data, size_t size) {
    if (!data || size < 8 || !IsCamKindWord(ReadLe16(data))) return nullptr;
    // The lengths are summed in 16 bits: data beyond 65535 coded bytes is cut off there.
    const size_t total = CamCodedLength(data) & 0xFFFF;
    UniqueBlock copy(AllocateBlock(kPictureHeaderSize + total));
    if (!copy) return nullptr;
    BlockLock bytes(copy);
    // Data shorter than its lengths say leaves the rest of the copy zero.
    std::memcpy(bytes.Bytes(), data, std::min(size, kPictureHeaderSize + total));
    return DecodeCopy(bytes.Bytes(), total);
}

UniqueBlock DecodeCamPicture(MemoryBlock picture) {
    return DecodeCamPictureData(BlockLock(picture).Bytes(), BlockSize(picture));
}

UniqueBlock DecodeCamPictureAsStated(const uint8_t* picture) {
    if (!picture || !IsCamKindWord(ReadLe16(picture))) return nullptr;
    return DecodeCamPictureData(picture, kPictureHeaderSize + (CamCodedLength(picture) & 0xFFFF));
}
