/*
 * Turns an operation's result code and error number into a message dialog record and shows it
 * through a PromptService. ResultMessage builds the record, taking the caption from OperationTitle
 * and the text from the string table, strerror or DocumentErrorMessage, and reports whether
 * anything needs showing. MessageBox calls it, shows the record and turns the press into 0 or 1.
 * ConfirmErase builds its own Yes/No question.
 */
#include "ui/message_prompts.h"

#include <cstring>

#include "common/photo_source.h"
#include "resources/string_table.h"
#include "ui/document_messages.h"
#include "ui/operation_texts.h"

namespace {

// Result codes this file handles besides the named kSource ones.
constexpr int kResultTransferLimit = 5;
constexpr int kResultDocument = 7;

std::string Text(int id) {
    return std::string(LoadResourceString(id));
}

// The four connection failures share one "not responding" text; any error not listed gets the
// unknown-error text.
std::string SourceErrorText(int error) {
    switch (error) {
        case kCameraNotFound:
        case kCameraRefused:
        case kCameraNoAnswer:
        case kCameraProtocolError:
            return Text(kIdsCameraNotResponding);
        case kCameraNotInPlayMode:
            return Text(kIdsNotInPlayMode);
        case kCameraBusy:
            return Text(kIdsCameraBusy);
    }
    return Text(kIdsUnknownError);
}

}  // namespace

bool ResultMessage(int result, int error, int operation, int number, MessageDialogRecord& record,
                   int& answer) {
    // When a record is built this stays 1, which MessageBox returns for every OK dialog.
    answer = 1;
    if (result == kSourceOk || result == kSourceCancelled) {
        answer = result;
        return false;
    }
    // Only open and upload have two titles, and there `number` is the flag: the test's {4, 1, 1,
    // 1} gets "Connect to Camera". For other operations `number` is a picture index, so passing 0
    // keeps their single title.
    int flag = (operation == kOperationOpen || operation == kOperationUpload) ? number : 0;
    // Resets the caller's record so no caption, text or style from an earlier use survives.
    record = MessageDialogRecord{};
    record.caption = OperationTitle(operation, flag);
    record.style = kButtonsOk | kIconExclamation;
    switch (result) {
        case kSourceNoMemory:
            record.text = Text(kIdsNoMemory);
            break;
        case kSourceSystemError:
            record.text = std::strerror(error);
            break;
        case kSourceFailed:
            record.text = SourceErrorText(error);
            break;
        // Only error 1 asks a question; any other error with this result shows the unknown-error
        // text with OK.
        case kResultTransferLimit:
            if (error == 1) {
                record.style = kButtonsYesNo | kIconExclamation;
                record.text = number == 1 ? Text(kIdsTransferLimitOne)
                                          : FillPlaceholder(Text(kIdsTransferLimitMany), '1',
                                                            std::to_string(number));
            } else {
                record.text = Text(kIdsUnknownError);
            }
            break;
        case kResultDocument:
            // Errors 0 and 1 of a document result show nothing and become the answer unchanged.
            if (error == 0 || error == 1) {
                answer = error;
                return false;
            }
            // The index counts from 0 and the message from 1, so the test's number 4 reads "photo
            // #5".
            record.text = DocumentErrorMessage(error, number + 1);
            break;
        default:
            record.text = Text(kIdsUnknownError);
            break;
    }
    return true;
}

int MessageBox(PromptService& prompts, int result, int error, int operation, int number) {
    MessageDialogRecord record;
    int answer = 1;
    if (!ResultMessage(result, error, operation, number, record, answer)) return answer;
    int pressed = prompts.ShowMessage(record);
    // Only the Yes/No question maps the press: Yes gives 0 and any other answer gives 1.
    if (record.ButtonSet() == kButtonsYesNo) return pressed == kAnswerYes ? 0 : 1;
    return 1;
}

bool ConfirmErase(PromptService& prompts) {
    MessageDialogRecord record;
    record.style = kButtonsYesNo | kIconQuestion;
    record.caption = OperationTitle(kOperationErase, 0);
    record.text = Text(kIdsConfirmErase);
    // Any answer but Yes, including one from a service that shows no window, refuses the erase.
    return prompts.ShowMessage(record) == kAnswerYes;
}
