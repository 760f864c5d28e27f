/*
 * Implements the page grid's item: it attaches a picture document from a source, builds a
 * thumbnail from the document's image, draws it, and reads the full picture or its own file data.
 * LoadThumbnail runs on the thumbnail thread and hands the finished DibRaster over under
 * thumbnailLock_, and Draw and ThumbnailSize take the same lock on the window's thread. Each
 * failing step stores its code in lastError_, and TakeLastError reads it once and clears it.
 * FitIntoRect works out where a thumbnail sits inside its cell.
 */
#include "ui/photo_item.h"

#include <algorithm>
#include <new>

#include "codec/photo_image_doc_file.h"
#include "raster/dib_raster.h"
#include "raster/display_raster.h"
#include "raster/image_copy.h"
#include "raster/kind_view.h"
#include "raster/scaled_view.h"

PhotoItem::PhotoItem() = default;

PhotoItem::~PhotoItem() = default;

bool PhotoItem::HasThumbnail() const {
    return hasThumbnail_.load(std::memory_order_acquire);
}

bool PhotoItem::IsSelected() const {
    return selected_.load();
}

bool PhotoItem::SetSelected(bool selected) {
    // exchange hands back the previous value, so this is true only when the state really flips,
    // and callers repaint only those cells.
    return selected_.exchange(selected) != selected;
}

int PhotoItem::Attach(PhotoSource& source, int index) {
    source_ = &source;
    index_ = index;
    try {
        document_ = MakePhotoDocument(source, index);
    } catch (const std::bad_alloc&) {
        document_.reset();
    }
    // 2 stands for every case where no document resulted, the allocation failure included.
    return document_ ? 0 : 2;
}

void PhotoItem::SetThumbnailSize(int width, int height) {
    thumbnailWidth_ = width;
    thumbnailHeight_ = height;
}

uint32_t PhotoItem::TakeLastError() {
    // Clearing on read means each error is reported once.
    return lastError_.exchange(0);
}

void PhotoItem::ThumbnailSize(int& width, int& height) const {
    std::lock_guard lock(thumbnailLock_);
    width = thumbnail_ ? thumbnail_->width : 0;
    height = thumbnail_ ? thumbnail_->height : 0;
}

int PhotoItem::LoadThumbnail() {
    if (!document_) return 2;
    // Only when the document holds no image yet: the preview is tried first, and MakeThumbnail
    // only when the preview fails. The result is 1 only when both fail.
    if (!document_->GetImage() && document_->LoadPreview() != 0 &&
        document_->MakeThumbnail() != 0)
        return 1;
    RasterImage* image = document_->GetImage();
    if (!image || image->width <= 0 || image->height <= 0) return 2;

    // Fits the picture into the thumbnail box without enlarging it. With an 800 x 600 picture and
    // an 80 x 80 box, scale is min(0.1, 0.133) = 0.1, giving 80 x 60. A 40 x 30 picture has a
    // scale above 1 and keeps 40 x 30.
    double scale = std::min(double(thumbnailWidth_) / image->width,
                            double(thumbnailHeight_) / image->height);
    int w = image->width, h = image->height;
    if (scale <= 1.0) {
        // A very long and thin picture keeps at least one pixel across.
        w = std::max(1, int(image->width * scale));
        h = std::max(1, int(image->height * scale));
    }
    auto thumbnail = std::make_unique<DibRaster>();
    if (int rc = thumbnail->Create(kKindRgb, w, h, nullptr)) {
        lastError_ = uint32_t(thumbnail->TakeLastError());
        return rc;
    }
    RasterImage* from = image;
    KindView grey;
    ScaledView scaled;
    // Each view wraps the one before it (bilevel into grey, then grey or the original into the
    // scaled size), so `grey` and `scaled` must live until CopyImage has read them.
    if (from->kind == kKindBilevel) {
        if (int rc = grey.Init(*from, kKindGray, nullptr, 0)) {
            lastError_ = uint32_t(rc);
            return rc;
        }
        from = &grey;
    }
    if (from->width != w || from->height != h) {
        if (int rc = scaled.Init(*from, w, h)) {
            lastError_ = uint32_t(rc);
            return rc;
        }
        from = &scaled;
    }
    if (int rc = CopyImage(*thumbnail, *from, from->channels & 0x0F, 0, nullptr)) {
        lastError_ = uint32_t(rc);
        return rc;
    }
    {
        // The new thumbnail and the flag change together under the lock, so Draw never sees a
        // half-replaced thumbnail.
        std::lock_guard lock(thumbnailLock_);
        thumbnail_ = std::move(thumbnail);
        hasThumbnail_.store(true, std::memory_order_release);
    }
    // With the document's image cleared, a LoadThumbnail after UnloadThumbnail goes through
    // LoadPreview again.
    document_->SetImage(nullptr);
    return 0;
}

