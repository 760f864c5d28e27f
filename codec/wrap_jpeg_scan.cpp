#include <algorithm>
#include <cstring>

#include "codec/cam_tables.h"
#include "codec/picture_codec.h"
#include "codec/picture_data.h"
#include "common/byte_order.h"

namespace {

// The fixed markers of the wrapped file: a 640 x 480 4:2:0 baseline JPEG whose luminance uses
// quantisation table 0 and Huffman tables 0, the two chrominance components tables 1.
constexpr uint8_t kStart[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J',  'F',  'I',  'F',
                              0x00, 0x01, 0x01, 0x01, 0x01, 0x2C, 0x01, 0x2C, 0x00, 0x00};
constexpr uint8_t kFrame[] = {0xFF, 0xC0, 0x00, 0x11, 0x08, 0x01, 0xE0, 0x02, 0x80, 0x03,
                              0x01, 0x22, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01};
constexpr uint8_t kScan[] = {0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01, 0x00,
                             0x02, 0x11, 0x03, 0x11, 0x00, 0x3F, 0x00};
constexpr size_t kScanLengthOffset = 4;
constexpr size_t kScanDataOffset = 607;
// Bytes the wrapped file adds to the headed scan: its markers and tables, less the scan's
// 136-byte header, plus the end marker.
constexpr size_t kWrapGrowth = kScanDataOffset - kPictureHeaderSize + 2;

uint8_t* Put(uint8_t* p, const uint8_t* bytes, size_t count) {
    std::memcpy(p, bytes, count);
    return p + count;
}

uint8_t* PutHuffmanTable(uint8_t* p, uint8_t classAndId, const HuffmanTable& table) {
    *p++ = classAndId;
    p = Put(p, table.counts, sizeof table.counts);
    return Put(p, table.symbols, SymbolCount(table));
}

}  // namespace

UniqueBlock WrapJpegScan(MemoryBlock scan) {
    size_t inputSize = BlockSize(scan);
    if (!scan || inputSize < kPictureHeaderSize) return nullptr;
    UniqueBlock out(AllocateBlock(inputSize + kWrapGrowth));
    if (!out) return nullptr;
    BlockLock inLock(scan), outLock(out);
    const uint8_t* in = inLock.Bytes();
    uint8_t* p = outLock.Bytes();

    uint8_t* q = Put(p, kStart, sizeof kStart);
    const uint8_t quantHeader[] = {0xFF, 0xDB, 0x00, 0x84, 0x00};
    q = Put(q, quantHeader, sizeof quantHeader);
    q = Put(q, in + kLumaQuantOffset, 64);
    *q++ = 0x01;
    q = Put(q, in + kChromaQuantOffset, 64);
    q = Put(q, kFrame, sizeof kFrame);
    const uint8_t huffmanHeader[] = {0xFF, 0xC4, 0x01, 0xA2};
    q = Put(q, huffmanHeader, sizeof huffmanHeader);
    q = PutHuffmanTable(q, 0x00, kLuminanceDcTable);
    q = PutHuffmanTable(q, 0x01, kChrominanceDcTable);
    q = PutHuffmanTable(q, 0x10, kLuminanceAcTable);
    q = PutHuffmanTable(q, 0x11, kChrominanceAcTable);
    q = Put(q, kScan, sizeof kScan);
    // A scan length beyond the block is cut to what the block holds.
    size_t length =
        std::min<size_t>(ReadBe32(in + kScanLengthOffset), inputSize - kPictureHeaderSize);
    q = Put(q, in + kPictureHeaderSize, length);
    *q++ = 0xFF;
    *q = 0xD9;
    return out;
}
