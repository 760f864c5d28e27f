// The picture commands of the three dialects: count, status, thumbnail, picture and folder.
// Pictures and thumbnails leave as image files in memory, written by the picture codec.
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "camera/camera_models.h"
#include "camera/camera_photo_source.h"
#include "camera/picture_names.h"
#include "codec/picture_codec.h"
#include "codec/picture_data.h"
#include "codec/thumbnail.h"
#include "common/byte_order.h"
#include "common/name_list.h"
#include "docfile/memory_file.h"

namespace {

constexpr uint32_t kReplyTimeoutMs = 2000;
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

// Whether the plain dialect's one-byte field holds the index plus 1; a number that would wrap
// asks about another picture, so it is refused instead.
bool FitsOneByte(int32_t index) {
    return index >= 0 && index + 1 <= UINT8_MAX;
}

// The letters and a one-byte picture number (the index plus 1, as the plain dialect counts).
std::vector<uint8_t> WithNumber(char a, char b, int32_t index) {
    return {uint8_t(a), uint8_t(b), uint8_t(index + 1)};
}

// The letters, any bytes between, and a two-byte picture number, high byte first.
std::vector<uint8_t> WithWideNumber(std::vector<uint8_t> command, int32_t index) {
    uint8_t number[2];
    WriteBe16(number, static_cast<uint16_t>(index + 1));
    command.insert(command.end(), number, number + 2);
    return command;
}

// The letters, the text and its terminating 0.
std::vector<uint8_t> WithText(const char* letters, std::string_view text) {
    std::vector<uint8_t> command(2 + text.size() + 1, 0);
    std::memcpy(command.data(), letters, 2);
    std::memcpy(command.data() + 2, text.data(), text.size());
    return command;
}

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
    uint32_t error = cameraError_;
    cameraError_ = kCameraNoError;
    return error;
}

SourceResult CameraPhotoSource::GetInfo(CameraInfo& info) {
    std::memcpy(info.identity, identity_, sizeof identity_);
    std::memcpy(info.facts, facts_, sizeof facts_);
    std::memcpy(info.folderName, folderName_, sizeof folderName_);
    info.informationBlock = informationBlock_.get();
    info.nameList = nameList_.get();
    return kSourceOk;
}

SourceResult CameraPhotoSource::Refused() {
    cameraError_ = kCameraRefused;
    return kSourceFailed;
}

bool CameraPhotoSource::PictureName(int32_t index, std::string* name) const {
    if (!nameList_ || index < 0) return false;
    auto names = SplitNameList(static_cast<const char*>(nameList_.get()), BlockSize(nameList_.get()));
    if (static_cast<std::size_t>(index) >= names.size()) return false;
    *name = names[static_cast<std::size_t>(index)];
    return true;
}

SourceResult CameraPhotoSource::GetPictureCount(uint16_t& count) {
    Dialect dialect = DialectOf(ModelByte());
    uint8_t command[2] = {'M', 'P'};
    if (dialect == Dialect::kX) {
        command[0] = 'X';
    } else if (dialect == Dialect::kNamed) {
        command[0] = 'C';
        command[1] = 'F';
    }
    // The plain dialect counts in one byte, the others in two, high byte first.
    uint8_t reply[2];
    std::size_t replyCount = dialect == Dialect::kPlain ? 1 : 2;
    if (SourceResult r = CommandWithReply(command, 2, reply, replyCount, kReplyTimeoutMs))
        return r;
    count = replyCount == 1 ? reply[0] : ReadBe16(reply);
    return kSourceOk;
}

