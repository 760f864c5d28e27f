#pragma once
// How operation results reach the user through the message dialog.
#include "common/prompt_service.h"

// Shows the message for an operation's result and returns 0 or 1: results 0 and 1 return
// unchanged without a message; result 5 with error 1 asks whether to go on with the first
// `number` pictures (0 for Yes); every other result shows its message and returns 1.
int MessageBox(PromptService& prompts, int result, int error, int operation, int number);
// The record MessageBox shows; false when it shows nothing (`answer` is then what it returns).
bool ResultMessage(int result, int error, int operation, int number, MessageDialogRecord& record,
                   int& answer);
// Asks before pictures are erased for good; true for Yes.
bool ConfirmErase(PromptService& prompts);
