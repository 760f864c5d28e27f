#pragma once
#include <cstdint>

// How a document's last operation ended. Inside a format's codec a failure is thrown as one of
// these values and caught by the same operation; operations return the folded result (0, 1, 2,
// or ImageFailed for every other code) while GetState keeps the exact one.
enum EImageError : int32_t {
    ImageOK = 0,
    ImageCancelled = 1,
    ImageNoMemory = 2,  // also every error the JPEG library reports
    ImageGeneralError = 3,
    ImageBadFile = 4,
    ImageUnsupported = 5,
    ImageOpenFailed = 6,
    ImageFailed = 7,
    ImageNoThumbnail = 8,
    ImageReadError = 9,
    ImagePreviewFailed = 10,
    ImageSinkFailed = 11,
    ImageSourceFailed = 12,
};

// Results of the row hooks of the row-based formats.
constexpr int16_t kHookBadFile = -6015;
constexpr int16_t kHookNoMemory = -7001;
constexpr int16_t kHookShortTransfer = -7003;  // a read or write moved fewer bytes
constexpr int16_t kHookCancelled = -12345;
