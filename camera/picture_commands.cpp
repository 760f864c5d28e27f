// The picture commands of the three dialects: count, status, thumbnail, picture and folder.
// Pictures and thumbnails leave as image files in memory, written by the picture codec.
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "camera/camera_photo_source.h"
#include "camera/picture_names.h"
#include "codec/picture_codec.h"
#include "codec/picture_data.h"
#include "codec/thumbnail.h"
#include "common/byte_order.h"
#include "common/name_list.h"
#include "docfile/memory_file.h"

namespace {

constexpr uint32_t kThumbnailTimeoutMs = 3000;
constexpr uint32_t kPictureTimeoutMs = 5000;
constexpr uint32_t kBeforeCommandMs = 200;  // the camera needs a moment between pictures
constexpr uint32_t kAfterSelectMs = 2000;   // and longer to get a picture ready
constexpr uint32_t kAfterFolderMs = 1000;

// What "XK" reports, as the picture kind codes of the status record.
uint8_t XKind(uint8_t code) {
    switch (code) {
        case 0x02: return 7;
        case 0x10: return 3;
        case 0x11: return 4;
        case 0x12: return 9;
        case 0x13: return 10;
        default: return 11;  // 0x01 and anything unknown
    }
}

// Progress counts in hundreds of bytes.
int ProgressUnits(uint32_t bytes) {
    return static_cast<int>(bytes / 100);
}

// Whether a picture number field of `limit` holds the index plus 1; a number that would wrap
// asks about another picture, so it is refused instead.
bool NumberFits(int32_t index, uint32_t limit) {
    return index >= 0 && uint32_t(index) + 1 <= limit;
}

constexpr uint8_t kFlagQuestion = 0x02;
constexpr uint8_t kExtraQuestion = 0x05;
constexpr uint8_t kExtraBits = 0xF0;
constexpr uint8_t kLargePictureBit = 0x02;  // in the flag answer of dialects without "XK"

// The new file goes to the caller only when it was written whole.
SourceResult HandOver(std::unique_ptr<NPXMemoryFile> file, int written,
                      std::unique_ptr<NPXFile>& out) {
    // A file in memory fails to open or to take its bytes only when memory is short.
    if (written != 0) return kSourceNoMemory;
    out = std::move(file);
    return kSourceOk;
}

}  // namespace

uint32_t CameraPhotoSource::TakeLastError() {
    return link_.TakeError();
}

SourceResult CameraPhotoSource::GetInfo(CameraInfo& info) {
    std::memcpy(info.identity, identity_, sizeof identity_);
    std::memcpy(info.facts, facts_, sizeof facts_);
    std::memcpy(info.folderName, folderName_, sizeof folderName_);
    info.informationBlock = informationBlock_.get();
    info.nameList = nameList_.get();
    return kSourceOk;
}

bool CameraPhotoSource::PictureName(int32_t index, std::string* name) const {
    if (!nameList_ || index < 0) return false;
    auto names = SplitNameList(static_cast<const char*>(nameList_.get()), BlockSize(nameList_.get()));
    if (static_cast<std::size_t>(index) >= names.size()) return false;
    *name = names[static_cast<std::size_t>(index)];
    return true;
}

SourceResult CameraPhotoSource::KeyedCommand(CommandLetters letters, std::vector<uint8_t> between,
                                             PictureKey key, int32_t index,
                                             std::vector<uint8_t>* command) const {
    *command = {letters.first, letters.second};
    command->insert(command->end(), between.begin(), between.end());
    switch (key) {
        case PictureKey::kOneByte:
            if (!NumberFits(index, UINT8_MAX)) return kSourceFailed;
            command->push_back(uint8_t(index + 1));
            return kSourceOk;
        case PictureKey::kTwoBytes: {
            if (!NumberFits(index, UINT16_MAX)) return kSourceFailed;
            uint8_t number[2];
            WriteBe16(number, static_cast<uint16_t>(index + 1));
            command->insert(command->end(), number, number + 2);
            return kSourceOk;
        }
        case PictureKey::kName: {
            std::string name;
            if (!PictureName(index, &name)) return kSourceFailed;
            command->insert(command->end(), name.begin(), name.end());
            command->push_back(0);
            return kSourceOk;
        }
    }
    return kSourceFailed;
}

