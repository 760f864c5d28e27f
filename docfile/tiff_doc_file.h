#pragma once
// TIFF files through the codec of our own: one image per file by default, optionally with
// extra planes and a thumbnail; PackBits, LZW (with or without the horizontal predictor) or
// CCITT strips. The codec works on the file's platform descriptor, so a memory file cannot
// hold a TIFF and is refused at once.
#include <vector>

#include "docfile/row_image_doc_file.h"
#include "docfile/tiff_codec.h"

constexpr const char* kTiffDescription = "Tagged Image File Format (*.tif)";
constexpr const char* kTiffExtension = ".tif";
constexpr uint32_t kTiffTypeCode = 0x10001;

// What the two high save options (kSaveDeviceHeader and kSaveNoFileHeader for BMP) mean for
// TIFF.
constexpr uint32_t kSaveClearLowBits = kSaveDeviceHeader;  // every 8-bit sample AND 0xFC
constexpr uint32_t kSaveAt72Dpi = kSaveNoFileHeader;

class NPXTiffImageDocFile : public NPXRowImageDocFile {
public:
    NPXTiffImageDocFile() : NPXRowImageDocFile(kTiffTypeCode) {}

    std::unique_ptr<NPXDocumentFile> Clone() const override;

    int16_t WriteBegin(TransferRequest* request) override;
    // Writes the IFD of the current destination.
    int16_t WriteFormatBegin(TransferRequest* request) override;
    int16_t WriteRows(TransferRequest* request) override;
    // Writes the last strip and completes the IFD.
    int16_t WriteFormatEnd(TransferRequest* request) override;
    int16_t WriteEnd(TransferRequest* request) override;
    int16_t ReadBegin(TransferRequest* request) override;
    int16_t ReadFormatBegin(TransferRequest* request) override;
    int16_t ReadRows(TransferRequest* request) override;
    int16_t ReadFormatEnd(TransferRequest* request) override;
    int16_t ReadEnd(TransferRequest* request) override;
    int16_t ReadHeader(int fileHandle, ImageFormat* description, TransferRequest* request) override;
    // The reduced-resolution IFD's rows as 24-bit colour or 8-bit grey.
    int16_t ReadThumbnail(int fileHandle, ImageFormat* format, UniqueBlock* rows) override;

private:
    // The copy takes the document's fields; the codec and buffers belong to one operation.
    NPXTiffImageDocFile(const NPXTiffImageDocFile& other) : NPXRowImageDocFile(other) {}

    int16_t PutTags(const TransferRequest& request, const ImageFormat& d, uint32_t compression,
                    uint32_t predictor);
    int16_t FlushStrip(int fd);
    // The IFD destination k of a read comes from.
    void SelectReadSubfile(int k);

    uint32_t subfileKind = 0;
    int16_t pageNumber = 0;
    int16_t rowsPerStrip = 0;
    int16_t rowsWritten = 0;
    std::vector<uint8_t> stripBuffer;
    uint32_t fileRowLength = 0;  // bytes of a row as stored
    int16_t rowsInBuffer = 0;
    int32_t invert = 0;
    int16_t fileBitsPerPixel = 0;
    int16_t sourceBits = 0;
    int16_t thumbnailWidth = 0;
    int16_t thumbnailHeight = 0;

    // Reading: where the picture is, and how its rows become the destination's.
    uint32_t mainKind = 0;
    int16_t mainPage = 0;
    int16_t planePages[kMaxDestinations] = {};
    int16_t bitsPerSample = 8;
    int16_t samplesPerPixel = 1;
    bool expandToIndex = false;  // 1- or 4-bit palette indices become bytes
    std::vector<uint8_t> fileRow;
    TiffCodec codec;
};
