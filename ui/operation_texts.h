#pragma once
// Titles and progress texts of the acquisition window's operations.
#include <string>

// Operation codes the page controller reports with.
constexpr int kOperationOpen = 1;  // open the folder or connect the camera; list pictures
constexpr int kOperationTransfer = 5;
constexpr int kOperationThumbnails = 6;
constexpr int kOperationErase = 7;
constexpr int kOperationSave = 8;
constexpr int kOperationUpload = 10;
constexpr int kOperationPrintPicture = 11;
constexpr int kOperationPrintThumbnail = 12;

// The operation's title; `flag` picks the second title of codes 1 and 10.
std::string OperationTitle(int operation, int flag);
// The operation's progress text with %1 filled for codes 5 to 8 and 11 (number + 1); the
// caller fills %2.
std::string ProgressText(int operation, int number);
// The progress text of step `done` (from 0) of `total`, both placeholders filled.
std::string StepProgressText(int operation, int done, int total);
// Replaces every "%<digit>" of `text` with `value`.
std::string FillPlaceholder(std::string text, char digit, const std::string& value);