SourceResult CameraPhotoSource::GetPictureStatus(PictureStatus& status, int32_t index) {
    PictureStatus record;
    port_.Delay(kBeforeCommandMs);
    int32_t number = index;
    if (DialectOf(ModelByte()) == Dialect::kNamed) {
        std::string name;
        if (!PictureName(index, &name)) {
            status = record;
            return Refused();
        }
        number = PictureStatusNumber(name);
    }

    SourceResult r = kSourceOk;
    if (DialectOf(ModelByte()) == Dialect::kX) {
        // What came before a failure is kept.
        uint8_t reply;
        auto ask = [&](std::vector<uint8_t> command) {
            return CommandWithReply(command.data(), command.size(), &reply, 1, kReplyTimeoutMs);
        };
        if ((r = ask(WithWideNumber({'E', 'Y', 0x02}, number))) == kSourceOk) {
            record.flag = reply;
            if ((r = ask(WithWideNumber({'E', 'Y', 0x05}, number))) == kSourceOk) {
                record.extra = reply & 0xF0;
                if ((r = ask(WithWideNumber({'X', 'K'}, number))) == kSourceOk)
                    record.kind = XKind(reply);
            }
        }
        status = record;
        return r;
    }

    if (!FitsOneByte(number)) {
        status = PictureStatus{};
        return Refused();
    }
    uint8_t reply;
    std::vector<uint8_t> first = {'D', 'Y', 0x02, uint8_t(number + 1)};
    if ((r = CommandWithReply(first.data(), first.size(), &reply, 1, kReplyTimeoutMs))) {
        status = PictureStatus{};
        return r;
    }
    record.flag = reply & 1;
    record.kind = (reply & 2) ? 4 : 3;
    if (ModelByte() == kModelNamed || ModelByte() == kModelSecondStatus) {
        std::vector<uint8_t> second = {'D', 'Y', 0x05, uint8_t(number + 1)};
        r = CommandWithReply(second.data(), second.size(), &reply, 1, kReplyTimeoutMs);
        if (r == kSourceOk) record.extra = reply & 0xF0;
    }
    status = record;
    return r;
}

SourceResult CameraPhotoSource::TextCommandWithReply(const char* letters, std::string_view text,
                                                     uint8_t* reply) {
    std::vector<uint8_t> command = WithText(letters, text);
    return CommandWithReply(command.data(), command.size(), reply, 1, kReplyTimeoutMs);
}

SourceResult CameraPhotoSource::FetchPictureData(int32_t index, CProgressFunction* progress,
                                                 UniqueBlock* data) {
    port_.Delay(kBeforeCommandMs);
    uint32_t size = 0;
    std::vector<uint8_t> fetch;
    if (DialectOf(ModelByte()) == Dialect::kX) {
        std::vector<uint8_t> ask = WithWideNumber({'X', 'Q'}, index);
        uint8_t reply[4];
        if (SourceResult r = CommandWithReply(ask.data(), ask.size(), reply, 4, kReplyTimeoutMs))
            return r;
        size = ReadBe32(reply);
        std::vector<uint8_t> select = WithWideNumber({'X', 'A'}, index);
        if (SourceResult r = SendCommand(select.data(), select.size())) return r;
        port_.Delay(kAfterSelectMs);
        fetch = WithWideNumber({'X', 'G'}, index);
    } else {
        std::vector<uint8_t> select;
        if (DialectOf(ModelByte()) == Dialect::kNamed) {
            std::string name;
            if (!PictureName(index, &name)) return Refused();
            select = WithText("EI", name);
        } else {
            if (!FitsOneByte(index)) return Refused();
            select = WithNumber('D', 'A', index);
        }
        if (SourceResult r = SendCommand(select.data(), select.size())) return r;
        port_.Delay(kAfterSelectMs);
        static const uint8_t kSize[] = {'M', 'Q'};
        uint8_t reply[2];
        if (SourceResult r = CommandWithReply(kSize, sizeof kSize, reply, 2, kReplyTimeoutMs))
            return r;
        size = ReadBe16(reply);
        // Identity byte 0 and the model's family choose among three spellings.
        if (identity_[0] == 0)
            fetch = {'M', 'G'};
        else if (ModelByte() >> 4 > 1)
            fetch = {'m', 'g'};
        else
            fetch = {'M', 'g'};
    }
    // The size only scales the progress; the data is taken as it comes.
    if (progress) progress->SetRange(0, ProgressUnits(size));
    MemoryBlock block = nullptr;
    SourceResult r =
        TransferCommand(fetch.data(), fetch.size(), &block, kPictureTimeoutMs, progress);
    data->reset(block);
    if (r) return r;
    if (progress) progress->SetPosition(ProgressUnits(size));
    return block ? kSourceOk : kSourceNoMemory;
}

