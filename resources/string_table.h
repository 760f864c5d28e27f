#pragma once
// The library's string resources, looked up by their resource id.
#include <string_view>

constexpr int kIdsManufacturer = 0;
constexpr int kIdsProductFamily = 1;
constexpr int kIdsProductName = 2;
constexpr int kIdsVersionInfo = 3;

// The text of a string resource; empty for an id the table does not have.
std::string_view LoadResourceString(int id);
