#pragma once
// What a photo-source operation reports. With kSourceSystemError the source's last error is
// a platform error number; with kSourceCameraError it is a camera error code.
#include <cstdint>

enum SourceResult : int32_t {
    kSourceOk = 0,
    kSourceCancelled = 1,
    kSourceNoMemory = 2,  // out of memory, or the data is too large
    kSourceSystemError = 3,
    kSourceCameraError = 4,
};
