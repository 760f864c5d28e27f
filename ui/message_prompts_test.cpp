/*
 * Drives MessageBox and ConfirmErase through RecordingPrompts, which keeps each record it is asked
 * to show and answers with a preset value. It also checks OperationTitle and ProgressText against
 * the string table's texts. Each table case gets a fresh RecordingPrompts, so `shown` holds only
 * that case's dialogs.
 */
#include "ui/message_prompts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ui/operation_texts.h"
#include "ui/page_fakes.h"

// Each row is result, error, operation and number, then the expected caption and text. Every one
// must end in a single OK dialog with the exclamation icon and return 1. Result 9 and operation 99
// fall to the generic texts; operation 12 has no title of its own, so it reads "Operation".
TEST(MessageBox, ResultsBecomeCaptionTextAndButtons) {
    struct Case {
        int result, error, operation, number;
        std::string caption, text;
    } cases[] = {
        {4, 3, 6, 0, "Load Thumbnails", "Camera is busy performing other operation."},
        {7, 6, 8, 4, "Save Photo", "Error saving photo #5.  Disk may be write-protected or full."},
        {7, 3, 5, 0, "Transfer Photo", "Photo #1 is corrupt."},
        {7, 9, 11, 2, "Print Photo", "Photo #3 is corrupt."},
        {7, 2, 8, 0, "Save Photo",
         "Cannot perform the last operation because the system is running low on memory."},
        {2, 0, 7, 0, "Erase Photo",
         "Cannot perform the last operation because the system is running low on memory."},
        {4, 1, 1, 1, "Connect to Camera",
         "Camera not responding.  Please make sure that it is powered on, set in play mode, "
         "connected to the computer and try again."},
        {4, 6, 1, 0, "Open Photo Folder",
         "Camera not responding.  Please make sure that it is powered on, set in play mode, "
         "connected to the computer and try again."},
        {4, 2, 10, 1, "Download Photo",
         "Camera is not in play mode.  Please set the camera in play mode and try again."},
        {4, 9, 12, 0, "Operation", "Unknown Error!!!"},
        {5, 2, 5, 3, "Transfer Photo", "Unknown Error!!!"},
        {9, 0, 99, 0, "Operation", "Unknown Error!!!"},
        {3, 13, 8, 0, "Save Photo", std::strerror(13)},
    };
    for (const Case& c : cases) {
        RecordingPrompts prompts;
        EXPECT_EQ(MessageBox(prompts, c.result, c.error, c.operation, c.number), 1);
        // ASSERT stops the case before shown[0] is read from an empty vector; the expected text
        // names the failing row.
        ASSERT_EQ(prompts.shown.size(), 1u) << c.text;
        EXPECT_EQ(prompts.shown[0].caption, c.caption);
        EXPECT_EQ(prompts.shown[0].text, c.text);
        EXPECT_EQ(prompts.shown[0].ButtonSet(), kButtonsOk);
        EXPECT_EQ(prompts.shown[0].Icon(), kIconExclamation);
    }
}

// Rows are result, error and expected return, all with operation 8. Success, cancel and the
// document result with error 0 or 1 return their own value and show nothing.
TEST(MessageBox, SuccessCancelAndDocumentSuccessShowNothing) {
    struct Case {
        int result, error, expected;
    } cases[] = {{0, 4, 0}, {1, 4, 1}, {7, 0, 0}, {7, 1, 1}};
    for (const Case& c : cases) {
        RecordingPrompts prompts;
        EXPECT_EQ(MessageBox(prompts, c.result, c.error, 8, 0), c.expected);
        EXPECT_TRUE(prompts.shown.empty());
    }
}