SourceResult CameraPhotoSource::PictureCommand(CommandLetters letters, bool keyed, int32_t index,
                                               std::vector<uint8_t>* command) const {
    if (keyed) return KeyedCommand(letters, {}, dialect_.pictureKey, index, command);
    *command = {letters.first, letters.second};
    return kSourceOk;
}

SourceResult CameraPhotoSource::Ask(const std::vector<uint8_t>& command, uint8_t* reply,
                                    std::size_t count) {
    return link_.CommandWithReply(command.data(), command.size(), reply, count,
                                  kCameraReplyTimeoutMs);
}

SourceResult CameraPhotoSource::GetPictureCount(uint16_t& count) {
    const std::vector<uint8_t> command = {dialect_.count.first, dialect_.count.second};
    uint8_t reply[2];
    if (SourceResult r = Ask(command, reply, dialect_.countReplyBytes)) return r;
    count = dialect_.countReplyBytes == 1 ? reply[0] : ReadBe16(reply);
    return kSourceOk;
}

SourceResult CameraPhotoSource::GetPictureStatus(PictureStatus& status, int32_t index) {
    PictureStatus record;
    status = record;
    link_.Port().Delay(kBeforeCommandMs);
    int32_t number = index;
    // The named dialect asks by the picture's own number, which its name carries.
    if (dialect_.pictureKey == PictureKey::kName) {
        std::string name;
        if (!PictureName(index, &name)) return Refused();
        number = PictureStatusNumber(name);
    }
    const PictureKey key =
        dialect_.pictureKey == PictureKey::kTwoBytes ? PictureKey::kTwoBytes : PictureKey::kOneByte;
    std::vector<uint8_t> flagQuestion, extraQuestion, kindQuestion;
    if (KeyedCommand(dialect_.status, {kFlagQuestion}, key, number, &flagQuestion) ||
        KeyedCommand(dialect_.status, {kExtraQuestion}, key, number, &extraQuestion) ||
        (dialect_.kindQuestion.Present() &&
         KeyedCommand(dialect_.kindQuestion, {}, key, number, &kindQuestion)))
        return Refused();

    // What came before a failure is kept.
    uint8_t reply;
    SourceResult r = Ask(flagQuestion, &reply, 1);
    if (r == kSourceOk) {
        record.flag = reply & dialect_.flagMask;
        if (!dialect_.kindQuestion.Present()) record.kind = (reply & kLargePictureBit) ? 4 : 3;
        if (dialect_.asksExtra && (r = Ask(extraQuestion, &reply, 1)) == kSourceOk)
            record.extra = reply & kExtraBits;
        if (r == kSourceOk && dialect_.kindQuestion.Present() &&
            (r = Ask(kindQuestion, &reply, 1)) == kSourceOk)
            record.kind = XKind(reply);
    }
    status = record;
    return r;
}

SourceResult CameraPhotoSource::FetchPictureData(int32_t index, CProgressFunction* progress,
                                                 UniqueBlock* data) {
    link_.Port().Delay(kBeforeCommandMs);
    const bool keyed = dialect_.keysEveryCommand;
    std::vector<uint8_t> select, sizeQuestion, fetch;
    if (PictureCommand(dialect_.pictureSelect, true, index, &select) ||
        PictureCommand(dialect_.pictureSize, keyed, index, &sizeQuestion) ||
        PictureCommand(dialect_.pictureData, keyed, index, &fetch))
        return Refused();
    uint32_t size = 0;
    auto askSize = [&] {
        uint8_t reply[4];
        SourceResult r = Ask(sizeQuestion, reply, dialect_.sizeReplyBytes);
        if (r == kSourceOk) size = dialect_.sizeReplyBytes == 4 ? ReadBe32(reply) : ReadBe16(reply);
        return r;
    };
    if (dialect_.sizeBeforeSelect)
        if (SourceResult r = askSize()) return r;
    if (SourceResult r = link_.SendCommand(select.data(), select.size())) return r;
    link_.Port().Delay(kAfterSelectMs);
    if (!dialect_.sizeBeforeSelect)
        if (SourceResult r = askSize()) return r;
    // The size only scales the progress; the data is taken as it comes.
    if (progress) progress->SetRange(0, ProgressUnits(size));
    if (SourceResult r = link_.TransferCommand(fetch.data(), fetch.size(), data, kPictureTimeoutMs,
                                               progress))
        return r;
    if (progress) progress->SetPosition(ProgressUnits(size));
    return *data ? kSourceOk : kSourceNoMemory;
}

