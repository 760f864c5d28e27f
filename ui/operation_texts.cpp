/*
 * Picks string-table ids for operation titles and progress texts and fills their "%n"
 * placeholders. ProgressText fills %1 only for codes whose number counts pictures.
 * StepProgressText fills whatever %1 is left and then %2.
 */
#include "ui/operation_texts.h"

#include "resources/string_table.h"

// The search resumes after the inserted value, so a value that itself contains the placeholder is
// not replaced again.
std::string FillPlaceholder(std::string text, char digit, const std::string& value) {
    const char placeholder[] = {'%', digit, '\0'};
    for (std::size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size())) {
        text.replace(at, 2, value);
    }
    return text;
}

// Codes not listed, print-thumbnail among them, keep the generic title. A nonzero flag picks
// connect or download.
std::string OperationTitle(int operation, int flag) {
    int id = kIdsTitleOperation;
    switch (operation) {
        case kOperationOpen: id = flag ? kIdsTitleConnect : kIdsTitleOpenFolder; break;
        case kOperationTransfer: id = kIdsTitleTransfer; break;
        case kOperationThumbnails: id = kIdsTitleThumbnails; break;
        case kOperationErase: id = kIdsTitleErase; break;
        case kOperationSave: id = kIdsTitleSave; break;
        case kOperationUpload: id = flag ? kIdsTitleDownload : kIdsTitleUpload; break;
        case kOperationPrintPicture: id = kIdsTitlePrint; break;
    }
    return std::string(LoadResourceString(id));
}

std::string ProgressText(int operation, int number) {
    int id = kIdsProgressProcessing;
    // Open and upload use `number` as a flag, and unknown codes have no number, so none of these
    // fills %1.
    bool numbered = true;
    switch (operation) {
        case kOperationOpen:
            id = number ? kIdsProgressConnect : kIdsProgressOpenFolder;
            numbered = false;
            break;
        case kOperationTransfer: id = kIdsProgressTransfer; break;
        case kOperationThumbnails: id = kIdsProgressThumbnail; break;
        case kOperationErase: id = kIdsProgressErase; break;
        case kOperationSave: id = kIdsProgressSave; break;
        case kOperationUpload:
            id = number ? kIdsProgressDownload : kIdsProgressUpload;
            numbered = false;
            break;
        case kOperationPrintPicture: id = kIdsProgressPrint; break;
        default: numbered = false; break;
    }
    std::string text(LoadResourceString(id));
    // Shown from 1: ProgressText(7, 41) gives "Erasing photo #42...".
    return numbered ? FillPlaceholder(std::move(text), '1', std::to_string(number + 1)) : text;
}

std::string StepProgressText(int operation, int done, int total) {
    // For numbered codes %1 is already filled and this fill finds nothing. StepProgressText(5, 2,
    // 10) gives "Transferring photo 3 of 10...".
    std::string text = FillPlaceholder(ProgressText(operation, done), '1', std::to_string(done + 1));
    return FillPlaceholder(std::move(text), '2', std::to_string(total));
}
