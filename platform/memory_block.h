#pragma once
// Movable memory blocks. A handle is the address of a block from the C allocator, so an
// application that is handed one releases it with free(); locking returns that address and
// unlocking does nothing. Exact sizes of the blocks allocated here are kept in a process-wide
// table. A block from elsewhere (an application's) has no size here: asking the allocator about
// a pointer it may not own is undefined, so such blocks are read by what their contents state.

#include <cstddef>
#include <cstdint>
#include <memory>

using MemoryBlock = void*;

// Returns a new block of `size` bytes, or nullptr when memory is short.
MemoryBlock AllocateBlock(std::size_t size, bool zeroFill = true);
void* LockBlock(MemoryBlock block);
void UnlockBlock(MemoryBlock block);
// The size of a live block allocated here; 0 for any other pointer.
std::size_t BlockSize(MemoryBlock block);
// Returns the (possibly moved) block, or nullptr with the old block untouched. New bytes
// beyond the old size are zero-filled.
MemoryBlock ResizeBlock(MemoryBlock block, std::size_t size);
void FreeBlock(MemoryBlock block);

// Test aid: allocations and resizes of more than `limit` bytes fail until the limit is
// lifted with SIZE_MAX, so out-of-memory paths can be exercised.
void SetBlockAllocationLimit(std::size_t limit);

// Owns a block and frees it on every way out; release() is the hand-over to a caller that
// takes the block (an application, through an exported function or a transfer).
struct BlockFreer {
    void operator()(MemoryBlock block) const { FreeBlock(block); }
};
using UniqueBlock = std::unique_ptr<void, BlockFreer>;

// Keeps a block locked while it lives, so that every lock is paired with its unlock.
class BlockLock {
public:
    explicit BlockLock(MemoryBlock block) : block_(block), address_(block ? LockBlock(block) : nullptr) {}
    explicit BlockLock(const UniqueBlock& block) : BlockLock(block.get()) {}
    ~BlockLock() {
        if (address_) UnlockBlock(block_);
    }
    BlockLock(const BlockLock&) = delete;
    BlockLock& operator=(const BlockLock&) = delete;

    // nullptr for no block.
    uint8_t* Bytes() const { return static_cast<uint8_t*>(address_); }
    void* Address() const { return address_; }

private:
    MemoryBlock block_;
    void* address_;
};
