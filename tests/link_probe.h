#pragma once
// The camera photo source with its link operations opened up for tests, on COM1.
#include <cstdint>
#include <vector>

#include "camera/camera_photo_source.h"

class LinkProbe : public CameraPhotoSource {
public:
    using CameraPhotoSource::CommandWithReply;
    using CameraPhotoSource::CommandWithString;
    using CameraPhotoSource::Enquire;
    using CameraPhotoSource::OpenSequence;
    using CameraPhotoSource::ReceiveData;
    using CameraPhotoSource::SendCommand;
    using CameraPhotoSource::SetLinkSpeed;
    using CameraPhotoSource::TransferCommand;

    CameraSerialPort& Port() { return port_; }
    uint32_t Error() const { return cameraError_; }
    uint8_t Model() const { return ModelByte(); }
    int32_t LinkFlag() const { return linkFlag_; }
    void SetSpeedSetting(int setting) { speedSetting_ = setting; }

    // "SU": the camera's identity, whose byte 1 picks the dialect of later commands.
    SourceResult Identify() {
        static const uint8_t kCommand[] = {'S', 'U'};
        return CommandWithReply(kCommand, 2, identity_, sizeof identity_, 2000);
    }

    // The data command, its data copied out; the result of the transfer.
    SourceResult FetchData(std::vector<uint8_t>* data, CProgressFunction* progress = nullptr,
                           bool* handedOut = nullptr) {
        static const uint8_t kCommand[] = {'M', 'G'};
        MemoryBlock block = nullptr;
        SourceResult r = TransferCommand(kCommand, 2, &block, 5000, progress);
        if (handedOut) *handedOut = block != nullptr;
        data->clear();
        if (block) {
            const auto* bytes = static_cast<const uint8_t*>(LockBlock(block));
            data->assign(bytes, bytes + BlockSize(block));
            UnlockBlock(block);
            FreeBlock(block);
        }
        return r;
    }
};
