#pragma once
// The picture that the next transfer delivers and the ways it reaches the application: its
// description, its palette, a packed bitmap (native), strips of rows (memory) and a file.
// Each operation answers a TWAIN return code and, on failure, a condition code.
#include "platform/memory_block.h"
#include "raster/dib_raster.h"
#include "twain/twain_types.h"

class ImageTransfer {
public:
    ImageTransfer();
    ~ImageTransfer();
    ImageTransfer(const ImageTransfer&) = delete;
    ImageTransfer& operator=(const ImageTransfer&) = delete;

    // Filled by the window side with the picture to deliver.
    DibRaster& Image() { return image_; }

    TW_UINT16 Info(TW_IMAGEINFO& info, TW_UINT16 units, TW_UINT16& conditionCode);
    TW_UINT16 Palette8(TW_PALETTE8& palette, TW_UINT16& conditionCode);
    // Hands a new packed bitmap of the picture to the application, which frees it.
    TW_UINT16 Native(TW_HANDLE& bitmap, TW_UINT16& conditionCode);
    // The next strip of rows, into the application's buffer or a block the source keeps.
    TW_UINT16 Memory(TW_IMAGEMEMXFER& strip, TW_UINT16& conditionCode);
    // Writes the picture as `path` in the document format of `typeCode`, replacing the file
    // only once the new one is complete.
    TW_UINT16 File(const char* path, uint32_t typeCode, TW_UINT16& conditionCode);
    // Frees the picture and the last strip block; the next picture starts at its top row.
    void EndPicture();

private:
    struct MemoryTemplate {
        TW_UINT16 compression = 0;
        TW_UINT32 bytesPerRow = 0;
        TW_UINT32 columns = 0;
        TW_UINT32 rows = 0;
    };

    // False for a picture of a kind the transfers cannot describe, or no picture at all.
    bool Describe(TW_IMAGEINFO& info, TW_UINT16 units);
    bool HasPicture() const { return image_.dib && image_.width > 0 && image_.height > 0; }

    DibRaster image_;
    TW_IMAGEINFO info_{};
    MemoryTemplate template_;
    bool templateCurrent_ = false;
    TW_UINT32 rowsDelivered_ = 0;
    UniqueBlock strip_;  // the source-owned block of the last strip
};
