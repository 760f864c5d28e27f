#pragma once
// Windows bitmap files: uncompressed, with the 40-byte information header, 1, 4, 8 or 24 bits
// per pixel. All input and output goes through the document's file object, so a memory file
// holds a bitmap as well as a disk file does.
#include <vector>

#include "docfile/row_image_doc_file.h"

constexpr const char* kBmpDescription = "Windows Bitmap (*.bmp)";
constexpr const char* kBmpExtension = ".bmp";
constexpr uint32_t kBmpTypeCode = 0x10008;

class NPXBMPImageDocFile : public NPXRowImageDocFile {
public:
    NPXBMPImageDocFile() : NPXRowImageDocFile(kBmpTypeCode) {}

    std::unique_ptr<NPXDocumentFile> Clone() const override;

    int16_t WriteBegin(TransferRequest* request) override;
    int16_t WriteFormatBegin(TransferRequest*) override { return 0; }
    int16_t WriteRows(TransferRequest* request) override;
    int16_t WriteFormatEnd(TransferRequest*) override { return 0; }
    int16_t WriteEnd(TransferRequest* request) override;
    int16_t ReadBegin(TransferRequest* request) override;
    int16_t ReadFormatBegin(TransferRequest*) override { return 0; }
    int16_t ReadRows(TransferRequest* request) override;
    int16_t ReadFormatEnd(TransferRequest*) override { return 0; }
    int16_t ReadEnd(TransferRequest* request) override;
    int16_t ReadHeader(int fileHandle, ImageFormat* description, TransferRequest* request) override;
    // A bitmap carries no thumbnail.
    int16_t ReadThumbnail(int, ImageFormat*, UniqueBlock*) override { return 0; }

private:
    // The copy takes the document's fields; the codec's buffers belong to one operation.
    NPXBMPImageDocFile(const NPXBMPImageDocFile& other) : NPXRowImageDocFile(other) {}

    int16_t fileBitCount = 0;          // bits per pixel stored in the file
    std::vector<uint8_t> colorTable;   // blue, green, red, 0 quads as read from the file
    uint32_t fileRowLength = 0;        // unpadded
    uint32_t paddedRowLength = 0;
    uint32_t outputRowLength = 0;      // bytes of a row in the request's blocks
    int32_t rowsInFile = 0;
    uint32_t dataOffset = 0;
    std::vector<uint8_t> rowBuffer;    // one padded row
    int32_t invert = 0;
};

