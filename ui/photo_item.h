#pragma once
// One picture of a photo source as the page grid keeps it: its picture document, its
// thumbnail and its selection. The thumbnail thread loads and unloads thumbnails while the
// window's thread draws and selects, so those parts are guarded.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "common/drawing_device.h"
#include "common/photo_source.h"
#include "common/progress.h"
#include "common/rect.h"
#include "docfile/npx_file.h"
#include "raster/raster_image.h"

class NPXPhotoImageDocFile;
class DibRaster;

class PhotoItem {
public:
    PhotoItem();
    ~PhotoItem();
    PhotoItem(const PhotoItem&) = delete;
    PhotoItem& operator=(const PhotoItem&) = delete;

    bool HasThumbnail() const;
    bool IsSelected() const;
    // Answers whether the state changed.
    bool SetSelected(bool selected);
    // Makes the item picture `index` of `source` (a new picture document); 2 when memory is
    // short. A thumbnail already loaded stays: attaching again only renumbers the picture.
    int Attach(PhotoSource& source, int index);
    // Draws the thumbnail fitted into `rect` with its frame, or fills the rectangle with the
    // button face when there is none.
    void Draw(DrawingDevice& device, const Rect& rect);
    // Reads the whole picture into `image` (created here); 0 or the failing code, also kept
    // as the last error.
    int ReadPicture(RasterImage& image, CProgressFunction* progress);
    // The picture's own file data as the source delivers it.
    int FetchPictureFile(std::unique_ptr<NPXFile>& file, CProgressFunction* progress);
    // A SourceResult-like code: 0, 1 nothing to show, 2 out of memory, or another failure.
    int LoadThumbnail();
    void UnloadThumbnail();
    uint32_t TakeLastError();
    void SetThumbnailSize(int width, int height);

    int Index() const { return index_; }
    PhotoSource* Source() const { return source_; }
    NPXPhotoImageDocFile* Document() const { return document_.get(); }
    // The thumbnail's size; 0 x 0 without one.
    void ThumbnailSize(int& width, int& height) const;

private:
    PhotoSource* source_ = nullptr;
    int index_ = -1;
    std::unique_ptr<NPXPhotoImageDocFile> document_;
    mutable std::mutex thumbnailLock_;
    std::unique_ptr<DibRaster> thumbnail_;  // guarded by thumbnailLock_
    std::atomic<bool> hasThumbnail_{false};
    std::atomic<bool> selected_{false};
    int thumbnailWidth_ = 80;
    int thumbnailHeight_ = 80;
    std::atomic<uint32_t> lastError_{0};
};

// Fits a picture of iw x ih into `rect` keeping its proportions, centred across the spare
// width or height.
Rect FitIntoRect(const Rect& rect, int iw, int ih);
