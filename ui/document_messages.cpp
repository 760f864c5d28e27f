/*
 * Turns a document's final state into user text by loading a string resource and putting the
 * picture number in place of its first %1.
 */
#include "ui/document_messages.h"

#include "docfile/image_error.h"
#include "resources/string_table.h"

namespace {

std::string WithNumber(int id, int number) {
    std::string text(LoadResourceString(id));
    if (std::size_t at = text.find("%1"); at != std::string::npos)
        text.replace(at, 2, std::to_string(number));
    return text;
}

}  // namespace

std::string DocumentErrorMessage(int32_t state, int pictureNumber) {
    switch (state) {
        case ImageOK:
        case ImageCancelled:
            return {};
        case ImageGeneralError:
        case ImageReadError:
            return WithNumber(kIdsPhotoCorrupt, pictureNumber);
        case ImageOpenFailed:
            return WithNumber(kIdsPhotoNotSaved, pictureNumber);
    }
    // Every state the switch does not name, known or not, gets the low-memory text.
    return std::string(LoadResourceString(kIdsNoMemory));
}
