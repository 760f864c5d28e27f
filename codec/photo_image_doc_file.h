#pragma once
// Documents for picture i of a photo source as the acquisition window uses them: described by
// what the source tells of the picture, and colour-corrected when read if the user wants it.
// NPXPhotoImageDocFile serves a camera source, NPXFolderPhotoImageDocFile any other.
#include <cstdint>
#include <memory>

#include "docfile/source_image_doc_file.h"

struct PictureDescription {
    uint32_t typeCode = 0;
    char name[16] = {};  // NUL-terminated
    int32_t width = 0;
    int32_t height = 0;
    int32_t index = 0;
    uint8_t extra = 0;  // byte 1 of the camera's picture status
    uint8_t flag = 0;   // byte 0 of it
};

class NPXPhotoImageDocFile : public NPXSourceImageDocFile {
public:
    NPXPhotoImageDocFile(PhotoSource* source, int32_t index);
    ~NPXPhotoImageDocFile() override;

    std::unique_ptr<NPXDocumentFile> Clone() const override;
    // The camera's pictures get their thumbnails from LoadPreview: nothing is made here.
    int MakeThumbnail() override;
    // The picture, then the colour correction; a failed read is returned uncorrected.
    int Read(RasterImage* sink, CProgressFunction* progress) override;
    // Describes the picture by the camera's status record: size by its kind code, and the
    // name "ZTC%5d.cam" of index + 1.
    int DescribeFromSource(NPXImageDocFile& document) override;
    virtual void ReleaseInner();
    virtual void Describe(PictureDescription& description) const;

protected:
    NPXPhotoImageDocFile(const NPXPhotoImageDocFile& other) = default;
    // The correction step: the image corrected when the setting is on, then the picture
    // released.
    int ApplyColorCorrection(RasterImage& image);

    PictureDescription description;
};

class NPXFolderPhotoImageDocFile : public NPXPhotoImageDocFile {
public:
    NPXFolderPhotoImageDocFile(PhotoSource* source, int32_t index);

    std::unique_ptr<NPXDocumentFile> Clone() const override;
    // Only camera files are corrected; BMP, JPEG and TIFF pictures are read as they are.
    int Read(RasterImage* sink, CProgressFunction* progress) override;
    // Describes the picture from the file's own document: its size, type and file name.
    int DescribeFromSource(NPXImageDocFile& document) override;

private:
    NPXFolderPhotoImageDocFile(const NPXFolderPhotoImageDocFile& other) = default;
};

// The document the acquisition window makes for picture `index` of `source`.
std::unique_ptr<NPXPhotoImageDocFile> MakePhotoDocument(PhotoSource& source, int32_t index);
