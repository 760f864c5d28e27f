#pragma once
// Modal notices and questions raised by code below the window: the picture decoder's "debug"
// box, the source's message dialog and the "Save Photo" overwrite prompt. The acquisition
// window installs a service that shows them; until one is installed notices go to the debug
// output and questions are answered as if their dialog could not be created (cancel).
#include <cstdint>
#include <string>
#include <string_view>

// Button sets of the message dialog (low four bits of its style).
constexpr int kButtonsOk = 0;
constexpr int kButtonsYesNo = 4;          // "&No" is the default
constexpr int kButtonsOkHelp = 15;
constexpr int kButtonsOkEraseAllHelp = 14;
// Icons (next four bits).
constexpr int kIconNone = 0x00;
constexpr int kIconStop = 0x10;
constexpr int kIconQuestion = 0x20;
constexpr int kIconExclamation = 0x30;
constexpr int kIconInformation = 0x40;
constexpr int kIconSource = 0xF0;  // the source's own icon

// Answers of the message dialog and the overwrite prompt.
constexpr int kAnswerOk = 1;
constexpr int kAnswerCancel = 2;  // also: the dialog could not be shown
constexpr int kAnswerYes = 6;
constexpr int kAnswerNo = 7;
constexpr int kAnswerEraseAll = 15;

struct MessageDialogRecord {
    int style = kButtonsOk | kIconExclamation;  // button set | icon
    std::string caption;
    std::string text;
    uint32_t helpContext = 0;  // 0: "&Help" opens nothing

    int ButtonSet() const { return style & 0x0F; }
    int Icon() const { return style & 0xF0; }
};

class PromptService {
public:
    virtual ~PromptService() = default;
    virtual void ShowNotice(std::string_view title, std::string_view text) = 0;
    // Shows the message dialog, modal to the acquisition window, and returns the answer.
    virtual int ShowMessage(const MessageDialogRecord& record);
    // The "Save Photo" prompt for an existing file: 1 Yes, 6 Yes to All, 7 No, 2 Cancel.
    virtual int AskOverwrite(std::string_view fileName);
};

// Installs `service` (not owned) for the whole process; nullptr returns to the debug output.
void SetPromptService(PromptService* service);
PromptService& GetPromptService();
