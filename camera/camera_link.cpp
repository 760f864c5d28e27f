// Framing of the camera link: every exchange opens with an enquiry; a command is answered by
// the one's complement of its byte sum; data comes in blocks of STX, a big-endian length of
// up to 128, the data, an ETX or ETB trailer and a checksum, each acknowledged by the host.
#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "camera/camera_link.h"

#include "camera/camera_dialect.h"
#include "common/byte_order.h"

namespace {

constexpr uint8_t kEnq = 0x05;
constexpr uint8_t kAck = 0x06;
constexpr uint8_t kRej = 0x0F;
constexpr uint8_t kStart = 0x12;
constexpr uint8_t kCan = 0x18;
constexpr uint8_t kStx = 0x02;
constexpr uint8_t kEtx = 0x03;
constexpr uint8_t kEtb = 0x17;

constexpr uint32_t kEnquiryPauseMs = 100;
constexpr int kEnquiryAttempts = 3;
constexpr int kCommandAttempts = 3;
constexpr int kBlockReceptions = 2;

uint8_t ByteSum(const uint8_t* bytes, std::size_t count) {
    unsigned sum = 0;
    for (std::size_t i = 0; i < count; ++i) sum += bytes[i];
    return static_cast<uint8_t>(sum);
}

uint8_t Complement(unsigned sum) {
    return static_cast<uint8_t>(0xFF - (sum & 0xFF));
}

// Progress counts in units of 100 bytes.
int ProgressUnits(uint64_t bytes) {
    return static_cast<int>(std::min<uint64_t>(bytes / 100, INT_MAX));
}

}  // namespace

SourceResult CameraLink::MapPortStatus(PortStatus status, uint32_t error) {
    switch (status) {
        case kPortOk:
            return kSourceOk;
        case kPortBusy:
            cameraError_ = kCameraBusy;
            break;
        case kPortNotOpen:
            cameraError_ = kCameraNotFound;
            break;
        case kPortTimeout:
            cameraError_ = kCameraNoAnswer;
            break;
        case kPortSystemError:
            cameraError_ = error;
            return kSourceSystemError;
        case kPortStringTooLong:
            cameraError_ = kCameraProtocolError;
            break;
        default:
            cameraError_ = kCameraProtocolError;
            break;  // never reported as success
    }
    return kSourceFailed;
}

SourceResult CameraLink::PortResult(PortStatus status) {
    return MapPortStatus(status, port_.TakeLastError());
}

SourceResult CameraLink::Fail(CameraError error) {
    cameraError_ = error;
    return kSourceFailed;
}

uint32_t CameraLink::TakeError() {
    uint32_t error = cameraError_;
    cameraError_ = kCameraNoError;
    return error;
}

SourceResult CameraLink::SendControlByte(uint8_t byte) {
    PortStatus s = port_.WriteBlock(&byte, 1);
    return s ? PortResult(s) : kSourceOk;
}

SourceResult CameraLink::Enquire() {
    for (int attempt = 1; attempt <= kEnquiryAttempts; ++attempt) {
        if (SourceResult r = SendControlByte(kEnq)) return r;
        uint8_t answer = 0;
        std::size_t got = 0;
        PortStatus s = port_.ReadBlock(&answer, 1, &got, kCameraReplyTimeoutMs);
        if (s == kPortOk && answer == kAck) return kSourceOk;
        if (s == kPortOk && answer != kRej) return Fail(kCameraProtocolError);
        if (s != kPortOk && s != kPortTimeout) return PortResult(s);
        port_.Delay(kEnquiryPauseMs);
    }
    return Fail(kCameraNoAnswer);
}

SourceResult CameraLink::SendCommand(const uint8_t* bytes, std::size_t count) {
    PortStatus echoStatus = kPortOk;
    uint32_t echoError = 0;
    for (int attempt = 1; attempt <= kCommandAttempts; ++attempt) {
        if (SourceResult r = Enquire()) return r;
        if (count == 0) return kSourceOk;
        if (PortStatus s = port_.WriteBlock(bytes, count)) return PortResult(s);
        uint8_t echo = 0;
        std::size_t got = 0;
        echoStatus = port_.ReadBlock(&echo, 1, &got, kCameraReplyTimeoutMs);
        echoError = port_.TakeLastError();
        if (echoStatus == kPortOk) {
            if (echo == Complement(ByteSum(bytes, count))) return SendControlByte(kAck);
            if (SourceResult r = SendControlByte(kRej)) return r;
        }
    }
    // Three wrong echoes mean the camera never took the command as sent.
    if (echoStatus == kPortOk) return Fail(kCameraProtocolError);
    return MapPortStatus(echoStatus, echoError);
}

SourceResult CameraLink::ReadReply(uint8_t* buffer, std::size_t count, uint32_t timeoutMs) {
    std::size_t got = 0;
    PortStatus s = port_.ReadBlock(buffer, count, &got, timeoutMs);
    return s ? PortResult(s) : kSourceOk;
}

