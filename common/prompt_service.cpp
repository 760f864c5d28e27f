/*
 * Supplies the process-wide prompt service: the installed one if any, else a fallback that writes
 * each notice as one "title: text" line to the debug output. The base message and overwrite
 * prompts only show a notice and answer cancel.
 */
#include "common/prompt_service.h"

#include <atomic>
#include <string>

#include "platform/debug_output.h"

namespace {

class DebugOutputPrompts : public PromptService {
public:
    void ShowNotice(std::string_view title, std::string_view text) override {
        std::string line(title);
        line += ": ";
        line += text;
        line += '\n';
        DebugOutput(line);
    }
};

DebugOutputPrompts gDebugOutputPrompts;
// Atomic, so installing and fetching from different threads never race on the pointer.
std::atomic<PromptService*> gInstalled{nullptr};

}  // namespace

int PromptService::ShowMessage(const MessageDialogRecord& record) {
    ShowNotice(record.caption, record.text);
    return kAnswerCancel;
}

int PromptService::AskOverwrite(std::string_view fileName) {
    ShowNotice("Save Photo", fileName);
    return kAnswerCancel;
}

void SetPromptService(PromptService* service) {
    gInstalled.store(service);
}

PromptService& GetPromptService() {
    PromptService* service = gInstalled.load();
    return service ? *service : gDebugOutputPrompts;
}
