#pragma once
// What the camera's model byte decides: the command dialect, the open sequence and the few
// commands only some models have.
#include <cstdint>

enum class Dialect {
    kPlain,  // pictures by a one-byte number
    kNamed,  // pictures by file name, from the name list of the current folder
    kX,      // pictures by a two-byte number
};

constexpr uint8_t kModelNamed = 0xA0;
constexpr uint8_t kModelSecondStatus = 0xA1;  // plain, but with the named model's extra status
constexpr uint8_t kModelX = 0xB0;
constexpr uint8_t kModelXFolders = 0xB1;
// From this model byte on the open sequence checks play mode with "CX" and reads the facts.
constexpr uint8_t kFirstFactsModel = 0xA0;

inline Dialect DialectOf(uint8_t model) {
    if (model == kModelX || model == kModelXFolders) return Dialect::kX;
    if (model == kModelNamed) return Dialect::kNamed;
    return Dialect::kPlain;
}

inline bool HasFolders(uint8_t model) {
    return model == kModelNamed || model == kModelXFolders;
}
