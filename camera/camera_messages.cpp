/*
 * Turns a photo-source result and its camera error number into the text shown to the user. Camera
 * and memory messages come from the string table, and system errors come from the standard generic
 * error category.
 */
#include "camera/camera_messages.h"

#include <system_error>

#include "resources/string_table.h"

namespace {

// The four link failures share one not-responding message. Any other number, zero included, gets
// the unknown-error text.
int CameraErrorText(uint32_t error) {
    switch (error) {
        case kCameraNotFound:
        case kCameraRefused:
        case kCameraNoAnswer:
        case kCameraProtocolError:
            return kIdsCameraNotResponding;
        case kCameraNotInPlayMode:
            return kIdsNotInPlayMode;
        case kCameraBusy:
            return kIdsCameraBusy;
        default:
            return kIdsUnknownError;
    }
}

}  // namespace

std::string SourceFailureText(SourceResult result, uint32_t error) {
    switch (result) {
        case kSourceOk:
        case kSourceCancelled:
            return {};
        case kSourceNoMemory:
            return std::string(LoadResourceString(kIdsNoMemory));
        case kSourceSystemError:
            return std::error_code(static_cast<int>(error), std::generic_category()).message();
        case kSourceFailed:
            return std::string(LoadResourceString(CameraErrorText(error)));
    }
    // Reached only by a result value outside the enum.
    return std::string(LoadResourceString(kIdsUnknownError));
}
