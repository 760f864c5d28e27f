#pragma once
// JPEG/JFIF files through the system's JPEG library. The document drives the library itself,
// eight scan lines at a time, and moves the compressed bytes through its file object, so disk
// and memory files serve alike. It also finds the small JPEG thumbnail a JFIF file may carry.
#include <memory>

#include "docfile/image_doc_file.h"

constexpr const char* kJpegDescription = "JPEG File Interchange Format (*.jpg)";
constexpr const char* kJpegExtension = ".jpg";
constexpr uint32_t kJpegTypeCode = 0x1000c;

class NPXJPEGImageDocFile : public NPXImageDocFile {
public:
    NPXJPEGImageDocFile() : NPXImageDocFile(kJpegTypeCode) {}

    std::unique_ptr<NPXDocumentFile> Clone() const override;
    // Attaches the file's embedded JFXX thumbnail; ImageNoThumbnail when it has none.
    int LoadPreview() override;
    int Read(RasterImage* sink, CProgressFunction* progress) override;
    // Writes a grey or RGB image at the library's default quality.
    int Write(RasterImage* source, CProgressFunction* progress) override;
    // With a borrowed file, or while reading the thumbnail, starts at the file's position.
    int ReadInfo() override;
    // Decodes from the file's current position into `sink`.
    virtual int Decode(RasterImage* sink, CProgressFunction* progress);
    // Reads the picture at 1/`denominator` of its size (1, 2, 4 or 8), ScaledLength of each
    // side, as the library's reduced decoding gives it.
    int ReadScaled(RasterImage* sink, int denominator, CProgressFunction* progress);

private:
    friend struct JpegManagers;
    // The copy takes the document's fields; the codec's buffer belongs to one operation.
    NPXJPEGImageDocFile(const NPXJPEGImageDocFile& other) : NPXImageDocFile(other) {}

    int32_t embeddedThumbnail = 0;
    std::unique_ptr<uint8_t[]> transferBuffer;  // compressed bytes on their way to or from the file
    int32_t startOfFile = 0;
    int32_t scaleDenominator = 1;  // of the size the next decode delivers
};

// A side of `length` pixels decoded at 1/`denominator`.
inline int ScaledLength(int length, int denominator) {
    return (length + denominator - 1) / denominator;
}

// The largest of the library's reductions (8, 4, 2, else 1) that keeps a picture of
// width x height at least minWidth x minHeight; 1 when no size is asked for (0).
int JpegReductionFor(int width, int height, int minWidth, int minHeight);

