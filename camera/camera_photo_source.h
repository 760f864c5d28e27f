#pragma once
// The camera photo source: the pictures of a serial camera behind the photo-source interface.
// It composes the camera link, which carries every exchange, with the command dialect the
// camera's model byte picks when the link opens.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "camera/camera_dialect.h"
#include "camera/camera_link.h"
#include "common/photo_source.h"
#include "common/progress.h"
#include "platform/memory_block.h"
#include "platform/serial_discovery.h"

class CameraPhotoSource : public PhotoSource {
public:
    CameraPhotoSource() = default;
    CameraPhotoSource(const CameraPhotoSource&) = delete;
    CameraPhotoSource& operator=(const CameraPhotoSource&) = delete;

    // Finds the camera (COM1 to COM4 in turn with the port setting Auto Detect, then the USB
    // serial adapters no other program holds) and opens the link at 9600 baud. A failure
    // always leaves camera error 1.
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
    void SetLastError(uint32_t code) override { link_.SetError(code); }
    ~CameraPhotoSource() override = default;
    // Only models 0xA0 and 0xB1 have folders; 0xA0 then reads the folder's name list again.
    virtual SourceResult ChangeFolder(const char* name);

    // A device path in place of the port setting; empty for the port setting again.
    void SetDevicePath(std::string path) { devicePath_ = std::move(path); }
    // Where Auto Detect looks for USB serial adapters after COM1 to COM4, and for the lock
    // files of programs that hold one.
    void SetSearchPlaces(SerialSearchPlaces places) { searchPlaces_ = std::move(places); }
    // The devices the last Connect tried, in order, and the one the camera answered on.
    const std::vector<std::string>& TriedDevices() const { return triedDevices_; }
    const std::string& ConnectedDevice() const { return link_.Port().DevicePath(); }

    // Opens the link on one port, 1 to 4, or on a device; Connect tries them through it.
    SourceResult OpenSequence(int port);
    SourceResult OpenSequence(const std::string& device);
    // Takes the camera's identity as the open sequence learns it: the model byte picks the
    // dialect of every later command. A session replayed without the sequence starts here.
    void TakeIdentity(const uint8_t (&identity)[4]);
    // The camera accepted "DO" and expects "QR" at the end.
    bool LinkOpened() const { return linkOpened_; }
    CameraLink& Link() { return link_; }

    static constexpr std::size_t kFolderNameCapacity = 32;

private:
    SourceResult Refused() { return link_.Fail(kCameraRefused); }
    void Forget();
    // The camera's identity, its play mode and what its model has to tell, on an open port.
    SourceResult Greet();
    SourceResult ReadFolderState();
    // The command letters, any bytes between, then the picture's key as the dialect names
    // it; refused when the key cannot name that picture.
    SourceResult KeyedCommand(CommandLetters letters, std::vector<uint8_t> between,
                              PictureKey key, int32_t index, std::vector<uint8_t>* command) const;
    // The command for a picture command of the dialect: keyed where the dialect keys it.
    SourceResult PictureCommand(CommandLetters letters, bool keyed, int32_t index,
                                std::vector<uint8_t>* command) const;
    SourceResult Ask(const std::vector<uint8_t>& command, uint8_t* reply, std::size_t count);
    // The i-th picture file name of the named dialect; false past the list.
    bool PictureName(int32_t index, std::string* name) const;
    SourceResult FetchThumbnailData(int32_t index, UniqueBlock* rgb);
    SourceResult FetchPictureData(int32_t index, CProgressFunction* progress, UniqueBlock* data);
    SourceResult FetchNameList();

    int32_t portSetting_ = 0;  // 0 Auto Detect, 1 to 4 COM1 to COM4
    int32_t speedSetting_ = 0;  // 0 picks the fastest speed both sides manage
    std::string devicePath_;
    SerialSearchPlaces searchPlaces_;
    std::vector<std::string> triedDevices_;
    uint8_t identity_[4] = {};  // byte 0 picks the picture command, byte 1 is the model byte
    CameraDialect dialect_ = DialectFor(0, 0);
    uint8_t facts_[8] = {};
    char folderName_[kFolderNameCapacity] = {};
    UniqueBlock informationBlock_;  // the camera's folder names
    UniqueBlock nameList_;          // the current folder's picture file names
    bool linkOpened_ = false;
    CameraLink link_;
};
