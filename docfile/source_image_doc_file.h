#pragma once
// Picture i of a photo source (a picture in the camera or a file in a folder) as an image
// document. It has no format of its own: it asks the source for a file holding the picture,
// opens that through the format list and lets the inner document describe, preview and read.
// Every Read ends with the inner document released; the next EnsureInfo fetches again.
#include <memory>

#include "common/photo_source.h"
#include "docfile/image_doc_file.h"

// Type code of a source document before it has described itself: an image, format unknown.
constexpr uint32_t kSourceDocTypeCode = 0x10000;

class NPXSourceImageDocFile : public NPXImageDocFile {
public:
    // The source must outlive the document; index -1 means no picture.
    NPXSourceImageDocFile(PhotoSource* source, int32_t index);
    ~NPXSourceImageDocFile() override;

    std::unique_ptr<NPXDocumentFile> Clone() const override;
    int LoadPreview() override;
    int Read(RasterImage* sink, CProgressFunction* progress) override;
    // Photo-source documents cannot be written: state ImageUnsupported.
    int Write(RasterImage* source, CProgressFunction* progress) override;
    int ReadInfo() override;

    // Ask the source for the picture or its thumbnail; 10 without a source or picture, else
    // the source's result, with its last error as this document's state on failure.
    virtual int FetchPicture(std::unique_ptr<NPXFile>& picture, CProgressFunction* progress);
    // Opens `file` through the format list (any image format, verified); 2 when none reads it.
    virtual int OpenInner(const NPXFile* file, std::unique_ptr<NPXImageDocFile>& document);
    virtual int FetchThumbnail(std::unique_ptr<NPXFile>& thumbnail);
    virtual int OpenInnerAgain(const NPXFile* file, std::unique_ptr<NPXImageDocFile>& document);
    // Describes the picture from the opened document; subclasses add what the source knows.
    virtual int DescribeFromSource(NPXImageDocFile& document);

    PhotoSource* Source() const { return photoSource; }
    int32_t Index() const { return pictureIndex; }

protected:
    NPXSourceImageDocFile(const NPXSourceImageDocFile& other);
    bool CloneComplete(const NPXSourceImageDocFile& original) const;
    // Forgets the inner document, the fetched file and the description.
    void DropInner();

    std::unique_ptr<NPXImageDocFile> inner;
    PhotoSource* photoSource;
    int32_t pictureIndex;
};
