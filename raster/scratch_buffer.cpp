/*
 * Reuses the locked block when the request fits; otherwise it allocates first, then unlocks and
 * replaces the old block, so a failed allocation keeps the old one.
 */
#include "raster/scratch_buffer.h"

#include <utility>

uint8_t* ScratchBuffer::Reserve(size_t bytes) {
    if (block_ && bytes <= size_) return lock_->Bytes();
    UniqueBlock grown(AllocateBlock(bytes));
    if (!grown) return nullptr;
    lock_.reset();
    block_ = std::move(grown);
    size_ = bytes;
    return lock_.emplace(block_).Bytes();
}
