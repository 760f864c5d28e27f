#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/memory_block.h"

// A grow-only scratch area for intermediate rows. It lives in a memory block so that the
// allocation limit tests set reaches it like every other image allocation.
class ScratchBuffer {
public:
    ScratchBuffer() = default;
    ScratchBuffer(const ScratchBuffer&) = delete;
    ScratchBuffer& operator=(const ScratchBuffer&) = delete;
    ~ScratchBuffer() { FreeBlock(block_); }

    // Returns an area of at least `bytes` bytes, or nullptr when it cannot grow (the old area
    // is kept). A new area starts zero-filled; a reused one keeps its old contents.
    uint8_t* Reserve(size_t bytes);

private:
    MemoryBlock block_ = nullptr;
    size_t size_ = 0;
};
