/*
 * Shows the source's dialogs on the GUI thread: questions run there through a call that hands back
 * the pressed button, while notices from other threads are posted and run later.
 */
#include "window/qt_prompt_service.h"

#include "resources/string_table.h"
#include "window/gui_thread.h"
#include "window/message_dialog.h"
#include "window/resource_text.h"
#include "window/save_photo_prompt.h"

namespace {

QString FromView(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

void QtPromptService::ShowNotice(std::string_view title, std::string_view text) {
    QString caption = FromView(title);
    QString body = FromView(text);
    // The lambda holds its own QString copies, because the caller's string views may be gone by
    // the time a posted notice runs.
    auto show = [this, caption, body] {
        RunMessageDialog(parent_, kButtonsOk | kIconInformation, caption, body);
    };
    // A notice from a worker thread must not wait for the GUI thread, which may be waiting for
    // that worker to stop.
    if (gui_.IsGuiThread()) {
        show();
    } else {
        gui_.Post(show);
    }
}

int QtPromptService::ShowMessage(const MessageDialogRecord& record) {
    // Cancel is what comes back if the closure leaves the answer unset.
    int answer = kAnswerCancel;
    gui_.Call([&] {
        answer = RunMessageDialog(parent_, record.style, QString::fromStdString(record.caption),
                                  QString::fromStdString(record.text));
    });
    return answer;
}

int QtPromptService::AskOverwrite(std::string_view fileName) {
    int answer = kAnswerCancel;
    // The %1 in the resource text becomes the file name before the work moves to the GUI thread.
    QString text = ResourceText(kIdsReplaceFile).replace("%1", FromView(fileName));
    gui_.Call([&] { answer = RunSavePhotoPrompt(parent_, text); });
    return answer;
}
