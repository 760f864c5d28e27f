#pragma once
// Everything the camera's model byte decides, in one place: the link's speed codes and
// whether a transfer may be cancelled, the questions of the open sequence, and the command
// dialect, a table of the picture commands and the shapes of their replies.
#include <cstddef>
#include <cstdint>

constexpr uint8_t kModelNamed = 0xA0;
constexpr uint8_t kModelSecondStatus = 0xA1;  // plain, but with the named model's extra status
constexpr uint8_t kModelX = 0xB0;
constexpr uint8_t kModelXFolders = 0xB1;

// Speed changes by "CB" up to this model, by "cb" above it.
constexpr uint8_t kLastUpperSpeedModel = 0x90;
// From this model on a transfer cannot be stopped midway, and the open sequence checks play
// mode with "CX" and reads the facts.
constexpr uint8_t kFirstFactsModel = 0xA0;

constexpr bool UsesUpperSpeedCodes(uint8_t model) { return model <= kLastUpperSpeedModel; }
constexpr bool CanCancelTransfer(uint8_t model) { return model < kFirstFactsModel; }
constexpr bool ReadsFacts(uint8_t model) { return model >= kFirstFactsModel; }
constexpr bool HasFolders(uint8_t model) {
    return model == kModelNamed || model == kModelXFolders;
}

// How a command names a picture.
enum class PictureKey {
    kOneByte,   // the index plus 1, in one byte
    kName,      // the file name from the current folder's name list, 0-terminated
    kTwoBytes,  // the index plus 1, high byte first
};

// Two command letters; both 0 where the dialect has no such command.
struct CommandLetters {
    uint8_t first = 0;
    uint8_t second = 0;
    constexpr bool Present() const { return first != 0; }
};

struct CameraDialect {
    const char* name;
    PictureKey pictureKey;
    // Every picture command carries the key, not only the selects.
    bool keysEveryCommand;

    CommandLetters count;
    std::size_t countReplyBytes;  // one byte, or two high byte first

    // The status questions end in 0x02 (the flag) and 0x05 (the extra bits) and the key,
    // in one byte for the named dialect too (its picture's own number). Without a kind
    // question the kind is bit 1 of the flag answer.
    CommandLetters status;
    uint8_t flagMask;
    bool asksExtra;
    CommandLetters kindQuestion;

    // A thumbnail: its select (answered 0 for yes where selectAnswers), then its data
    // command; without a select the data command names the picture.
    CommandLetters thumbnailSelect;
    bool thumbnailSelectAnswers;
    CommandLetters thumbnailData;
    bool readyThumbnail;  // samples with only the tone curve still to apply, not YCC

    // A picture: its size question (before or after its select), its select, its data.
    bool sizeBeforeSelect;
    CommandLetters pictureSize;
    std::size_t sizeReplyBytes;  // high byte first
    CommandLetters pictureSelect;
    CommandLetters pictureData;

    bool hasFolders;
    bool readsNameList;  // the named dialect's pictures are the current folder's names
};

// The dialect of a camera by identity byte 0 (which spells the picture data command) and
// byte 1, the model byte.
CameraDialect DialectFor(uint8_t identity0, uint8_t model);
