#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/memory_block.h"

// A grow-only scratch area for intermediate rows. It lives in a memory block so that the
// allocation limit tests set reaches it like every other image allocation.
class ScratchBuffer {
public:
    ScratchBuffer() = default;
    ScratchBuffer(const ScratchBuffer&) = delete;
    ScratchBuffer& operator=(const ScratchBuffer&) = delete;

    // Returns an area of at least `bytes` bytes, or nullptr when it cannot grow (the old area
    // is kept). A new area starts zero-filled; a reused one keeps its old contents.
    uint8_t* Reserve(size_t bytes);

private:
    // The area stays locked while it is the buffer's; the lock goes before the block.
    UniqueBlock block_;
    std::optional<BlockLock> lock_;
    size_t size_ = 0;
};
