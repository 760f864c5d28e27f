/*
 * Checks SourceFailureText against the exact user-facing strings, with one table row per result
 * and per camera error. Each row is compared inside a trace that names its result and error
 * numbers, so a failing row can be identified.
 */
#include "camera/camera_messages.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// Expected for each of the four camera errors that map to the not-responding message.
const char kNotResponding[] =
    "Camera not responding.  Please make sure that it is powered on, set in play mode, "
    "connected to the computer and try again.";

// result is a plain int so that a value outside SourceResult, such as 9, can reach the fallback
// text.
struct MessageCase {
    int result;
    uint32_t error;
    std::string text;
};

TEST(SourceFailureTextTest, EachResultAndCameraErrorHasItsMessage) {
    const MessageCase cases[] = {
        {kSourceOk, 0, ""},
        {kSourceCancelled, 0, ""},
        {kSourceNoMemory, 0,
         "Cannot perform the last operation because the system is running low on memory."},
        {kSourceSystemError, ENOENT, "No such file or directory"},
        {kSourceFailed, kCameraNotFound, kNotResponding},
        {kSourceFailed, kCameraRefused, kNotResponding},
        {kSourceFailed, kCameraNoAnswer, kNotResponding},
        {kSourceFailed, kCameraProtocolError, kNotResponding},
        {kSourceFailed, kCameraNotInPlayMode,
         "Camera is not in play mode.  Please set the camera in play mode and try again."},
        {kSourceFailed, kCameraBusy, "Camera is busy performing other operation."},
        {kSourceFailed, 0, "Unknown Error!!!"},
        {kSourceFailed, 7, "Unknown Error!!!"},
        {9, 0, "Unknown Error!!!"},
    };
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.result << " " << c.error);
        EXPECT_EQ(SourceFailureText(static_cast<SourceResult>(c.result), c.error), c.text);
    }
}

}  // namespace
