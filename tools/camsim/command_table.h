#pragma once
// The commands the simulated camera understands: how many parameter bytes follow the two
// letters, and what the camera answers. Handlers only decide; the protocol engine sends.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/camsim/camera_content.h"

struct Response {
    enum class Kind {
        kIgnore,  // the camera does not take the command: no checksum echo
        kNone,    // taken, nothing to answer
        kReply,   // raw bytes (a string reply carries its terminating 0)
        kData,    // data blocks once the host sends START
    };
    Kind kind = Kind::kNone;
    std::vector<uint8_t> bytes;
    unsigned newBaud = 0;  // the line speed to switch to once the host accepted the command
};

struct CommandTableEntry {
    char letters[2];
    // Fixed parameter bytes after the letters, or kTextParameter for a NUL-terminated text.
    int parameterCount;
    Response (*handle)(CameraContent& content, const std::vector<uint8_t>& parameters);
};

constexpr int kTextParameter = -1;

// Null for letters the camera does not know.
const CommandTableEntry* FindCommand(uint8_t first, uint8_t second);
