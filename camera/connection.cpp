// Finding the camera and opening the link: the port search, the camera's identity, its play
// mode check and, by model, its facts, folders and name list; and the close.
#include <algorithm>
#include <cstring>

#include "camera/camera_photo_source.h"
#include "camera/picture_names.h"
#include "platform/serial_device.h"
#include "platform/serial_discovery.h"

namespace {

constexpr int kFirstPort = 1;
constexpr int kLastPort = 4;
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
    link_.SetSpeedSetting(s.speed);
    return kSourceOk;
}

SourceResult CameraPhotoSource::GetConnection(void* settings, std::size_t size) {
    if (size != sizeof(CameraSettings)) return kSourceFailed;
    CameraSettings s{portSetting_, speedSetting_};
    std::memcpy(settings, &s, sizeof s);
    return kSourceOk;
}

void CameraPhotoSource::TakeIdentity(const uint8_t (&identity)[4]) {
    std::memcpy(identity_, identity, sizeof identity_);
    dialect_ = DialectFor(identity_[0], identity_[1]);
    link_.SetModel(identity_[1]);
}

SourceResult CameraPhotoSource::Connect() {
    Disconnect();
    triedDevices_.clear();
    if (!devicePath_.empty()) {
        if (OpenSequence(devicePath_) == kSourceOk) return kSourceOk;
    } else {
        int first = portSetting_ == 0 ? kFirstPort : portSetting_;
        int last = portSetting_ == 0 ? kLastPort : portSetting_;
        if (first >= kFirstPort && last <= kLastPort) {
            for (int port = first; port <= last; ++port)
                if (OpenSequence(port) == kSourceOk) return kSourceOk;
        }
        // Cameras reach today's computers through USB serial adapters; a line another
        // program holds is left alone.
        if (portSetting_ == 0) {
            for (const std::string& device : UsbSerialDevices(searchPlaces_))
                if (!SerialDeviceHeldElsewhere(device, searchPlaces_) &&
                    OpenSequence(device) == kSourceOk)
                    return kSourceOk;
        }
    }
    // Whatever stopped the last port, the user is asked to check the camera and its cable.
    Disconnect();
    return link_.Fail(kCameraNotFound);
}

SourceResult CameraPhotoSource::Disconnect() {
    if (linkOpened_) {
        link_.SendCommand(kCloseLink, sizeof kCloseLink);
        link_.Port().Delay(kAfterCloseMs);
        linkOpened_ = false;
    }
    PortStatus s = link_.Port().Close();
    return link_.PortResult(s);
}

void CameraPhotoSource::Forget() {
    // Nothing learnt from a camera met before carries over to this one.
    TakeIdentity({0, 0, 0, 0});
    std::memset(facts_, 0, sizeof facts_);
    std::memset(folderName_, 0, sizeof folderName_);
    informationBlock_.reset();
    nameList_.reset();
}

SourceResult CameraPhotoSource::OpenSequence(int port) {
    Forget();
    std::string path;
    triedDevices_.push_back(ComDevicePath("COM" + std::to_string(port), &path)
                                ? path
                                : "COM" + std::to_string(port));
    if (PortStatus s = link_.Port().Open(port)) return link_.PortResult(s);
    return Greet();
}

SourceResult CameraPhotoSource::OpenSequence(const std::string& device) {
    Forget();
    triedDevices_.push_back(device);
    if (PortStatus s = link_.Port().OpenDevice(device)) return link_.PortResult(s);
    return Greet();
}

SourceResult CameraPhotoSource::Greet() {
    if (SourceResult r = link_.Enquire()) return r;
    uint8_t identity[4];
    if (SourceResult r = link_.CommandWithReply(kIdentify, sizeof kIdentify, identity,
                                                sizeof identity, kCameraReplyTimeoutMs))
        return r;
    TakeIdentity(identity);
    const uint8_t model = identity_[1];

    bool playMode;
    if (!ReadsFacts(model)) {
        uint8_t status[2];
        if (SourceResult r = link_.CommandWithReply(kStatusOfOlderModels, sizeof kStatusOfOlderModels,
                                              status, sizeof status, kCameraReplyTimeoutMs))
            return r;
        playMode = (status[1] & kPlayModeBit) != 0;
    } else {
        uint8_t mode;
        if (SourceResult r =
                link_.CommandWithReply(kPlayMode, sizeof kPlayMode, &mode, 1, kCameraReplyTimeoutMs))
            return r;
        playMode = mode != 0;
    }
    if (!playMode) {
        link_.SendCommand(kCloseLink, sizeof kCloseLink);
        return link_.Fail(kCameraNotInPlayMode);
    }

    if (ReadsFacts(model)) {
        if (SourceResult r =
                link_.CommandWithReply(kFacts, sizeof kFacts, facts_, sizeof facts_, kCameraReplyTimeoutMs))
            return r;
        uint8_t unused;
        if (SourceResult r = link_.CommandWithReply(kNp, sizeof kNp, &unused, 1, kCameraReplyTimeoutMs))
            return r;
        if (dialect_.hasFolders) {
            uint8_t count[2];
            // A camera without the folder commands works as it is, without them; it never
            // hears "DO", so the close sends no "QR" either.
            if (link_.CommandWithReply(kFolderCount, sizeof kFolderCount, count, sizeof count,
                                 kCameraReplyTimeoutMs) != kSourceOk) {
                link_.SetError(kCameraNoError);
                return kSourceOk;
            }
            if (SourceResult r = ReadFolderState()) return r;
        }
    }

    SourceResult r = link_.SendCommand(kOpenLink, sizeof kOpenLink);
    link_.Port().Delay(kAfterOpenMs);
    linkOpened_ = true;
    return r;
}

// The camera's folders, its current folder and, for the named dialect, its picture names.
SourceResult CameraPhotoSource::ReadFolderState() {
    if (SourceResult r = link_.TransferCommand(kFolderList, sizeof kFolderList, &informationBlock_,
                                               kCameraReplyTimeoutMs, nullptr))
        return r;

    uint8_t folder[kLongestFolderReply];
    if (SourceResult r = link_.CommandWithString(kCurrentFolder, sizeof kCurrentFolder, folder,
                                           sizeof folder, kCameraReplyTimeoutMs))
        return r;
    std::size_t length = strnlen(reinterpret_cast<const char*>(folder), sizeof folder);
    length = std::min(length, kFolderNameCapacity - 1);
    std::memcpy(folderName_, folder, length);
    folderName_[length] = '\0';

    if (!dialect_.readsNameList) return kSourceOk;
    if (SourceResult r = FetchNameList()) return r;
    BlockLock names(nameList_);
    RenumberNameList(static_cast<char*>(names.Address()), BlockSize(nameList_.get()));
    return kSourceOk;
}

SourceResult CameraPhotoSource::FetchNameList() {
    return link_.TransferCommand(kNameList, sizeof kNameList, &nameList_, kCameraReplyTimeoutMs,
                                 nullptr);
}
