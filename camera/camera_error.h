#pragma once
// Camera error codes, kept beside a kSourceCameraError result.
#include <cstdint>

enum CameraError : uint32_t {
    kCameraNoPort = 1,          // the port is not open, or no camera answered on any port
    kCameraNotInPlayMode = 2,
    kCameraBusy = 3,            // the port is busy with another transfer
    kCameraRefused = 4,         // a name or folder refused, or the model cannot do it
    kCameraNotResponding = 5,   // no enquiry answer, echo or reply in time
    kCameraProtocolError = 6,   // an unexpected byte, a bad block or an overlong reply
};
