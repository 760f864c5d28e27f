#pragma once
// Test helpers: memory blocks made from and read back into byte vectors, and a memory file
// that can be made to fail.
#include <cstdint>
#include <cstring>
#include <vector>

#include "docfile/memory_file.h"
#include "platform/memory_block.h"

inline UniqueBlock MakeBlock(const std::vector<uint8_t>& bytes) {
    UniqueBlock block(AllocateBlock(bytes.size()));
    if (!bytes.empty()) std::memcpy(BlockLock(block).Address(), bytes.data(), bytes.size());
    return block;
}

inline std::vector<uint8_t> BlockBytes(MemoryBlock block) {
    BlockLock lock(block);
    const uint8_t* p = lock.Bytes();
    return std::vector<uint8_t>(p, p + BlockSize(block));
}

// A memory file that refuses to open or takes only part of a write when told to, and counts
// its opens and closes.
class TestFile : public NPXMemoryFile {
public:
    int Open(int mode) override {
        ++opens;
        return refuseOpen ? 0 : NPXMemoryFile::Open(mode);
    }
    void Close() override { ++closes; }
    int32_t Write(const void* buffer, int32_t count) override {
        return NPXMemoryFile::Write(buffer, shortWrites && count > 1 ? count - 1 : count);
    }
    std::vector<uint8_t> Bytes() const {
        BlockLock lock(GetBlock());
        const uint8_t* p = lock.Bytes();
        return p ? std::vector<uint8_t>(p, p + GetSize()) : std::vector<uint8_t>{};
    }

    bool refuseOpen = false;
    bool shortWrites = false;
    int opens = 0;
    int closes = 0;
};
