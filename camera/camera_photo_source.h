#pragma once
// The camera photo source: the pictures of a serial camera behind the photo-source interface.
// Its link carries every exchange with the camera's framing (an enquiry, a command with its
// checksum echo, a fixed or string reply, or data in checksummed blocks collected into one
// memory block) and raises the line speed for data. The model byte the camera reports when
// the link opens picks one of three command dialects.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "camera/camera_serial_port.h"
#include "common/photo_source.h"
#include "common/progress.h"
#include "platform/memory_block.h"

class CameraPhotoSource : public PhotoSource {
public:
    CameraPhotoSource() = default;
    CameraPhotoSource(const CameraPhotoSource&) = delete;
    CameraPhotoSource& operator=(const CameraPhotoSource&) = delete;

    // Finds the camera (COM1 to COM4 in turn with the port setting Auto Detect) and opens
    // the link at 9600 baud. A failure always leaves camera error 1.
    SourceResult Connect() override;
    // Tells the camera the link ends (when it accepted one) and closes the port.
    SourceResult Disconnect() override;
    SourceResult Reopen() override { return kSourceOk; }
    uint32_t TakeLastError() override;
    // The record is a CameraSettings.
    SourceResult SetConnection(const void* settings, std::size_t size) override;
    SourceResult GetConnection(void* settings, std::size_t size) override;
    // The two blocks of the information stay the source's.
    SourceResult GetInfo(CameraInfo& info) override;
    bool IsCamera() override { return true; }
    SourceResult GetPictureCount(uint16_t& count) override;
    SourceResult GetPictureStatus(PictureStatus& status, int32_t index) override;
    // A camera takes no pictures from the computer.
    SourceResult AddPicture(int32_t, NPXFile&) override { return kSourceOk; }
    // A BMP file for the camera's own picture format, a JPEG file for a JPEG scan.
    SourceResult GetPicture(std::unique_ptr<NPXFile>& picture, int32_t index,
                            CProgressFunction* progress) override;
    // A 52 x 36 BMP file.
    SourceResult GetThumbnail(std::unique_ptr<NPXFile>& thumbnail, int32_t index) override;
    // The link does not erase pictures.
    SourceResult ErasePicture(int32_t) override { return kSourceOk; }
    void SetLastError(uint32_t code) override { cameraError_ = code; }
    ~CameraPhotoSource() override = default;
    // Only models 0xA0 and 0xB1 have folders; 0xA0 then reads the folder's name list again.
    virtual SourceResult ChangeFolder(const char* name);

    static constexpr std::size_t kBlockCapacity = 128;
    static constexpr std::size_t kCollectionCapacity = 1 << 20;
    // Data past the collection is drained, so the camera ends normally, but only this far.
    static constexpr std::size_t kDrainLimit = 2 << 20;
    static constexpr std::size_t kFolderNameCapacity = 32;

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
    // Opens the link on one port, 1 to 4.
    SourceResult OpenSequence(int port);

    uint8_t ModelByte() const { return identity_[1]; }

    int32_t portSetting_ = 0;   // 0 Auto Detect, 1 to 4 COM1 to COM4
    int32_t speedSetting_ = 0;  // 0 picks the fastest speed both sides manage
    uint32_t cameraError_ = 0;
    uint8_t identity_[4] = {};  // byte 0 picks the picture command, byte 1 is the model byte
    uint8_t facts_[8] = {};
    char folderName_[kFolderNameCapacity] = {};
    UniqueBlock informationBlock_;  // the camera's folder names
    UniqueBlock nameList_;          // the current folder's picture file names
    uint8_t blockArea_[kBlockCapacity] = {};
    int32_t linkFlag_ = 0;  // the camera accepted "DO" and expects "QR" at the end
    CameraSerialPort port_;

private:
    SourceResult PortFailure(PortStatus status);
    SourceResult ProtocolError();
    SourceResult Refused();
    SourceResult ReadFolderState();
    // The i-th picture file name of the named dialect; false past the list.
    bool PictureName(int32_t index, std::string* name) const;
    // A text command: the letters, the text and its terminating 0.
    SourceResult TextCommandWithReply(const char* letters, std::string_view text, uint8_t* reply);
    SourceResult FetchThumbnailData(int32_t index, UniqueBlock* rgb);
    SourceResult FetchPictureData(int32_t index, CProgressFunction* progress, UniqueBlock* data);

    // Allocated by the first data transfer and reused by every later one.
    std::unique_ptr<uint8_t[]> collection_;
};
