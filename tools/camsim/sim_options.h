#pragma once
// The simulator's command line: what camera to play, what it holds, how it misbehaves.
#include <cstdint>
#include <string>

#include "tools/camsim/camera_content.h"
#include "tools/camsim/faults.h"

struct SimOptions {
    CameraContent content;
    Faults faults;
    bool pacing = true;
    uint8_t trailer = 0x03;
    std::string logPath;
    std::string linkPath;
};

// Reads the command line and fills the camera with its pictures. Returns -1 to go on,
// otherwise the exit status (0 after --help).
int ParseSimOptions(int argc, char** argv, SimOptions* options);
