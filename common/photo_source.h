#pragma once
// The one interface through which the acquisition window, the command-line program and the
// picture documents reach pictures, whether they sit in a camera or in a folder on disk.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/memory_block.h"

class CProgressFunction;
class NPXFile;

// Outcome of every photo-source operation.
enum SourceResult : int32_t {
    kSourceOk = 0,
    kSourceCancelled = 1,
    kSourceNoMemory = 2,     // out of memory, or too large
    kSourceSystemError = 3,  // the last error holds the platform's error number
    kSourceFailed = 4,       // camera or source error; the last error says which
};

// What went wrong with the camera; kept as the last error beside result kSourceFailed.
enum CameraError : uint32_t {
    kCameraNoError = 0,
    kCameraNotFound = 1,  // port not open, or no camera answered on any port tried
    kCameraNotInPlayMode = 2,
    kCameraBusy = 3,      // the port is busy with another transfer
    kCameraRefused = 4,   // a name or folder command refused, or not supported by the model
    kCameraNoAnswer = 5,  // enquiry, checksum echo or reply time-out
    kCameraProtocolError = 6,
};

// The camera's connection settings.
struct CameraSettings {
    int32_t port = 0;   // 0 Auto Detect, 1 to 4 COM1 to COM4
    int32_t speed = 0;  // 0 Auto Detect, 1 to 5 for 9600, 19200, 38400, 57600, 115200 baud
};

// What a camera tells about itself. The two blocks stay owned by the source.
struct CameraInfo {
    uint8_t identity[4] = {};  // byte 0 picture-command variant, byte 1 model byte
    uint8_t facts[8] = {};
    char folderName[32] = {};  // NUL-terminated
    MemoryBlock informationBlock = nullptr;
    MemoryBlock nameList = nullptr;  // NUL-terminated names ended by an empty one
};

// One picture's status as the camera reports it.
struct PictureStatus {
    uint8_t flag = 0;
    uint8_t extra = 0;
    uint8_t kind = 0;  // picture kind code: 3, 4, 7, 9, 10 or 11
};
static_assert(sizeof(PictureStatus) == 3);

struct PictureSize {
    int width;
    int height;
};

// The size of a picture as its status record's kind code tells it.
constexpr PictureSize PictureSizeOfKind(uint8_t kind) {
    switch (kind) {
        case 3:
        case 8:
            return {320, 240};
        case 4:
        case 9:
        case 10:
        case 11:
            return {640, 480};
        case 5:
            return {1024, 768};
        case 6:
            return {800, 600};
        default:
            return {1280, 960};
    }
}

// Picture indexes count from 0. Pictures and thumbnails arrive as file objects in one of the
// formats of the document-file list; the caller owns them.
class PhotoSource {
public:
    virtual SourceResult Connect() = 0;
    virtual SourceResult Disconnect() = 0;
    virtual SourceResult Reopen() = 0;
    // Kept for its place among the operations; no source does anything with it.
    virtual SourceResult Reserved(int32_t) { return kSourceOk; }
    virtual uint32_t TakeLastError() = 0;
    // The settings record is the source's own: CameraSettings for the camera, the folder
    // settings for the folder source. A record of another size is refused with kSourceFailed.
    virtual SourceResult SetConnection(const void* settings, std::size_t size) = 0;
    virtual SourceResult GetConnection(void* settings, std::size_t size) = 0;
    virtual SourceResult GetInfo(CameraInfo& info) = 0;
    virtual bool IsCamera() = 0;
    virtual SourceResult GetPictureCount(uint16_t& count) = 0;
    virtual SourceResult GetPictureStatus(PictureStatus& status, int32_t index) = 0;
    // The first argument is not read by any source.
    virtual SourceResult AddPicture(int32_t unused, NPXFile& data) = 0;
    virtual SourceResult GetPicture(std::unique_ptr<NPXFile>& picture, int32_t index,
                                    CProgressFunction* progress) = 0;
    virtual SourceResult GetThumbnail(std::unique_ptr<NPXFile>& thumbnail, int32_t index) = 0;
    virtual SourceResult ErasePicture(int32_t index) = 0;
    virtual void SetLastError(uint32_t code) = 0;
    virtual ~PhotoSource() = default;
};
