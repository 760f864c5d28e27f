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

// Allocates the block of a container of `size` bytes and starts it with ItemType.
uint8_t* NewContainer(TW_CAPABILITY& cap, TW_UINT16 conType, TW_UINT16 itemType, size_t size) {
    MemoryBlock block = AllocateBlock(size);
    if (!block) return nullptr;
    cap.ConType = conType;
    cap.hContainer = block;
    auto* p = static_cast<uint8_t*>(LockBlock(block));
    WriteLe16(p, itemType);
    return p;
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
    uint8_t* p = NewContainer(cap, TWON_ONEVALUE, itemType, sizeof(TW_ONEVALUE));
    if (!p) return false;
    WriteLe32(p + kOneValueItemOffset, WidenItem(itemType, value));
    return true;
}

bool BuildEnumeration(TW_CAPABILITY& cap, const EnumeratedCapability& values) {
    auto count = static_cast<TW_UINT32>(values.items.size());
    // The record's one-byte ItemList placeholder stays counted, as applications expect.
    size_t size = ItemSize(values.itemType) * size_t{count} + kEnumerationItemOffset + 1;
    uint8_t* p = NewContainer(cap, TWON_ENUMERATION, values.itemType, size);
    if (!p) return false;
    WriteLe32(p + offsetof(TW_ENUMERATION, NumItems), count);
    WriteLe32(p + offsetof(TW_ENUMERATION, CurrentIndex), values.currentIndex);
    WriteLe32(p + offsetof(TW_ENUMERATION, DefaultIndex), values.defaultIndex);
    WriteItems(p + kEnumerationItemOffset, values.itemType, values.items);
    return true;
}

bool BuildArray(TW_CAPABILITY& cap, TW_UINT16 itemType, std::span<const TW_UINT16> items) {
    auto count = static_cast<TW_UINT32>(items.size());
    size_t size = ItemSize(itemType) * size_t{count} + kArrayItemOffset + 1;
    uint8_t* p = NewContainer(cap, TWON_ARRAY, itemType, size);
    if (!p) return false;
    WriteLe32(p + offsetof(TW_ARRAY, NumItems), count);
    WriteItems(p + kArrayItemOffset, itemType, items);
    return true;
}

std::optional<TW_UINT32> ReadSingleValue(TW_HANDLE container) {
    if (!container) return std::nullopt;
    // An application's block has no size to ask for: only the ItemType and as much of the item
    // as a value needs are read (a frame's first four bytes are its Left edge, and only the low
    // bits are ever compared).
    auto* p = static_cast<const uint8_t*>(LockBlock(container));
    TW_UINT16 itemType = ReadLe16(p);
    TW_UINT32 size = std::min<TW_UINT32>(ItemSize(itemType), 4);
    const uint8_t* item = p + sizeof(TW_UINT16);
    TW_UINT32 value = 0;
    for (TW_UINT32 i = 0; i < size; ++i) value |= TW_UINT32{item[i]} << 8 * i;
    UnlockBlock(container);
    return WidenItem(itemType, value);
}

std::optional<TW_UINT16> ReadEnumeratedCurrent(TW_HANDLE container) {
    if (!container) return std::nullopt;
    auto* p = static_cast<const uint8_t*>(LockBlock(container));
    TW_UINT16 itemType = ReadLe16(p + offsetof(TW_ENUMERATION, ItemType));
    TW_UINT32 count = ReadLe32(p + offsetof(TW_ENUMERATION, NumItems));
    TW_UINT32 index = ReadLe32(p + offsetof(TW_ENUMERATION, CurrentIndex));
    std::optional<TW_UINT16> item;
    // The count is the application's word for how far its block goes; an absurd one is refused
    // rather than believed.
    if (itemType == TWTY_UINT16 && count <= kMaxContainerItems && index < count)
        item = ReadLe16(p + kEnumerationItemOffset + size_t{index} * sizeof(TW_UINT16));
    UnlockBlock(container);
    return item;
}
