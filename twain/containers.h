#pragma once
// Building the capability containers handed to an application, and reading the value out of
// one an application hands in.
#include <optional>
#include <span>
#include <vector>

#include "twain/twain_types.h"

// An enumerated capability as the source keeps it: the enumeration header and its items.
struct EnumeratedCapability {
    TW_UINT16 itemType = TWTY_UINT16;
    TW_UINT32 currentIndex = 0;
    TW_UINT32 defaultIndex = 0;
    std::vector<TW_UINT16> items;
};

// Bytes of one item of the type; types the source does not know count as 2.
TW_UINT32 ItemSize(TW_UINT16 itemType);

// The 32-bit Item of a TW_ONEVALUE: the value's low bytes for the type, sign-extended for the
// signed types and zero-extended for the others.
TW_UINT32 WidenItem(TW_UINT16 itemType, TW_UINT32 value);

// Rounded to the nearest 1/65536, halves away from zero.
TW_FIX32 FloatToFix32(double value);
// The TW_FIX32 as the 32-bit Item of a TW_ONEVALUE.
TW_UINT32 Fix32Item(TW_FIX32 value);

// Each builder allocates a new block, stores it in hContainer and sets ConType; false when
// memory is short, leaving the capability untouched.
bool BuildOneValue(TW_CAPABILITY& cap, TW_UINT16 itemType, TW_UINT32 value);
bool BuildEnumeration(TW_CAPABILITY& cap, const EnumeratedCapability& values);
bool BuildArray(TW_CAPABILITY& cap, TW_UINT16 itemType, std::span<const TW_UINT16> items);

// Containers an application hands in are read by their own header: the ItemType and item
// count say how far the block goes, since its size cannot be asked for.
constexpr TW_UINT32 kMaxContainerItems = 1024;

// The first item of an application's container, read by the container's own ItemType and
// widened; nothing when the block is missing.
std::optional<TW_UINT32> ReadSingleValue(TW_HANDLE container);
// The current item of an application's TWTY_UINT16 enumeration; nothing when the block is
// missing, of another type, or its index is not below its count or its count past the cap.
std::optional<TW_UINT16> ReadEnumeratedCurrent(TW_HANDLE container);
