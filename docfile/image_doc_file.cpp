/*
 * Holds the behaviour shared by all image documents. A format subclass supplies ReadInfo, Read and
 * Write. EnsureInfo caches the header description, and the getters describe lazily through it.
 * MakeThumbnail reads the whole picture through a scaling view into a small raster, and
 * FitRectangle centres the attached image's proportions. SetState keeps the exact code but returns
 * it folded.
 */
#include "docfile/image_doc_file.h"

#include <algorithm>
#include <new>

#include "raster/dib_raster.h"
#include "raster/scaled_view.h"

// The palette is copied without throwing; a failed copy leaves it null, which CloneComplete
// detects.
NPXImageDocFile::NPXImageDocFile(const NPXImageDocFile& other)
    : NPXDocumentFile(other),
      width(other.width),
      height(other.height),
      colorModel(other.colorModel),
      palette(other.palette ? new (std::nothrow) Palette(*other.palette) : nullptr),
      xResolution(other.xResolution),
      yResolution(other.yResolution),
      described(other.described) {}

bool NPXImageDocFile::CloneComplete(const NPXImageDocFile& original) const {
    return NPXDocumentFile::CloneComplete(original) && (palette || !original.palette);
}

// Once described, the header is never read again. A failing ReadInfo leaves `described` at 0, so a
// later call tries again.
int NPXImageDocFile::EnsureInfo(int) {
    if (described) return SetState(ImageOK);
    int result = ReadInfo();
    if (result == 0) described = 1;
    return result;
}

int NPXImageDocFile::LoadPreview() { return SetState(ImageFailed); }

int NPXImageDocFile::MakeThumbnail() {
    // EnsureInfo's result is already folded, so it is passed on as it is.
    if (int result = EnsureInfo(0)) return result;
    if (width < 1 || height < 1) return SetState(ImageBadFile);
    PixelKind kind = colorModel == kKindBilevel || colorModel == kKindGray ? kKindGray : kKindRgb;
    // For 640x480 the scale is min(0.15, 0.2)=0.15, giving 96x72. A scale above 1 keeps the size,
    // and truncation to 0 is raised to 1, e.g. 10x1000 gives 1x96.
    double scale = std::min(96.0 / width, 96.0 / height);
    int w = width, h = height;
    if (scale <= 1) {
        w = std::max(1, static_cast<int>(width * scale));
        h = std::max(1, static_cast<int>(height * scale));
    }
    std::unique_ptr<DibRaster> thumbnail(new (std::nothrow) DibRaster);
    // Create returns nonzero on failure; both failures count as lack of memory.
    if (!thumbnail || thumbnail->Create(kind, w, h, nullptr)) return SetState(ImageNoMemory);
    // The picture is read at its own size and kind; the view scales its rows down into the
    // thumbnail, and the reading converts them to the thumbnail's kind.
    ScaledView scaled;
    RasterImage* sink = thumbnail.get();
    // Only a reduced size needs the scaling view; an unchanged size is read straight into the
    // thumbnail.
    if (w != width || h != height) {
        if (scaled.Init(*thumbnail, width, height)) return SetState(ImageNoMemory);
        sink = &scaled;
    }
    if (int result = Read(sink, nullptr)) return result;
    // The old attached image is replaced only after the read succeeds.
    SetImage(std::move(thumbnail));
    return SetState(ImageOK);
}

void NPXImageDocFile::FitRectangle(Rect& rect) {
    if (!image || image->width < 1 || image->height < 1) return;
    double ratio = static_cast<double>(image->width) / image->height;
    int w = rect.Width(), h = rect.Height();
    int fittedW, fittedH;
    // Wide images start from the full width, tall ones from a height equal to the width. The two
    // clamps below then pull the result inside the rectangle, e.g. 480x640 in 20x100: height 20,
    // width 15, then centred to {2,40,18,60}.
    if (ratio >= 1) {
        fittedW = w;
        fittedH = static_cast<int>(w / ratio);
    } else {
        fittedH = w;
        fittedW = static_cast<int>(w * ratio);
    }
    // In a rectangle that is not square the result must still lie inside it.
    if (fittedH > h) {
        fittedH = h;
        fittedW = static_cast<int>(h * ratio);
    }
    if (fittedW > w) {
        fittedW = w;
        fittedH = static_cast<int>(w / ratio);
    }
    // Half the spare room is cut from each side, so an odd remainder leaves one extra pixel:
    // 480x640 in 100x20 gives dx=42 and a width of 16, not 15.
    int dx = (w - fittedW) / 2, dy = (h - fittedH) / 2;
    rect.x0 = static_cast<int16_t>(rect.x0 + dx);
    rect.y0 = static_cast<int16_t>(rect.y0 + dy);
    rect.x1 = static_cast<int16_t>(rect.x1 - dx);
    rect.y1 = static_cast<int16_t>(rect.y1 - dy);
}

int NPXImageDocFile::GetResolution(int page, int16_t* x, int16_t* y) {
    if (page < 1) return 0;
    *x = xResolution;
    *y = yResolution;
    return 1;
}

// The getters ignore EnsureInfo's result; on failure they return whatever the fields hold, zeros
// for a fresh document.
int16_t NPXImageDocFile::GetWidth() {
    EnsureInfo(0);
    return width;
}

int16_t NPXImageDocFile::GetHeight() {
    EnsureInfo(0);
    return height;
}

int32_t NPXImageDocFile::GetColorModel() {
    EnsureInfo(0);
    return colorModel;
}

const Palette* NPXImageDocFile::GetPalette() {
    EnsureInfo(0);
    return palette.get();
}

int NPXImageDocFile::SetInfoFromImage(const RasterImage* source) {
    if (!source) return 0;
    width = source->width;
    height = source->height;
    colorModel = source->kind;
    palette.reset(source->palette ? new (std::nothrow) Palette(*source->palette) : nullptr);
    xResolution = yResolution = source->resolution;
    described = 1;
    return 1;
}

// The exact code stays in `state`; callers see only 0, 1, 2 or ImageFailed.
int NPXImageDocFile::SetState(int32_t code) {
    state = code;
    return code == ImageOK || code == ImageCancelled || code == ImageNoMemory ? code : ImageFailed;
}
