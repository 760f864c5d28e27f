// Finding the camera and opening the link: the port search, the camera's identity, its play
// mode check and, by model, its facts, folders and name list; and the close.
#include <algorithm>
#include <cstring>

#include "camera/camera_models.h"
#include "camera/camera_photo_source.h"
#include "camera/picture_names.h"

namespace {

constexpr int kFirstPort = 1;
constexpr int kLastPort = 4;
constexpr uint32_t kReplyTimeoutMs = 2000;
constexpr uint32_t kAfterOpenMs = 300;    // the camera settles after "DO"
constexpr uint32_t kAfterCloseMs = 2000;  // and after "QR"
constexpr uint8_t kPlayModeBit = 0x40;    // in the second byte of the "DS" reply
// A folder name longer than its field is cut to fit; one longer than this is garbage.
constexpr std::size_t kLongestFolderReply = 256;

const uint8_t kIdentify[] = {'S', 'U'};
const uint8_t kStatusOfOlderModels[] = {'D', 'S', 0x02};
const uint8_t kPlayMode[] = {'C', 'X'};
const uint8_t kFacts[] = {'F', 'T'};
const uint8_t kNp[] = {'N', 'P', 0x01};
const uint8_t kFolderCount[] = {'C', 'H'};
const uint8_t kFolderList[] = {'C', 'I'};
const uint8_t kCurrentFolder[] = {'C', 'G'};
const uint8_t kNameList[] = {'C', 'E'};
const uint8_t kOpenLink[] = {'D', 'O'};
const uint8_t kCloseLink[] = {'Q', 'R'};

}  // namespace

SourceResult CameraPhotoSource::SetConnection(const void* settings, std::size_t size) {
    if (size != sizeof(CameraSettings)) return kSourceFailed;
    CameraSettings s;
    std::memcpy(&s, settings, sizeof s);
    portSetting_ = s.port;
    speedSetting_ = s.speed;
    return kSourceOk;
}

SourceResult CameraPhotoSource::GetConnection(void* settings, std::size_t size) {
    if (size != sizeof(CameraSettings)) return kSourceFailed;
    CameraSettings s{portSetting_, speedSetting_};
    std::memcpy(settings, &s, sizeof s);
    return kSourceOk;
}

SourceResult CameraPhotoSource::Connect() {
    Disconnect();
    int first = portSetting_ == 0 ? kFirstPort : portSetting_;
    int last = portSetting_ == 0 ? kLastPort : portSetting_;
    if (first >= kFirstPort && last <= kLastPort) {
        for (int port = first; port <= last; ++port)
            if (OpenSequence(port) == kSourceOk) return kSourceOk;
    }
    // Whatever stopped the last port, the user is asked to check the camera and its cable.
    Disconnect();
    cameraError_ = kCameraNotFound;
    return kSourceFailed;
}

SourceResult CameraPhotoSource::Disconnect() {
    if (linkFlag_) {
        SendCommand(kCloseLink, sizeof kCloseLink);
        port_.Delay(kAfterCloseMs);
        linkFlag_ = 0;
    }
    PortStatus s = port_.Close();
    return s == kPortOk ? kSourceOk : PortFailure(s);
}

SourceResult CameraPhotoSource::OpenSequence(int port) {
    // Nothing learnt from a camera met before carries over to this one.
    std::memset(identity_, 0, sizeof identity_);
    std::memset(facts_, 0, sizeof facts_);
    std::memset(folderName_, 0, sizeof folderName_);
    informationBlock_.reset();
    nameList_.reset();

    if (PortStatus s = port_.Open(port)) return PortFailure(s);
    if (SourceResult r = Enquire()) return r;
    if (SourceResult r =
            CommandWithReply(kIdentify, sizeof kIdentify, identity_, sizeof identity_,
                             kReplyTimeoutMs))
        return r;

    bool playMode;
    if (ModelByte() < kFirstFactsModel) {
        uint8_t status[2];
        if (SourceResult r = CommandWithReply(kStatusOfOlderModels, sizeof kStatusOfOlderModels,
                                              status, sizeof status, kReplyTimeoutMs))
            return r;
        playMode = (status[1] & kPlayModeBit) != 0;
    } else {
        uint8_t mode;
        if (SourceResult r =
                CommandWithReply(kPlayMode, sizeof kPlayMode, &mode, 1, kReplyTimeoutMs))
            return r;
        playMode = mode != 0;
    }
    if (!playMode) {
        SendCommand(kCloseLink, sizeof kCloseLink);
        cameraError_ = kCameraNotInPlayMode;
        return kSourceFailed;
    }

    if (ModelByte() >= kFirstFactsModel) {
        if (SourceResult r =
                CommandWithReply(kFacts, sizeof kFacts, facts_, sizeof facts_, kReplyTimeoutMs))
            return r;
        uint8_t unused;
        if (SourceResult r = CommandWithReply(kNp, sizeof kNp, &unused, 1, kReplyTimeoutMs))
            return r;
        if (HasFolders(ModelByte())) {
            uint8_t count[2];
            // A camera without the folder commands works as it is, without them; it never
            // hears "DO", so the close sends no "QR" either.
            if (CommandWithReply(kFolderCount, sizeof kFolderCount, count, sizeof count,
                                 kReplyTimeoutMs) != kSourceOk) {
                cameraError_ = kCameraNoError;
                return kSourceOk;
            }
            if (SourceResult r = ReadFolderState()) return r;
        }
    }

    SourceResult r = SendCommand(kOpenLink, sizeof kOpenLink);
    port_.Delay(kAfterOpenMs);
    linkFlag_ = 1;
    return r;
}

// The camera's folders, its current folder and, for the named dialect, its picture names.
SourceResult CameraPhotoSource::ReadFolderState() {
    MemoryBlock block = nullptr;
    if (SourceResult r =
            TransferCommand(kFolderList, sizeof kFolderList, &block, kReplyTimeoutMs, nullptr))
        return r;
    informationBlock_.reset(block);

    uint8_t folder[kLongestFolderReply];
    if (SourceResult r = CommandWithString(kCurrentFolder, sizeof kCurrentFolder, folder,
                                           sizeof folder, kReplyTimeoutMs))
        return r;
    std::size_t length = strnlen(reinterpret_cast<const char*>(folder), sizeof folder);
    length = std::min(length, kFolderNameCapacity - 1);
    std::memcpy(folderName_, folder, length);
    folderName_[length] = '\0';

    if (ModelByte() != kModelNamed) return kSourceOk;
    if (SourceResult r =
            TransferCommand(kNameList, sizeof kNameList, &block, kReplyTimeoutMs, nullptr))
        return r;
    nameList_.reset(block);
    RenumberNameList(static_cast<char*>(LockBlock(block)), BlockSize(block));
    UnlockBlock(block);
    return kSourceOk;
}
