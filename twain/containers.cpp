#include "twain/containers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "common/byte_order.h"
#include "platform/memory_block.h"

namespace {

constexpr TW_UINT32 kOneValueItemOffset = offsetof(TW_ONEVALUE, Item);
constexpr TW_UINT32 kEnumerationItemOffset = offsetof(TW_ENUMERATION, ItemList);
constexpr TW_UINT32 kArrayItemOffset = offsetof(TW_ARRAY, ItemList);

bool IsSigned(TW_UINT16 itemType) {
    return itemType == TWTY_INT8 || itemType == TWTY_INT16 || itemType == TWTY_INT32;
}

// The block of a container of `size` bytes, started with ItemType.
UniqueBlock NewContainer(TW_UINT16 itemType, size_t size) {
    UniqueBlock block(AllocateBlock(size));
    if (block) WriteLe16(BlockLock(block).Bytes(), itemType);
    return block;
}

// The filled container goes to the application, which releases it with free().
bool HandOver(TW_CAPABILITY& cap, TW_UINT16 conType, UniqueBlock block) {
    cap.ConType = conType;
    cap.hContainer = block.release();
    return true;
}

void WriteItems(uint8_t* p, TW_UINT16 itemType, std::span<const TW_UINT16> items) {
    TW_UINT32 size = ItemSize(itemType);
    for (TW_UINT16 item : items) {
        // Kept items are 16-bit; wider item types carry them widened.
        TW_UINT32 value = WidenItem(itemType, item);
        for (TW_UINT32 i = 0; i < size; ++i) p[i] = i < 4 ? static_cast<uint8_t>(value >> 8 * i) : 0;
        p += size;
    }
}

}  // namespace

TW_UINT32 ItemSize(TW_UINT16 itemType) {
    switch (itemType) {
        case TWTY_INT8:
        case TWTY_UINT8:
            return 1;
        case TWTY_INT32:
        case TWTY_UINT32:
        case TWTY_FIX32:
            return 4;
        case TWTY_FRAME:
            return 16;
        default:
            return 2;
    }
}

TW_UINT32 WidenItem(TW_UINT16 itemType, TW_UINT32 value) {
    TW_UINT32 size = ItemSize(itemType);
    if (size >= 4) return value;
    TW_UINT32 bits = size * 8;
    TW_UINT32 low = value & ((1u << bits) - 1);
    TW_UINT32 sign = 1u << (bits - 1);
    if (IsSigned(itemType) && (low & sign)) return low | ~((1u << bits) - 1);
    return low;
}

TW_FIX32 FloatToFix32(double value) {
    double scaled = value * 65536.0 + (value >= 0 ? 0.5 : -0.5);
    auto whole = static_cast<int32_t>(std::trunc(scaled));
    return {static_cast<TW_INT16>(whole >> 16), static_cast<TW_UINT16>(whole & 0xFFFF)};
}

TW_UINT32 Fix32Item(TW_FIX32 value) {
    return static_cast<TW_UINT16>(value.Whole) | static_cast<TW_UINT32>(value.Frac) << 16;
}

bool BuildOneValue(TW_CAPABILITY& cap, TW_UINT16 itemType, TW_UINT32 value) {
    UniqueBlock block = NewContainer(itemType, sizeof(TW_ONEVALUE));
    if (!block) return false;
    WriteLe32(BlockLock(block).Bytes() + kOneValueItemOffset, WidenItem(itemType, value));
    return HandOver(cap, TWON_ONEVALUE, std::move(block));
}

bool BuildEnumeration(TW_CAPABILITY& cap, const EnumeratedCapability& values) {
    auto count = static_cast<TW_UINT32>(values.items.size());
    // The record's one-byte ItemList placeholder stays counted, as applications expect.
    size_t size = ItemSize(values.itemType) * size_t{count} + kEnumerationItemOffset + 1;
    UniqueBlock block = NewContainer(values.itemType, size);
    if (!block) return false;
    {
        BlockLock lock(block);
        uint8_t* p = lock.Bytes();
        WriteLe32(p + offsetof(TW_ENUMERATION, NumItems), count);
        WriteLe32(p + offsetof(TW_ENUMERATION, CurrentIndex), values.currentIndex);
        WriteLe32(p + offsetof(TW_ENUMERATION, DefaultIndex), values.defaultIndex);
        WriteItems(p + kEnumerationItemOffset, values.itemType, values.items);
    }
    return HandOver(cap, TWON_ENUMERATION, std::move(block));
}

bool BuildArray(TW_CAPABILITY& cap, TW_UINT16 itemType, std::span<const TW_UINT16> items) {
    auto count = static_cast<TW_UINT32>(items.size());
    size_t size = ItemSize(itemType) * size_t{count} + kArrayItemOffset + 1;
    UniqueBlock block = NewContainer(itemType, size);
    if (!block) return false;
    {
        BlockLock lock(block);
        WriteLe32(lock.Bytes() + offsetof(TW_ARRAY, NumItems), count);
        WriteItems(lock.Bytes() + kArrayItemOffset, itemType, items);
    }
    return HandOver(cap, TWON_ARRAY, std::move(block));
}

std::optional<TW_UINT32> ReadSingleValue(TW_HANDLE container) {
    if (!container) return std::nullopt;
    // An application's block has no size to ask for: only the ItemType and as much of the item
    // as a value needs are read (a frame's first four bytes are its Left edge, and only the low
    // bits are ever compared).
    BlockLock lock(container);
    const uint8_t* p = lock.Bytes();
    TW_UINT16 itemType = ReadLe16(p);
    TW_UINT32 size = std::min<TW_UINT32>(ItemSize(itemType), 4);
    const uint8_t* item = p + sizeof(TW_UINT16);
    TW_UINT32 value = 0;
    for (TW_UINT32 i = 0; i < size; ++i) value |= TW_UINT32{item[i]} << 8 * i;
    return WidenItem(itemType, value);
}

std::optional<TW_UINT16> ReadEnumeratedCurrent(TW_HANDLE container) {
    if (!container) return std::nullopt;
    BlockLock lock(container);
    const uint8_t* p = lock.Bytes();
    TW_UINT16 itemType = ReadLe16(p + offsetof(TW_ENUMERATION, ItemType));
    TW_UINT32 count = ReadLe32(p + offsetof(TW_ENUMERATION, NumItems));
    TW_UINT32 index = ReadLe32(p + offsetof(TW_ENUMERATION, CurrentIndex));
    std::optional<TW_UINT16> item;
    // The count is the application's word for how far its block goes; an absurd one is refused
    // rather than believed.
    if (itemType == TWTY_UINT16 && count <= kMaxContainerItems && index < count)
        item = ReadLe16(p + kEnumerationItemOffset + size_t{index} * sizeof(TW_UINT16));
    return item;
}
