/*
 * Keeps a file's bytes in one resizable memory block, where size counts the bytes written or
 * handed in, capacity is the block's length, and position is shared by Seek, Read and Write. Open
 * with modeCreate starts a fresh block, and Write grows it in 1024-byte steps. DetachBlock gives
 * the block away, after which Read and Write return -1 until an Open with modeCreate.
 */
#include "docfile/memory_file.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

namespace {

constexpr uint32_t kGrowStep = 1024;

}  // namespace

NPXMemoryFile::NPXMemoryFile(UniqueBlock b, uint32_t dataSize) : block(std::move(b)) {
    // Block lengths above UINT32_MAX are clamped, and a given size past the block's end is cut to
    // it, so a 2048-byte block handed in with 5000 gets size 2048.
    capacity = block ? static_cast<uint32_t>(std::min<size_t>(BlockSize(block.get()), UINT32_MAX))
                     : 0;
    size = std::min(dataSize, capacity);
}

NPXMemoryFile::~NPXMemoryFile() = default;

std::unique_ptr<NPXFile> NPXMemoryFile::Clone() const {
    std::unique_ptr<NPXMemoryFile> copy(new (std::nothrow) NPXMemoryFile());
    if (!copy) return nullptr;
    if (block) {
        copy->block.reset(AllocateBlock(capacity, false));
        if (!copy->block) return nullptr;
        // The whole capacity is copied, bytes past size included, so the copy can grow from the
        // same block contents.
        std::memcpy(BlockLock(copy->block).Address(), BlockLock(block).Address(), capacity);
    }
    copy->size = size;
    copy->capacity = capacity;
    copy->position = position;
    return copy;
}

int NPXMemoryFile::Open(int mode) {
    if (mode & modeCreate) {
        block.reset(AllocateBlock(kGrowStep));
        capacity = block ? kGrowStep : 0;
        size = 0;
    }
    if (!block) return 0;
    position = 0;
    return 1;
}

int64_t NPXMemoryFile::Seek(int origin, int64_t offset) {
    // From the end the offset counts backwards. No position lies before the start.
    int64_t base = origin == kSeekCurrent ? position : 0;
    // With size 100, Seek(kSeekEnd, 10) gives 90; a target past size is kept, and Read returns 0
    // there.
    int64_t target = origin == kSeekEnd ? static_cast<int64_t>(size) - offset : base + offset;
    position = std::clamp<int64_t>(target, 0, INT32_MAX);
    return position;
}

int32_t NPXMemoryFile::Read(void* buffer, int32_t count) {
    if (!block) return -1;
    if (count <= 0 || position >= size) return 0;
    // With size 100, position 90 and count 20, only 10 bytes are copied.
    auto n = static_cast<int32_t>(std::min<int64_t>(count, size - position));
    std::memcpy(buffer, BlockLock(block).Bytes() + position, n);
    position += n;
    return n;
}

int32_t NPXMemoryFile::Write(const void* buffer, int32_t count) {
    if (!block) return -1;
    if (count <= 0) return 0;
    int64_t end = position + count;
    if (end > INT32_MAX) return 0;
    if (end > capacity) {
        // Capacity is rounded up to the next multiple of 1024, so a write ending at 1500 grows the
        // block to 2048.
        int64_t grown = (end + kGrowStep - 1) / kGrowStep * kGrowStep;
        // A failed resize leaves the old block in place.
        MemoryBlock bigger = ResizeBlock(block.get(), static_cast<size_t>(grown));
        if (!bigger) return 0;
        (void)block.release();
        block.reset(bigger);
        capacity = static_cast<uint32_t>(grown);
    }
    std::memcpy(BlockLock(block).Bytes() + position, buffer, count);
    position = end;
    size = std::max(size, static_cast<uint32_t>(end));
    return count;
}

UniqueBlock NPXMemoryFile::DetachBlock() {
    size = capacity = 0;
    position = 0;
    return std::move(block);
}