// Result 5 with error 1 is the transfer-limit question. A limit of 1 gets the singular text and 2
// fills %1. An empty expected text skips the text check, so only the return is tested for No and
// Cancel.
TEST(MessageBox, TransferLimitQuestionGoesOnOnlyForYes) {
    struct Case {
        int limit, answer, expected;
        std::string text;
    } cases[] = {
        {1, kAnswerYes, 0,
         "Only the first photo you selected can be transfered to the application.  Do you wish "
         "to continue?"},
        {1, kAnswerNo, 1, ""},
        {2, kAnswerYes, 0,
         "Only the first 2 photos you selected can be transfered to the application.  Do you "
         "wish to continue?"},
        {9999, kAnswerCancel, 1, ""},
    };
    for (const Case& c : cases) {
        RecordingPrompts prompts;
        // Set before the call, because the answer is read when the dialog is shown.
        prompts.answer = c.answer;
        EXPECT_EQ(MessageBox(prompts, 5, 1, 5, c.limit), c.expected);
        ASSERT_EQ(prompts.shown.size(), 1u);
        EXPECT_EQ(prompts.shown[0].ButtonSet(), kButtonsYesNo);
        EXPECT_EQ(prompts.shown[0].Icon(), kIconExclamation);
        if (!c.text.empty()) {
            EXPECT_EQ(prompts.shown[0].text, c.text);
        }
    }
}

// Silent overrides only ShowNotice, so ShowMessage is PromptService's own. The question must then
// return 1 and the erase must be refused.
TEST(MessageBox, WithoutAWindowQuestionsAnswerCancel) {
    struct Silent : PromptService {
        void ShowNotice(std::string_view, std::string_view) override {}
    } prompts;
    EXPECT_EQ(MessageBox(prompts, 5, 1, 5, 2), 1);
    EXPECT_FALSE(ConfirmErase(prompts));
}

TEST(MessageBox, EraseConfirmation) {
    RecordingPrompts prompts;
    prompts.answer = kAnswerYes;
    EXPECT_TRUE(ConfirmErase(prompts));
    prompts.answer = kAnswerNo;
    EXPECT_FALSE(ConfirmErase(prompts));
    // The second call appends its record, so shown[0] is still the first dialog.
    EXPECT_EQ(prompts.shown[0].text, "Do you want to permanently erase the selected photos?");
    EXPECT_EQ(prompts.shown[0].ButtonSet(), kButtonsYesNo);
}

// Codes 5 to 8 and 11 fill %1 with the argument plus one, for example 7 with 41 gives "#42". Open
// and upload treat the argument as a flag and leave %1 in place. %2 is always left, and code 3
// falls to "Processing...".
TEST(OperationTexts, TitlesAndProgressTexts) {
    struct Case {
        int operation, argument;
        std::string title, progress;
    } cases[] = {
        {1, 0, "Open Photo Folder", "Openning photo folder..."},
        {1, 1, "Connect to Camera", "Connecting to camera..."},
        {5, 2, "Operation", "Transferring photo 3 of %2..."},
        {6, 0, "Operation", "Loading thumbnail #1..."},
        {7, 41, "Operation", "Erasing photo #42..."},
        {8, 0, "Operation", "Saving photo 1 of %2..."},
        {10, 0, "Upload Photo", "Uploading photo %1 of %2..."},
        {10, 3, "Download Photo", "Downloading photo #%1..."},
        {11, 1, "Operation", "Printing photo 2 of %2..."},
        {3, 0, "Operation", "Processing..."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProgressText(c.operation, c.argument), c.progress);
        // The title's flag only matters for codes 1 and 10.
        EXPECT_EQ(OperationTitle(c.operation, c.argument),
                  c.operation == 1 || c.operation == 10 ? c.title
                                                        : OperationTitle(c.operation, 0));
    }
    EXPECT_EQ(OperationTitle(5, 0), "Transfer Photo");
    EXPECT_EQ(OperationTitle(6, 0), "Load Thumbnails");
    EXPECT_EQ(OperationTitle(7, 0), "Erase Photo");
    // Flag 1 still gives the single title of code 8.
    EXPECT_EQ(OperationTitle(8, 1), "Save Photo");
    EXPECT_EQ(OperationTitle(11, 0), "Print Photo");
    EXPECT_EQ(OperationTitle(12, 0), "Operation");
}
