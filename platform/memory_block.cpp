/*
 * Allocates blocks with the C allocator and records each block's requested size in a table keyed
 * by address and guarded by one mutex. AllocateBlock and ResizeBlock add or refresh entries,
 * FreeBlock erases them, and BlockSize reads them; locking passes the address straight through
 * because a handle already is the address. A process-wide byte limit, checked before every
 * allocation and resize, lets tests force failures.
 */
#include "platform/memory_block.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace {

std::mutex gTableMutex;
// Keyed by address value: a key may name a block that has since been released.
std::unordered_map<std::uintptr_t, std::size_t>& SizeTable() {
    // Allocated on first use and never deleted, so the table outlives every static destructor that
    // might still free a block.
    static auto* table = new std::unordered_map<std::uintptr_t, std::size_t>;
    return *table;
}
std::atomic<std::size_t> gAllocationLimit{SIZE_MAX};

std::uintptr_t Key(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

void Remember(std::uintptr_t key, std::size_t size) {
    std::lock_guard lock(gTableMutex);
    SizeTable()[key] = size;
}

void Forget(std::uintptr_t key) {
    std::lock_guard lock(gTableMutex);
    SizeTable().erase(key);
}

}  // namespace

MemoryBlock AllocateBlock(std::size_t size, bool zeroFill) {
    if (size > gAllocationLimit.load()) return nullptr;
    // malloc(0) may return nullptr; a zero-sized block is still a valid handle.
    std::size_t bytes = size == 0 ? 1 : size;
    // calloc supplies the zero fill, so no separate memset is needed.
    void* p = zeroFill ? std::calloc(1, bytes) : std::malloc(bytes);
    if (!p) return nullptr;
    // The requested size is recorded, not the byte count passed to the allocator, so a zero-sized
    // block reports 0.
    Remember(Key(p), size);
    return p;
}

void* LockBlock(MemoryBlock block) { return block; }

void UnlockBlock(MemoryBlock) {}

std::size_t BlockSize(MemoryBlock block) {
    if (!block) return 0;
    std::lock_guard lock(gTableMutex);
    auto it = SizeTable().find(Key(block));
    return it == SizeTable().end() ? 0 : it->second;
}

MemoryBlock ResizeBlock(MemoryBlock block, std::size_t size) {
    if (!block) return AllocateBlock(size);
    if (size > gAllocationLimit.load()) return nullptr;
    // Read before realloc, because afterwards the old key may name a released block.
    std::size_t old = BlockSize(block);
    std::uintptr_t oldKey = Key(block);
    void* p = std::realloc(block, size == 0 ? 1 : size);
    if (!p) return nullptr;
    // Erased only when the block moved; at the same address, Remember below overwrites the
    // existing entry.
    if (Key(p) != oldKey) Forget(oldKey);
    // Example: growing from 10 to 100000 zeroes bytes 10 through 99999; shrinking to 3 skips this.
    if (size > old) std::memset(static_cast<unsigned char*>(p) + old, 0, size - old);
    Remember(Key(p), size);
    return p;
}

void FreeBlock(MemoryBlock block) {
    if (!block) return;
    Forget(Key(block));
    std::free(block);
}

void SetBlockAllocationLimit(std::size_t limit) { gAllocationLimit.store(limit); }
