#pragma once
// The row-based formats (BMP, TIFF): the document reads and writes the picture in blocks of
// rows and each format fills in the hooks that move one block to or from its file.
#include "docfile/image_doc_file.h"
#include "docfile/transfer_request.h"
#include "platform/memory_block.h"

class NPXRowImageDocFile : public NPXImageDocFile {
public:
    int LoadPreview() override;
    int Read(RasterImage* sink, CProgressFunction* progress) override;
    // Writes the picture as the document describes it (SetInfoFromImage) with the rows of
    // `source`.
    int Write(RasterImage* source, CProgressFunction* progress) override;
    int ReadInfo() override;

    // The hooks return 0 or a count on success, or one of the kHook codes.
    virtual int16_t WriteBegin(TransferRequest* request) = 0;
    virtual int16_t WriteFormatBegin(TransferRequest* request) = 0;
    virtual int16_t WriteRows(TransferRequest* request) = 0;
    virtual int16_t WriteFormatEnd(TransferRequest* request) = 0;
    virtual int16_t WriteEnd(TransferRequest* request) = 0;
    virtual int16_t ReadBegin(TransferRequest* request) = 0;
    virtual int16_t ReadFormatBegin(TransferRequest* request) = 0;
    virtual int16_t ReadRows(TransferRequest* request) = 0;
    virtual int16_t ReadFormatEnd(TransferRequest* request) = 0;
    virtual int16_t ReadEnd(TransferRequest* request) = 0;
    // Fills the picture's layout and, when `request` has one, its palette description.
    // Returns 1, or 0 when the header cannot be read.
    virtual int16_t ReadHeader(int fileHandle, ImageFormat* description,
                               TransferRequest* request) = 0;
    // Hands over the rows of the thumbnail the file carries, top row first and tightly
    // packed, with their layout. Returns 0 when there is none.
    virtual int16_t ReadThumbnail(int fileHandle, ImageFormat* format, UniqueBlock* rows) = 0;

    uint32_t GetSaveOptions() const { return saveOptions; }
    void SetSaveOptions(uint32_t options) { saveOptions = options; }

protected:
    using NPXImageDocFile::NPXImageDocFile;

    uint32_t saveOptions = 0;
};

// Rows per block for rows of `bytesPerRow` bytes: about 128 KiB, a power of two from 1 to 128.
int BlockHeight(int32_t bytesPerRow);
