/*
 * Checks that debug text reaches standard error only while DORVELT_DEBUG is set.
 */
#include "platform/debug_output.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(DebugOutput, WritesToStandardErrorOnlyWhenAsked) {
    unsetenv("DORVELT_DEBUG");
    testing::internal::CaptureStderr();
    DebugOutput("quiet\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    setenv("DORVELT_DEBUG", "1", 1);
    testing::internal::CaptureStderr();
    // The view's seven bytes include a zero, and all of them must appear, so the text is not
    // handled as a C string.
    DebugOutput(std::string_view("\nloud\0x", 7));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string("\nloud\0x", 7));
    unsetenv("DORVELT_DEBUG");
}
