#pragma once
// A document over a picture file: it knows the picture's description, reads the picture into
// an image and writes an image out, and keeps the state of its last operation.
#include <cstdint>
#include <memory>

#include "common/progress.h"
#include "docfile/document_file.h"
#include "docfile/image_error.h"
#include "platform/debug_output.h"
#include "raster/palette.h"

class NPXImageDocFile : public NPXDocumentFile {
public:
    // Reads the header once; later calls succeed at once.
    int EnsureInfo(int flag) override;
    int LoadPreview() override;
    // Attaches a copy of the picture reduced to fit 96 x 96 (never enlarged), grey for grey
    // and bilevel pictures, otherwise RGB.
    int MakeThumbnail() override;
    // Shrinks `rect` to the attached image's proportions, centred.
    void FitRectangle(Rect& rect) override;

    virtual int Read(RasterImage* sink, CProgressFunction* progress) = 0;
    virtual int Write(RasterImage* source, CProgressFunction* progress) = 0;
    virtual int Reserved15() { return 0; }
    virtual int GetResolution(int page, int16_t* x, int16_t* y);
    virtual int16_t GetWidth();
    virtual int16_t GetHeight();
    virtual int32_t GetColorModel();
    virtual const Palette* GetPalette();
    virtual int SetInfoFromImage(const RasterImage* source);
    virtual int32_t GetState() const { return state; }
    // Keeps `code` and returns it folded: 0, 1 and 2 stand, everything else becomes 7.
    virtual int SetState(int32_t code);
    virtual int ReadInfo() = 0;

protected:
    explicit NPXImageDocFile(uint32_t type) : NPXDocumentFile(type) {}
    NPXImageDocFile(const NPXImageDocFile& other);
    bool CloneComplete(const NPXImageDocFile& original) const;

    // Runs a codec operation: a thrown EImageError becomes the state, anything else thrown
    // is reported and becomes ImageBadFile.
    template <class Operation>
    int Guarded(Operation&& operation) {
        try {
            return operation();
        } catch (EImageError e) {
            return SetState(e);
        } catch (...) {
            DebugOutput("Caught unknown exception\n");
            return SetState(ImageBadFile);
        }
    }

    int16_t width = 0;
    int16_t height = 0;
    int32_t colorModel = kKindRgb;  // a PixelKind: 0, 2, 3 or 4
    std::unique_ptr<Palette> palette;
    int16_t xResolution = 0;  // dots per inch
    int16_t yResolution = 0;
    int32_t described = 0;
    int32_t state = ImageOK;
};
