#include "raster/scratch_buffer.h"

uint8_t* ScratchBuffer::Reserve(size_t bytes) {
    if (block_ && bytes <= size_) return static_cast<uint8_t*>(LockBlock(block_));
    MemoryBlock grown = AllocateBlock(bytes);
    if (!grown) return nullptr;
    FreeBlock(block_);
    block_ = grown;
    size_ = bytes;
    return static_cast<uint8_t*>(LockBlock(block_));
}
