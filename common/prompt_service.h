#pragma once
// Modal notices raised by code below the window (the picture decoder's "debug" box). The
// acquisition window installs a service that shows each as a task-modal box with an OK button;
// until one is installed they go to the debug output.
#include <string_view>

class PromptService {
public:
    virtual ~PromptService() = default;
    virtual void ShowNotice(std::string_view title, std::string_view text) = 0;
};

// Installs `service` (not owned) for the whole process; nullptr returns to the debug output.
void SetPromptService(PromptService* service);
PromptService& GetPromptService();
