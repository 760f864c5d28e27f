#pragma once
// Exchanges that tests run over a bare camera link, as the photo source would.
#include <cstdint>
#include <vector>

#include "camera/camera_link.h"

// "SU": the camera's identity, whose byte 1 is the model the link then follows.
inline SourceResult Identify(CameraLink& link) {
    static const uint8_t kCommand[] = {'S', 'U'};
    uint8_t identity[4];
    SourceResult r =
        link.CommandWithReply(kCommand, 2, identity, sizeof identity, kCameraReplyTimeoutMs);
    if (r == kSourceOk) link.SetModel(identity[1]);
    return r;
}

// The data command, its data copied out; the result of the transfer.
inline SourceResult FetchData(CameraLink& link, std::vector<uint8_t>* data,
                              CProgressFunction* progress = nullptr, bool* handedOut = nullptr) {
    static const uint8_t kCommand[] = {'M', 'G'};
    UniqueBlock block;
    SourceResult r = link.TransferCommand(kCommand, 2, &block, 5000, progress);
    if (handedOut) *handedOut = block != nullptr;
    data->clear();
    if (block) {
        BlockLock bytes(block);
        data->assign(bytes.Bytes(), bytes.Bytes() + BlockSize(block.get()));
    }
    return r;
}
