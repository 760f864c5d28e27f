/*
 * Tests the container helpers against worked values: fixed-point rounding, the item size and
 * widening for each type, reading an application's single-value container by its own ItemType, and
 * the builders' failure path when allocation is capped.
 */
#include "twain/containers.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/memory_block.h"

namespace {

// FloatToFix32 scales by 65536, adds a half away from zero and truncates. For example, 10.16 gives
// 665845.76 + 0.5, which truncates to 665846; that is 10 × 65536 plus 10486. The value 1/131072
// scales to exactly 0.5 and so rounds up to Frac 1.
TEST(Fix32, RoundsToTheNearestSixtyFifthThousandth) {
    struct {
        double value;
        TW_INT16 whole;
        TW_UINT16 frac;
    } cases[] = {
        {10.16, 10, 10486}, {7.62, 7, 40632},  {256 * 0.39370078740157477, 100, 51603},
        {4.0, 4, 0},        {0.0, 0, 0},       {-1.5, -2, 32768},
        {-0.25, -1, 49152}, {1.0 / 131072, 0, 1},  // a half step rounds away from zero
    };
    // Whole is the arithmetic high half, so a negative value keeps a positive Frac. For example,
    // -0.25 scales to -16384, which gives Whole -1 and Frac 49152, and -1.5 gives -98304, which is
    // Whole -2 and Frac 32768.
    for (const auto& c : cases) {
        TW_FIX32 fix = FloatToFix32(c.value);
        EXPECT_EQ(fix.Whole, c.whole) << c.value;
        EXPECT_EQ(fix.Frac, c.frac) << c.value;
    }
}

// The raw values carry bits above the item's width to show they are dropped. For example, 0x1FF as
// INT8 keeps 0xFF and sign-extends it to 0xFFFFFFFF. FRAME and the 4-byte types come back
// unchanged, and an unknown type such as STR32 counts as 2 bytes, so 0x12345678 becomes 0x5678.
TEST(ContainerItems, SizesAndWidening) {
    struct {
        TW_UINT16 type;
        TW_UINT32 size;
        TW_UINT32 raw;
        TW_UINT32 widened;
    } cases[] = {
        {TWTY_INT8, 1, 0x1FF, 0xFFFFFFFF},   {TWTY_UINT8, 1, 0x1FF, 0xFF},
        {TWTY_INT16, 2, 0xFFFF, 0xFFFFFFFF}, {TWTY_INT16, 2, 0x17FFF, 0x7FFF},
        {TWTY_UINT16, 2, 0x18000, 0x8000},   {TWTY_BOOL, 2, 0xFFFF, 0xFFFF},
        {TWTY_INT32, 4, 0x80000000, 0x80000000}, {TWTY_FIX32, 4, 0x12345678, 0x12345678},
        {TWTY_FRAME, 16, 0x12345678, 0x12345678}, {TWTY_STR32, 2, 0x12345678, 0x5678},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ItemSize(c.type), c.size) << c.type;
        EXPECT_EQ(WidenItem(c.type, c.raw), c.widened) << c.type;
    }
}

// An application's container: ItemType followed by raw bytes.
MemoryBlock Container(TW_UINT16 itemType, std::initializer_list<uint8_t> bytes) {
    // The ItemType is copied in the host's byte order, while ReadSingleValue reads it
    // little-endian.
    MemoryBlock block = AllocateBlock(2 + bytes.size());
    auto* p = static_cast<uint8_t*>(block);
    std::memcpy(p, &itemType, 2);
    std::copy(bytes.begin(), bytes.end(), p + 2);
    return block;
}

// Extra bytes past the item are ignored: the INT16 case reads only 0x03 0x00. The FRAME case reads
// only its first four bytes.
TEST(ReadSingleValue, ReadsByTheContainersOwnItemType) {
    struct {
        TW_UINT16 type;
        std::initializer_list<uint8_t> bytes;
        std::optional<TW_UINT32> value;
    } cases[] = {
        {TWTY_INT8, {0xFE}, 0xFFFFFFFE},
        {TWTY_UINT16, {0x02, 0x00}, 2},
        {TWTY_INT16, {0x03, 0x00, 0xAA, 0xBB}, 3},
        {TWTY_UINT32, {0x05, 0x00, 0x01, 0x00}, 0x10005},
        {TWTY_FRAME, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1},
    };
    for (const auto& c : cases) {
        MemoryBlock block = Container(c.type, c.bytes);
        EXPECT_EQ(ReadSingleValue(block), c.value) << c.type << " " << c.bytes.size();
        // Each block is freed inside the loop, since ReadSingleValue only locks the block and does
        // not release it.
        FreeBlock(block);
    }
    EXPECT_EQ(ReadSingleValue(nullptr), std::nullopt);
    // An application's static record is read by its contents; its size is never asked for.
    static const uint8_t record[] = {0x04, 0x00, 0x07, 0x00, 0x00, 0x00};
    // The record is a static array, not an allocated block. The value 7 comes from the two bytes
    // after the ItemType.
    EXPECT_EQ(ReadSingleValue(const_cast<uint8_t*>(record)), 7u);
}

// With a 4-byte cap, every builder's block is larger than the limit, because each holds at least
// the ItemType plus one item. The limit is lifted again before the checks, so later tests allocate
// normally.
TEST(BuildContainers, FailWithoutTouchingTheCapabilityWhenMemoryIsShort) {
    TW_CAPABILITY cap{CAP_XFERCOUNT, 0, nullptr};
    SetBlockAllocationLimit(4);
    EXPECT_FALSE(BuildOneValue(cap, TWTY_INT16, 1));
    EXPECT_FALSE(BuildEnumeration(cap, EnumeratedCapability{TWTY_UINT16, 0, 0, {1}}));
    const TW_UINT16 items[] = {1, 2};
    EXPECT_FALSE(BuildArray(cap, TWTY_UINT16, items));
    SetBlockAllocationLimit(SIZE_MAX);
    EXPECT_EQ(cap.ConType, 0);
    TW_HANDLE left = cap.hContainer;  // the packed field is copied before comparing
    EXPECT_EQ(left, nullptr);
}

}  // namespace