SourceResult CameraLink::CommandWithReply(const uint8_t* command, std::size_t commandCount,
                                                 uint8_t* reply, std::size_t replyCount,
                                                 uint32_t timeoutMs) {
    if (SourceResult r = SendCommand(command, commandCount)) return r;
    return ReadReply(reply, replyCount, timeoutMs);
}

SourceResult CameraLink::CommandWithString(const uint8_t* command, std::size_t commandCount,
                                                  uint8_t* reply, std::size_t capacity,
                                                  uint32_t timeoutMs) {
    if (SourceResult r = SendCommand(command, commandCount)) return r;
    PortStatus s = port_.ReadString(reply, capacity, timeoutMs);
    return s ? PortResult(s) : kSourceOk;
}

SourceResult CameraLink::ReceiveBlock(std::size_t* length, uint32_t timeoutMs,
                                             CProgressFunction* progress) {
    *length = 0;
    for (int reception = 1;; ++reception) {
        uint8_t header[3];  // STX and the length
        if (SourceResult r = ReadReply(header, 1, timeoutMs)) return r;
        if (header[0] != kStx) {
            port_.Purge();
            return Fail(kCameraProtocolError);
        }
        if (SourceResult r = ReadReply(header + 1, 2, timeoutMs)) return r;
        std::size_t n = ReadBe16(header + 1);
        if (n > kBlockCapacity) {
            port_.Purge();
            return Fail(kCameraProtocolError);
        }
        // The data, trailer and checksum come back to back: one read takes them all.
        uint8_t body[kBlockCapacity + 2];
        if (SourceResult r = ReadReply(body, n + 2, timeoutMs)) return r;
        uint8_t trailer = body[n];
        if (trailer != kEtx && trailer != kEtb) {
            port_.Purge();
            return Fail(kCameraProtocolError);
        }
        std::memcpy(blockArea_, body, n);
        if (progress && CanCancelTransfer(model_) && progress->IsCancelled()) {
            SendControlByte(kCan);
            return kSourceCancelled;
        }
        unsigned sum = ByteSum(header + 1, 2) + ByteSum(body, n + 1);
        if (body[n + 1] == Complement(sum)) {
            SourceResult r = SendControlByte(kAck);
            if (r == kSourceOk) *length = n;
            return r;
        }
        // A block that fails twice is not taken as good. It is not refused a second time
        // either: the camera would send it again, and its bytes would meet the enquiry that
        // takes the line back to 9600 baud. Unanswered, the camera gives the transfer up at
        // that enquiry.
        if (reception == kBlockReceptions) {
            port_.Purge();
            return Fail(kCameraProtocolError);
        }
        if (SourceResult r = SendControlByte(kRej)) return r;
    }
}

SourceResult CameraLink::ReceiveData(UniqueBlock* block, uint32_t timeoutMs,
                                     CProgressFunction* progress) {
    block->reset();
    if (!collection_) collection_.reset(new (std::nothrow) uint8_t[kCollectionCapacity]);
    // Data that does not fit is still received to its end, so the camera finishes normally.
    bool tooLarge = !collection_;
    uint64_t total = 0;
    for (;;) {
        std::size_t n = 0;
        if (SourceResult r = ReceiveBlock(&n, timeoutMs, progress))
            return tooLarge ? kSourceNoMemory : r;
        if (!tooLarge && total + n > kCollectionCapacity) tooLarge = true;
        if (!tooLarge && n > 0) std::memcpy(collection_.get() + total, blockArea_, n);
        total += n;
        // No picture comes near this; a camera still sending has lost its way, and models
        // that cannot cancel would otherwise hold the transfer for ever.
        if (total > kDrainLimit) {
            port_.Purge();
            return Fail(kCameraProtocolError);
        }
        if (progress) progress->SetPosition(ProgressUnits(total));
        if (n == 0) break;
    }
    if (tooLarge) return kSourceNoMemory;
    UniqueBlock result(AllocateBlock(total, false));
    if (!result) return kSourceNoMemory;
    if (total > 0) std::memcpy(BlockLock(result).Address(), collection_.get(), total);
    *block = std::move(result);
    return kSourceOk;
}

SourceResult CameraLink::TransferCommand(const uint8_t* command, std::size_t count,
                                         UniqueBlock* block, uint32_t timeoutMs,
                                         CProgressFunction* progress) {
    block->reset();
    if (speedSetting_ == 0) {
        for (int index = 5; index >= 1; --index)
            if (SetLinkSpeed(index) == kSourceOk) break;
    } else {
        SetLinkSpeed(speedSetting_);
    }
    SourceResult r = SendCommand(command, count);
    if (r == kSourceOk) {
        uint8_t start = kStart;
        PortStatus s = port_.WriteBlock(&start, 1);
        r = s ? PortResult(s) : ReceiveData(block, timeoutMs, progress);
    }
    // The way back to 9600 baud must not hide why the transfer failed.
    uint32_t transferError = cameraError_;
    SetLinkSpeed(1);
    if (r != kSourceOk) cameraError_ = transferError;
    if (r == kSourceOk && progress && progress->IsCancelled()) r = kSourceCancelled;
    return r;
}
