/*
 * Runs lists with and without their empty name or last terminator through NameListOf, each in a
 * block of exactly its size. It checks the names read, and that a null block gives none.
 */
#include "common/name_list.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct SplitCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> names;
};

TEST(NameListTest, NamesStayInsideTheirBlock) {
    using namespace std::string_literals;
    const SplitCase cases[] = {
        {"whole list", "A\0BC\0\0"s, {"A", "BC"}},
        {"empty list", "\0"s, {}},
        {"no bytes", ""s, {}},
        {"names after the empty one are not read", "A\0\0B\0"s, {"A"}},
        {"list without its empty name", "A\0BC\0"s, {"A", "BC"}},
        {"last name without its terminator", "A\0BC"s, {"A", "BC"}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A block of exactly the list's bytes, so a read past it shows under the sanitizer.
        UniqueBlock block(AllocateBlock(c.bytes.size(), false));
        ASSERT_TRUE(block);
        // A zero-size block is left unwritten.
        if (!c.bytes.empty()) std::memcpy(LockBlock(block.get()), c.bytes.data(), c.bytes.size());
        EXPECT_EQ(NameListOf(block.get()), c.names);
    }
    EXPECT_TRUE(NameListOf(nullptr).empty());
}

}  // namespace
