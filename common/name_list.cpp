/*
 * Splits a camera name list into views, and copies them out of a locked block.
 */
#include "common/name_list.h"

#include <cstring>

std::vector<std::string_view> SplitNameList(const char* data, std::size_t size) {
    std::vector<std::string_view> names;
    std::size_t at = 0;
    // Stops at the block's end or at an empty name. memchr never looks past size, and a name
    // without a terminator runs to the end: for A\0BC it gives A, then BC of length 2, and at
    // becomes 5, past size 4.
    while (at < size && data[at] != '\0') {
        const void* end = std::memchr(data + at, '\0', size - at);
        std::size_t length = end ? static_cast<const char*>(end) - (data + at) : size - at;
        names.emplace_back(data + at, length);
        at += length + 1;
    }
    return names;
}

std::vector<std::string> NameListOf(MemoryBlock block) {
    std::vector<std::string> names;
    if (!block) return names;
    BlockLock lock(block);
    const auto* data = static_cast<const char*>(lock.Address());
    for (std::string_view name : SplitNameList(data, BlockSize(block))) names.emplace_back(name);
    return names;
}
