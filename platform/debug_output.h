#pragma once
// The debug output: diagnostics for developers, written to standard error only when the
// environment variable DORVELT_DEBUG is set, so users of a host application never see them.
#include <string_view>

void DebugOutput(std::string_view text);
