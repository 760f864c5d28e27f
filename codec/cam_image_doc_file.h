#pragma once
// The camera picture file (.cam) as a read-only document: its picture entry read as CAM-format
// data or through the JPEG document, its thumbnail entry as the preview.
#include <memory>

#include "docfile/image_doc_file.h"

constexpr const char* kCamDescription = "VARNO Cam File Format (*.cam)";
constexpr const char* kCamExtension = ".cam";
constexpr uint32_t kCamTypeCode = 0x10015;

// Picture formats found by ReadInfo.
constexpr int32_t kCamFormatUnknown = 0;
constexpr int32_t kCamFormatCam = 3;
constexpr int32_t kCamFormatJpeg = 0xFFD8;

class NPXCamImageDocFile : public NPXImageDocFile {
public:
    static NPXDocumentFile* CreateNPXCamImageDocFile();

    std::unique_ptr<NPXDocumentFile> Clone() const override;
    ~NPXCamImageDocFile() override;
    // The 52 x 36 thumbnail entry; ImagePreviewFailed when the file has none.
    int LoadPreview() override;
    int Read(RasterImage* sink, CProgressFunction* progress) override;
    // Camera files are never written: ImageUnsupported.
    int Write(RasterImage* source, CProgressFunction* progress) override;
    int ReadInfo() override;
    virtual void ResetFields();
    // The unsigned value of `n` bytes (at most 4), the first most significant.
    virtual uint32_t ReadBigEndian(const uint8_t* bytes, int n) const;
    // Decodes the CAM-format entry at the file's position.
    virtual int ReadCamPicture(RasterImage* sink, CProgressFunction* progress);
    virtual int Reserved28();
    // Reads the JPEG entry at the file's position through the JPEG document.
    virtual int ReadJpegPicture(RasterImage* sink, CProgressFunction* progress);

private:
    NPXCamImageDocFile();
    NPXCamImageDocFile(const NPXCamImageDocFile& other) = default;
    uint32_t Number(const uint8_t* bytes, int n) const;
    int ReadDirectory();

    uint16_t byteOrder = 0x4949;
    uint32_t thumbnailSize = 0;
    uint32_t thumbnailOffset = 0;
    uint32_t pictureSize = 0;
    uint32_t pictureOffset = 0;
    uint16_t pictureId = 0;
    int32_t pictureFormat = kCamFormatUnknown;
};