void PhotoItem::UnloadThumbnail() {
    std::lock_guard lock(thumbnailLock_);
    hasThumbnail_.store(false);
    thumbnail_.reset();
}

int PhotoItem::ReadPicture(RasterImage& image, CProgressFunction* progress) {
    if (!document_) return 2;
    // The document's info must be in place first, because Create takes its colour model, size and
    // palette.
    if (int rc = document_->EnsureInfo(0)) {
        lastError_ = uint32_t(document_->GetState());
        return rc;
    }
    if (int rc = image.Create(document_->GetColorModel(), document_->GetWidth(),
                              document_->GetHeight(), document_->GetPalette())) {
        lastError_ = uint32_t(image.TakeLastError());
        return rc;
    }
    if (int rc = document_->Read(&image, progress)) {
        lastError_ = uint32_t(document_->GetState());
        return rc;
    }
    return 0;
}

int PhotoItem::FetchPictureFile(std::unique_ptr<NPXFile>& file, CProgressFunction* progress) {
    if (!document_) return 2;
    if (int rc = document_->FetchPicture(file, progress)) {
        lastError_ = uint32_t(document_->GetState());
        return rc;
    }
    return 0;
}

// With a 100 x 80 rect and a 200 x 100 picture, 0.8 < 0.5 is false, so the height shrinks: drawn =
// 100 * 100 / 200 = 50 and y0 moves down by (80 - 50) / 2 = 15. A picture with no size leaves the
// rect unchanged.
Rect FitIntoRect(const Rect& rect, int iw, int ih) {
    Rect fitted = rect;
    int rw = rect.Width(), rh = rect.Height();
    if (iw <= 0 || ih <= 0) return fitted;
    if (double(rh) / ih < double(rw) / iw) {
        int drawn = iw * rh / ih;
        fitted.x0 = int16_t(rect.x0 + (rw - drawn) / 2);
        fitted.x1 = int16_t(fitted.x0 + drawn);
    } else {
        int drawn = ih * rw / iw;
        fitted.y0 = int16_t(rect.y0 + (rh - drawn) / 2);
        fitted.y1 = int16_t(fitted.y0 + drawn);
    }
    return fitted;
}

void PhotoItem::Draw(DrawingDevice& device, const Rect& rect) {
    // The lock is held for the whole drawing, so the thumbnail thread cannot unload or replace the
    // raster while it is in use.
    std::lock_guard lock(thumbnailLock_);
    if (!thumbnail_) {
        device.FillSolid(rect, SystemColour::ButtonFace);
        return;
    }
    Rect fitted = FitIntoRect(rect, thumbnail_->width, thumbnail_->height);
    DisplayRaster display;
    if (display.InitScreen(device, nullptr) == 0)
        display.Draw(device, fitted, *thumbnail_,
                     Rect{0, 0, thumbnail_->width, thumbnail_->height});
    // The frame goes around the full cell, not the fitted picture, and it is drawn even when the
    // screen raster fails to start.
    DrawFrame3D(device, rect, IsSelected());
}