SourceResult CameraPhotoSource::GetPicture(std::unique_ptr<NPXFile>& picture, int32_t index,
                                           CProgressFunction* progress) {
    UniqueBlock data;
    if (SourceResult r = FetchPictureData(index, progress, &data)) return r;
    std::size_t size = 0;
    int kind = 0;
    // Data of no kind the codec knows is the camera's fault, not the memory's.
    if (!ProbePictureData(data.get(), &size, &kind)) return link_.Fail(kCameraProtocolError);
    std::unique_ptr<NPXMemoryFile> file(new (std::nothrow) NPXMemoryFile());
    if (!file) return kSourceNoMemory;
    BlockLock bytes(data);
    int written = WritePictureFile(file.get(), bytes.Bytes(), BlockSize(data.get()));
    return HandOver(std::move(file), written, picture);
}

SourceResult CameraPhotoSource::FetchThumbnailData(int32_t index, UniqueBlock* rgb) {
    link_.Port().Delay(kBeforeCommandMs);
    const bool selects = dialect_.thumbnailSelect.Present();
    std::vector<uint8_t> select, fetch;
    if ((selects && PictureCommand(dialect_.thumbnailSelect, true, index, &select)) ||
        PictureCommand(dialect_.thumbnailData, !selects, index, &fetch))
        return Refused();
    if (selects) {
        if (dialect_.thumbnailSelectAnswers) {
            uint8_t reply;
            if (SourceResult r = Ask(select, &reply, 1)) return r;
            if (reply != 0) return Refused();
        } else if (SourceResult r = link_.SendCommand(select.data(), select.size())) {
            return r;
        }
        link_.Port().Delay(kAfterSelectMs);
    }
    UniqueBlock received;
    if (SourceResult r = link_.TransferCommand(fetch.data(), fetch.size(), &received,
                                               kThumbnailTimeoutMs, nullptr))
        return r;
    if (!received) return kSourceNoMemory;
    // A thumbnail cut short is the camera's fault; the conversions would refuse it anyway.
    std::size_t expected = dialect_.readyThumbnail ? kThumbnailRgbBytes : kThumbnailYccBytes;
    if (BlockSize(received.get()) < expected) return link_.Fail(kCameraProtocolError);
    if (dialect_.readyThumbnail) {
        // Ready samples, only the tone curve still to apply.
        ToneMapReadyThumbnail(BlockLock(received).Bytes(), BlockSize(received.get()));
        *rgb = std::move(received);
    } else {
        *rgb = ThumbnailYccToRgb(received.get());
        if (!*rgb) return kSourceNoMemory;
    }
    return kSourceOk;
}

SourceResult CameraPhotoSource::GetThumbnail(std::unique_ptr<NPXFile>& thumbnail, int32_t index) {
    UniqueBlock rgb;
    if (SourceResult r = FetchThumbnailData(index, &rgb)) return r;
    std::unique_ptr<NPXMemoryFile> file(new (std::nothrow) NPXMemoryFile());
    if (!file) return kSourceNoMemory;
    BlockLock samples(rgb);
    int written = WriteThumbnailBmp(file.get(), samples.Bytes(), BlockSize(rgb.get()));
    return HandOver(std::move(file), written, thumbnail);
}

SourceResult CameraPhotoSource::ChangeFolder(const char* name) {
    // A name that its field cannot hold is no folder of the camera's.
    if (!dialect_.hasFolders || !name ||
        strnlen(name, kFolderNameCapacity) >= kFolderNameCapacity)
        return Refused();
    std::vector<uint8_t> command = {'C', 'D'};
    command.insert(command.end(), name, name + std::strlen(name) + 1);
    uint8_t reply;
    SourceResult r = Ask(command, &reply, 1);
    link_.Port().Delay(kAfterFolderMs);
    if (r) return r;
    // A refused folder leaves the camera where it was.
    if (reply != 0) return Refused();
    std::memset(folderName_, 0, sizeof folderName_);
    std::memcpy(folderName_, name, std::strlen(name));
    if (!dialect_.readsNameList) return r;
    // The names are the camera's own here: only the open sequence renumbers them.
    return FetchNameList();
}
