#pragma once
// The source's notices and questions as dialogs, modal to the acquisition window.
#include <QPointer>
#include <QWidget>

#include "common/prompt_service.h"

class GuiThread;

class QtPromptService : public PromptService {
public:
    explicit QtPromptService(GuiThread& gui) : gui_(gui) {}

    // The window the dialogs are modal to; none centres them on the screen.
    void SetParent(QWidget* parent) { parent_ = parent; }

    void ShowNotice(std::string_view title, std::string_view text) override;
    int ShowMessage(const MessageDialogRecord& record) override;
    int AskOverwrite(std::string_view fileName) override;

private:
    GuiThread& gui_;
    QPointer<QWidget> parent_;
};
