/*
 * Checks that notices reach an installed service and, once it is removed, the debug-output
 * fallback.
 */
#include "common/prompt_service.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct RecordingPrompts : PromptService {
    void ShowNotice(std::string_view title, std::string_view text) override {
        notices.push_back(std::string(title) + "|" + std::string(text));
    }
    std::vector<std::string> notices;
};

}  // namespace

TEST(PromptService, InstalledServiceGetsNoticesUntilRemoved) {
    RecordingPrompts recorder;
    SetPromptService(&recorder);
    GetPromptService().ShowNotice("debug", "\nline");
    SetPromptService(nullptr);

    // With DORVELT_DEBUG set, the test expects the fallback's line on stderr, so it captures
    // stderr around the notice and unsets the variable afterwards.
    setenv("DORVELT_DEBUG", "1", 1);
    testing::internal::CaptureStderr();
    GetPromptService().ShowNotice("debug", "\nafter");
    std::string err = testing::internal::GetCapturedStderr();
    unsetenv("DORVELT_DEBUG");

    EXPECT_EQ(recorder.notices, std::vector<std::string>{"debug|\nline"});
    EXPECT_EQ(err, "debug: \nafter\n");
}
