#pragma once
// The camera link: every exchange with the camera's framing (an enquiry, a command with its
// checksum echo, a fixed or string reply, or data in checksummed blocks collected into one
// memory block) over the camera's serial port, and the line speed raised for data. The
// link keeps the camera error of the last failure.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "camera/camera_serial_port.h"
#include "common/photo_source.h"
#include "common/progress.h"
#include "platform/memory_block.h"

// How long the camera may take over an enquiry answer, a checksum echo or a short reply.
constexpr uint32_t kCameraReplyTimeoutMs = 2000;

class CameraLink {
public:
    CameraLink() = default;
    CameraLink(const CameraLink&) = delete;
    CameraLink& operator=(const CameraLink&) = delete;

    static constexpr std::size_t kBlockCapacity = 128;
    static constexpr std::size_t kCollectionCapacity = 1 << 20;
    // Data past the collection is drained, so the camera ends normally, but only this far.
    static constexpr std::size_t kDrainLimit = 2 << 20;

    // The model byte decides the speed codes and whether a transfer may be cancelled.
    void SetModel(uint8_t model) { model_ = model; }
    uint8_t Model() const { return model_; }
    // 0 picks the fastest speed both sides manage for data; 1 to 5 one of the speed table.
    void SetSpeedSetting(int32_t setting) { speedSetting_ = setting; }

    SourceResult Enquire();
    // Count 0 performs only the enquiry.
    SourceResult SendCommand(const uint8_t* bytes, std::size_t count);
    SourceResult CommandWithReply(const uint8_t* command, std::size_t commandCount, uint8_t* reply,
                                  std::size_t replyCount, uint32_t timeoutMs);
    // A string that does not fit `capacity` bytes, terminator included, is a protocol error.
    SourceResult CommandWithString(const uint8_t* command, std::size_t commandCount, uint8_t* reply,
                                   std::size_t capacity, uint32_t timeoutMs);
    // Data blocks up to the empty one, collected into a new block.
    SourceResult ReceiveData(UniqueBlock* block, uint32_t timeoutMs, CProgressFunction* progress);
    // A data command at the raised line speed, back at 9600 baud afterwards.
    SourceResult TransferCommand(const uint8_t* command, std::size_t count, UniqueBlock* block,
                                 uint32_t timeoutMs, CProgressFunction* progress);
    // Index 1 to 5 of the speed table: tells the camera, then follows with the port.
    SourceResult SetLinkSpeed(int index);

    // Sets the camera error a port status means; kPortOk leaves it alone.
    SourceResult MapPortStatus(PortStatus status, uint32_t error);
    // The result of a port call, with the camera error its failure means.
    SourceResult PortResult(PortStatus status);
    SourceResult Fail(CameraError error);
    uint32_t Error() const { return cameraError_; }
    void SetError(uint32_t error) { cameraError_ = error; }
    uint32_t TakeError();

    CameraSerialPort& Port() { return port_; }
    const CameraSerialPort& Port() const { return port_; }

private:
    SourceResult SendControlByte(uint8_t byte);
    SourceResult ReadReply(uint8_t* buffer, std::size_t count, uint32_t timeoutMs);
    // One data block into the block area; `length` is its data length.
    SourceResult ReceiveBlock(std::size_t* length, uint32_t timeoutMs, CProgressFunction* progress);

    uint8_t model_ = 0;
    int32_t speedSetting_ = 0;
    uint32_t cameraError_ = 0;
    uint8_t blockArea_[kBlockCapacity] = {};
    // Allocated by the first data transfer and reused by every later one.
    std::unique_ptr<uint8_t[]> collection_;
    CameraSerialPort port_;
};
