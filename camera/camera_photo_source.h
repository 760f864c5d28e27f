#pragma once
// The camera photo source. Its link to the camera: the framing that carries every exchange
// (an enquiry, a command with its checksum echo, a fixed or string reply, or data in
// checksummed blocks collected into one memory block) and the line speed raised for data.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "camera/camera_serial_port.h"
#include "common/photo_source.h"
#include "common/progress.h"
#include "platform/memory_block.h"

class CameraPhotoSource {
  public:
    CameraPhotoSource() = default;
    CameraPhotoSource(const CameraPhotoSource&) = delete;
    CameraPhotoSource& operator=(const CameraPhotoSource&) = delete;
    virtual ~CameraPhotoSource() = default;

    static constexpr std::size_t kBlockCapacity = 128;
    static constexpr std::size_t kCollectionCapacity = 1 << 20;

  protected:
    SourceResult Enquire();
    SourceResult SendControlByte(uint8_t byte);
    // Count 0 performs only the enquiry.
    SourceResult SendCommand(const uint8_t* bytes, std::size_t count);
    SourceResult ReadReply(uint8_t* buffer, std::size_t count, uint32_t timeoutMs);
    // A string that does not fit `capacity` bytes, terminator included, is a protocol error.
    SourceResult ReadStringReply(uint8_t* buffer, std::size_t capacity, uint32_t timeoutMs);
    SourceResult CommandWithReply(const uint8_t* command, std::size_t commandCount, uint8_t* reply,
                                  std::size_t replyCount, uint32_t timeoutMs);
    SourceResult CommandWithString(const uint8_t* command, std::size_t commandCount, uint8_t* reply,
                                   std::size_t capacity, uint32_t timeoutMs);
    // One data block into the block area; `length` is its data length.
    SourceResult ReceiveBlock(std::size_t* length, uint32_t timeoutMs, CProgressFunction* progress);
    // Data blocks up to the empty one, handed out as a new block the caller owns.
    SourceResult ReceiveData(MemoryBlock* block, uint32_t timeoutMs, CProgressFunction* progress);
    // A data command at the raised line speed, back at 9600 baud afterwards.
    SourceResult TransferCommand(const uint8_t* command, std::size_t count, MemoryBlock* block,
                                 uint32_t timeoutMs, CProgressFunction* progress);
    SourceResult MapPortStatus(PortStatus status, uint32_t error);
    // Index 1 to 5 of the speed table: tells the camera, then follows with the port.
    SourceResult SetLinkSpeed(int index);

    uint8_t ModelByte() const { return identity_[1]; }

    int32_t speedSetting_ = 0;  // 0 picks the fastest speed both sides manage
    uint32_t cameraError_ = 0;
    uint8_t identity_[4] = {};  // byte 1 is the model byte
    uint8_t blockArea_[kBlockCapacity] = {};
    CameraSerialPort port_;

  private:
    SourceResult PortFailure(PortStatus status);
    SourceResult ProtocolError();

    // Allocated by the first data transfer and reused by every later one.
    std::unique_ptr<uint8_t[]> collection_;
};
