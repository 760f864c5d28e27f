/*
 * Builds the command dialect for a camera from identity byte 0 and the model byte. Three constant
 * tables hold the base dialects: one-byte keys, file-name keys, and two-byte keys. DialectFor
 * copies one of them by model and then adjusts a few fields the model or identity byte decides.
 */
#include "camera/camera_dialect.h"

namespace {

// Chosen for every model not named below, including kModelSecondStatus. Its count reply is one
// byte, and its thumbnail select expects no answer.
constexpr CameraDialect kPlain = {
    .name = "plain",
    .pictureKey = PictureKey::kOneByte,
    .keysEveryCommand = false,
    .count = {'M', 'P'},
    .countReplyBytes = 1,
    .status = {'D', 'Y'},
    .flagMask = 0x01,
    .asksExtra = false,
    .kindQuestion = {},
    .thumbnailSelect = {'D', 'H'},
    .thumbnailSelectAnswers = false,
    .thumbnailData = {'M', 'K'},
    .readyThumbnail = false,
    .sizeBeforeSelect = false,
    .pictureSize = {'M', 'Q'},
    .sizeReplyBytes = 2,
    .pictureSelect = {'D', 'A'},
    .pictureData = {'M', 'G'},
    .hasFolders = false,
    .readsNameList = false,
};

// Pictures are the current folder's file names, so the name list is read before any picture
// command.
constexpr CameraDialect kNamed = {
    .name = "named",
    .pictureKey = PictureKey::kName,
    .keysEveryCommand = false,
    .count = {'C', 'F'},
    .countReplyBytes = 2,
    .status = {'D', 'Y'},
    .flagMask = 0x01,
    .asksExtra = true,
    .kindQuestion = {},
    .thumbnailSelect = {'C', 'P'},
    .thumbnailSelectAnswers = true,
    .thumbnailData = {'E', 'F'},
    .readyThumbnail = true,
    .sizeBeforeSelect = false,
    .pictureSize = {'M', 'Q'},
    .sizeReplyBytes = 2,
    .pictureSelect = {'E', 'I'},
    .pictureData = {'M', 'G'},
    .hasFolders = true,
    .readsNameList = true,
};

// The two-byte key goes on every command. There is no thumbnail select, so the data command names
// the picture. The size, four bytes long, is asked before the select.
constexpr CameraDialect kX = {
    .name = "X",
    .pictureKey = PictureKey::kTwoBytes,
    .keysEveryCommand = true,
    .count = {'X', 'P'},
    .countReplyBytes = 2,
    .status = {'E', 'Y'},
    .flagMask = 0xFF,
    .asksExtra = true,
    .kindQuestion = {'X', 'K'},
    .thumbnailSelect = {},
    .thumbnailSelectAnswers = false,
    .thumbnailData = {'X', 'T'},
    .readyThumbnail = false,
    .sizeBeforeSelect = true,
    .pictureSize = {'X', 'Q'},
    .sizeReplyBytes = 4,
    .pictureSelect = {'X', 'A'},
    .pictureData = {'X', 'G'},
    .hasFolders = false,
    .readsNameList = false,
};

// Model families above 1 spell the narrow dialects' data command in lower case.
constexpr uint8_t kLastUpperCaseFamily = 1;

}  // namespace

CameraDialect DialectFor(uint8_t identity0, uint8_t model) {
    // 0xB0 and 0xB1 get kX, 0xA0 gets kNamed, and everything else gets kPlain.
    CameraDialect dialect = model == kModelX || model == kModelXFolders ? kX
                            : model == kModelNamed                     ? kNamed
                                                                       : kPlain;
    // Only 0xA0 and 0xB1 end with folders, so 0xB0 keeps kX without them.
    dialect.hasFolders = HasFolders(model);
    // This model uses the plain commands but still asks the named model's extra status.
    if (model == kModelSecondStatus) dialect.asksExtra = true;
    // Identity byte 0 and the model's family choose among three spellings.
    if (dialect.pictureKey != PictureKey::kTwoBytes && identity0 != 0)
        dialect.pictureData = model >> 4 > kLastUpperCaseFamily ? CommandLetters{'m', 'g'}
                                                                 : CommandLetters{'M', 'g'};
    return dialect;
}
