#pragma once
// Helpers the fuzz targets share: the input in a block of the block API, as the camera link
// and the file objects hand data to the parsers, and documents read as the window reads them.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "docfile/memory_file.h"
#include "platform/memory_block.h"

// A block holding exactly the input.
inline UniqueBlock BlockOf(const uint8_t* data, size_t size) {
    UniqueBlock block(AllocateBlock(size, false));
    if (block && size) std::memcpy(BlockLock(block).Address(), data, size);
    return block;
}

// A memory file over a copy of the input, which the file owns.
inline NPXMemoryFile MemoryFileOf(const uint8_t* data, size_t size) {
    UniqueBlock block = BlockOf(data, size);
    const uint32_t held = block ? static_cast<uint32_t>(size) : 0;
    return NPXMemoryFile(std::move(block), held);
}
