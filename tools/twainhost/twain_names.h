#pragma once
// TWAIN constants by name, for reading scripts and printing what happened.
#include <optional>
#include <string>
#include <string_view>

enum class NameKind { kGroup, kDat, kMsg, kReturn, kCondition, kCap, kConType, kItemType };

// The constant's name, or its decimal value when it has none.
std::string NameOf(NameKind kind, unsigned value);
// A number: decimal, 0x hexadecimal, or negative down to -32768 (a 16-bit value).
std::optional<unsigned> ParseNumber(std::string_view text);
// A name of the kind (also without its prefix and in any case: "get" for MSG_GET), or a
// number as ParseNumber reads it.
std::optional<unsigned> ValueOf(NameKind kind, std::string_view text);
