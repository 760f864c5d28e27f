#pragma once
// Name lists from the camera: NUL-terminated names one after another, ended by an empty name.
// The camera's picture file names and its folder names come this way. They are read within
// their block whatever it holds: a last name without its terminator ends at the block's end,
// and so does a list without its empty name.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/memory_block.h"

// The names of a list, pointing into `data`.
std::vector<std::string_view> SplitNameList(const char* data, std::size_t size);
// Copies of the names of a list held in a block; none for a missing block.
std::vector<std::string> NameListOf(MemoryBlock block);
