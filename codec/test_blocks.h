#pragma once
// Test helpers: memory blocks made from and read back into byte vectors.
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/memory_block.h"

inline UniqueBlock MakeBlock(const std::vector<uint8_t>& bytes) {
    UniqueBlock block(AllocateBlock(bytes.size()));
    if (!bytes.empty()) std::memcpy(LockBlock(block.get()), bytes.data(), bytes.size());
    return block;
}

inline std::vector<uint8_t> BlockBytes(MemoryBlock block) {
    const auto* p = static_cast<const uint8_t*>(LockBlock(block));
    return std::vector<uint8_t>(p, p + BlockSize(block));
}
