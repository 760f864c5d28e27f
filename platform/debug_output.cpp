#include "platform/debug_output.h"

#include <cstdio>
#include <cstdlib>

void DebugOutput(std::string_view text) {
    // Looked up on every call: it is rare, and a test or a debugger may set it late.
    if (!std::getenv("DORVELT_DEBUG")) return;
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}
