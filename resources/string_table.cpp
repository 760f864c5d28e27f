#include "resources/string_table.h"

namespace {

struct StringResource {
    int id;
    std::string_view text;
};

// One resource a line, ids ascending.
constexpr StringResource kStrings[] = {
    {0, "VARNO"},
    {1, "VARNO Digital Cameras"},
    {2, "VARNO Digital Camera v3.1"},
    {3, "3.1"},
};

constexpr bool IdsAscend() {
    for (size_t i = 1; i < std::size(kStrings); ++i) {
        if (kStrings[i - 1].id >= kStrings[i].id) return false;
    }
    return true;
}
static_assert(IdsAscend(), "string resource ids must be unique and ascending");

}  // namespace

std::string_view LoadResourceString(int id) {
    for (const StringResource& entry : kStrings) {
        if (entry.id == id) return entry.text;
    }
    return {};
}
