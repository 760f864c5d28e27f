#pragma once
// Marks a function as one of the library's exports. The list of exports is exports.map.
#define DORVELT_EXPORT extern "C" __attribute__((visibility("default")))
