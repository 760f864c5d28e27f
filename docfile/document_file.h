#pragma once
// The root of the document classes: a picture file reached through a file object, with an
// optional attached image (a preview or thumbnail).
#include <cstdint>
#include <memory>

#include "common/drawing_device.h"
#include "common/rect.h"
#include "docfile/npx_file.h"
#include "raster/raster_image.h"

class NPXDocumentFile {
public:
    NPXDocumentFile& operator=(const NPXDocumentFile&) = delete;

    // A deep copy whose state starts at 0; nullptr when memory is short.
    virtual std::unique_ptr<NPXDocumentFile> Clone() const = 0;
    virtual ~NPXDocumentFile();
    virtual int EnsureInfo(int flag) = 0;
    virtual void Reserved4() {}
    virtual int Reserved5() { return 0; }
    virtual int Reserved6() { return 0; }
    virtual int LoadPreview() { return 10; }
    virtual int MakeThumbnail() { return 10; }
    // Without a picture of its own a document shows the rectangle crossed out.
    virtual void Draw(DrawingDevice& device, const Rect& rect);
    virtual void Reserved10(int, int, int) {}
    virtual void FitRectangle(Rect&) {}
    // Destroys the attached image and keeps `image`.
    virtual void SetImage(std::unique_ptr<RasterImage> image);

    // Keeps a copy of `source` (nullptr clears); false when the copy cannot be made.
    bool AttachFile(const NPXFile* source);
    // Uses `source` itself, open and positioned by its owner, who keeps it and calls
    // ReleaseFile before the document goes.
    void BorrowFile(NPXFile* source);
    void ReleaseFile();
    NPXFile* GetFile() const { return file; }

    RasterImage* GetImage() const { return image.get(); }
    // Hands the attached image over to the caller.
    std::unique_ptr<RasterImage> TakeImage() { return std::move(image); }
    uint32_t GetTypeCode() const { return typeCode; }
    int32_t IsPreview() const { return previewFlag; }

protected:
    explicit NPXDocumentFile(uint32_t type) : typeCode(type) {}
    // Copies every field; the file object and the image through their own Clone, either of
    // which is left empty when memory is short (CloneComplete tells).
    NPXDocumentFile(const NPXDocumentFile& other);
    bool CloneComplete(const NPXDocumentFile& original) const;
    void DestroyFile();

    NPXFile* file = nullptr;  // owned unless borrowedFile is set
    std::unique_ptr<RasterImage> image;
    uint32_t typeCode;
    int32_t previewFlag = 0;
    int32_t borrowedFile = 0;
};
