#pragma once
// What the simulated camera is and holds, apart from how it talks.
#include <cstdint>
#include <string>
#include <vector>

struct CameraContent {
    uint8_t identity[4] = {0x00, 0x95, 0x00, 0x00};  // byte 1 is the model byte
    unsigned highestBaud = 115200;                   // speed commands above it are ignored
    std::string folderName = "DCIM";
    std::vector<uint8_t> data;  // what the data command sends

    uint8_t Model() const { return identity[1]; }
};
