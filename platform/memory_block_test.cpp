/*
 * Exercises the block allocator through its public calls: exact size bookkeeping, zero fill on
 * allocation and on growth, release with plain free(), no size for pointers it did not hand out,
 * the allocation limit, and concurrent use of the size table from four threads.
 */
#include "platform/memory_block.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

TEST(MemoryBlock, KeepsExactSizeAndZeroFills) {
    MemoryBlock b = AllocateBlock(1001);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(BlockSize(b), 1001u);
    auto* p = static_cast<unsigned char*>(LockBlock(b));
    // The index is streamed so a failure names the first nonzero byte.
    for (int i = 0; i < 1001; ++i) ASSERT_EQ(p[i], 0) << i;
    UnlockBlock(b);
    FreeBlock(b);
}

TEST(MemoryBlock, ResizeKeepsContentAndZeroFillsGrowth) {
    MemoryBlock b = AllocateBlock(10, false);
    std::memset(LockBlock(b), 0xAB, 10);
    // Large enough that realloc may move the block, which takes the path that drops the old table
    // entry.
    b = ResizeBlock(b, 100000);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(BlockSize(b), 100000u);
    auto* p = static_cast<unsigned char*>(LockBlock(b));
    EXPECT_EQ(p[9], 0xAB);
    EXPECT_EQ(p[10], 0);
    EXPECT_EQ(p[99999], 0);
    // Shrinking must update the recorded size too, not only growing.
    b = ResizeBlock(b, 3);
    EXPECT_EQ(BlockSize(b), 3u);
    FreeBlock(b);
}

TEST(MemoryBlock, ApplicationCanReleaseWithFree) {
    MemoryBlock b = AllocateBlock(64);
    // The table entry is left behind; the test checks only that free() accepts the handle.
    std::free(b);  // what a TWAIN application does with a block it was handed
}

TEST(MemoryBlock, ForeignPointersAreNotSized) {
    // Asking the allocator about a pointer it did not hand out is undefined; an application may
    // pass a static record or memory from any allocator.
    static uint8_t record[64];
    // A static array that was never allocated here.
    EXPECT_EQ(BlockSize(record), 0u);
    void* p = std::malloc(37);
    // A valid heap pointer, but not from AllocateBlock, so it has no table entry.
    EXPECT_EQ(BlockSize(p), 0u);
    std::free(p);
}

TEST(MemoryBlock, AllocationLimitMakesLargeRequestsFail) {
    SetBlockAllocationLimit(100);
    EXPECT_EQ(AllocateBlock(101), nullptr);
    MemoryBlock small = AllocateBlock(100);
    EXPECT_NE(small, nullptr);
    EXPECT_EQ(ResizeBlock(small, 200), nullptr);
    // The refused resize left both the block and its recorded size as they were.
    EXPECT_EQ(BlockSize(small), 100u);
    // Lifted before anything else runs, so no later test inherits the limit.
    SetBlockAllocationLimit(SIZE_MAX);
    FreeBlock(small);
}

TEST(MemoryBlock, TableIsSafeFromSeveralThreads) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 2000; ++i) {
                // Sizes run from 1 to 500 and are never zero; for example t=1, i=0 gives 2.
                std::size_t size = 1 + (i * 7 + t) % 500;
                MemoryBlock b = AllocateBlock(size);
                ASSERT_EQ(BlockSize(b), size);
                b = ResizeBlock(b, size * 2);
                ASSERT_EQ(BlockSize(b), size * 2);
                FreeBlock(b);
            }
        });
    }
    for (auto& th : threads) th.join();
}