SourceResult CameraPhotoSource::GetPicture(std::unique_ptr<NPXFile>& picture, int32_t index,
                                           CProgressFunction* progress) {
    UniqueBlock data;
    if (SourceResult r = FetchPictureData(index, progress, &data)) return r;
    std::size_t size = 0;
    int kind = 0;
    // Data of no kind the codec knows is the camera's fault, not the memory's.
    if (!ProbePictureData(data.get(), &size, &kind)) return ProtocolError();
    std::unique_ptr<NPXMemoryFile> file(new (std::nothrow) NPXMemoryFile());
    if (!file) return kSourceNoMemory;
    int written = WritePictureFile(file.get(), static_cast<const uint8_t*>(LockBlock(data.get())),
                                   BlockSize(data.get()));
    UnlockBlock(data.get());
    return HandOver(std::move(file), written, picture);
}

SourceResult CameraPhotoSource::FetchThumbnailData(int32_t index, UniqueBlock* rgb) {
    port_.Delay(kBeforeCommandMs);
    Dialect dialect = DialectOf(ModelByte());
    std::vector<uint8_t> fetch;
    if (dialect == Dialect::kX) {
        fetch = WithWideNumber({'X', 'T'}, index);
    } else if (dialect == Dialect::kNamed) {
        std::string name;
        if (!PictureName(index, &name)) return Refused();
        uint8_t reply;
        if (SourceResult r = TextCommandWithReply("CP", name, &reply)) return r;
        if (reply != 0) return Refused();
        port_.Delay(kAfterSelectMs);
        fetch = {'E', 'F'};
    } else {
        if (!FitsOneByte(index)) return Refused();
        std::vector<uint8_t> select = WithNumber('D', 'H', index);
        if (SourceResult r = SendCommand(select.data(), select.size())) return r;
        port_.Delay(kAfterSelectMs);
        fetch = {'M', 'K'};
    }
    MemoryBlock block = nullptr;
    if (SourceResult r =
            TransferCommand(fetch.data(), fetch.size(), &block, kThumbnailTimeoutMs, nullptr)) {
        FreeBlock(block);
        return r;
    }
    UniqueBlock received(block);
    if (!received) return kSourceNoMemory;
    // A thumbnail cut short is the camera's fault; the conversions would refuse it anyway.
    std::size_t expected = dialect == Dialect::kNamed ? kThumbnailRgbBytes : kThumbnailYccBytes;
    if (BlockSize(received.get()) < expected) return ProtocolError();
    if (dialect == Dialect::kNamed) {
        // Ready samples, only the tone curve still to apply.
        ToneMapReadyThumbnail(static_cast<uint8_t*>(LockBlock(received.get())),
                              BlockSize(received.get()));
        UnlockBlock(received.get());
        *rgb = std::move(received);
    } else {
        rgb->reset(ThumbnailYccToRgb(received.get()));
        if (!*rgb) return kSourceNoMemory;
    }
    return kSourceOk;
}

SourceResult CameraPhotoSource::GetThumbnail(std::unique_ptr<NPXFile>& thumbnail, int32_t index) {
    UniqueBlock rgb;
    if (SourceResult r = FetchThumbnailData(index, &rgb)) return r;
    std::unique_ptr<NPXMemoryFile> file(new (std::nothrow) NPXMemoryFile());
    if (!file) return kSourceNoMemory;
    int written = WriteThumbnailBmp(file.get(), static_cast<const uint8_t*>(LockBlock(rgb.get())),
                                    BlockSize(rgb.get()));
    UnlockBlock(rgb.get());
    return HandOver(std::move(file), written, thumbnail);
}

SourceResult CameraPhotoSource::ChangeFolder(const char* name) {
    // A name that its field cannot hold is no folder of the camera's.
    if (!HasFolders(ModelByte()) || !name || strnlen(name, kFolderNameCapacity) >= kFolderNameCapacity)
        return Refused();
    uint8_t reply;
    SourceResult r = TextCommandWithReply("CD", name, &reply);
    port_.Delay(kAfterFolderMs);
    if (r) return r;
    // A refused folder leaves the camera where it was.
    if (reply != 0) return Refused();
    std::memset(folderName_, 0, sizeof folderName_);
    std::memcpy(folderName_, name, std::strlen(name));
    if (ModelByte() != kModelNamed) return r;
    // The names are the camera's own here: only the open sequence renumbers them.
    nameList_.reset();
    static const uint8_t kNameList[] = {'C', 'E'};
    MemoryBlock block = nullptr;
    if (SourceResult fetched =
            TransferCommand(kNameList, sizeof kNameList, &block, kReplyTimeoutMs, nullptr)) {
        FreeBlock(block);
        return fetched;
    }
    nameList_.reset(block);
    return kSourceOk;
}
