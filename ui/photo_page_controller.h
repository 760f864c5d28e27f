#pragma once
// The logic behind a page of thumbnails (the Camera and Folder pages): one item per picture
// of a photo source, the thumbnails of the visible cells loaded on a background thread, the
// selection, scrolling by rows of five, painting and hit-testing the cells, and the batch
// operations (save, transfer to the TWAIN application, erase, print) with their progress.
// Every batch operation stops the thumbnail thread before it touches the source and starts
// it again afterwards, so two operations never reach the source at once.
// The operations keep the order in which the page declares them.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/drawing_device.h"
#include "common/photo_source.h"
#include "common/rect.h"
#include "ui/page_window.h"
#include "ui/photo_item.h"
#include "ui/printer_device.h"
#include "ui/progress_hub.h"

class DibRaster;
class NPDataSource;
class NPXFile;

// Modifier bits of a click.
constexpr int kClickShift = 4;
constexpr int kClickCtrl = 8;

// Scroll codes.
constexpr int kScrollLineUp = 0;
constexpr int kScrollLineDown = 1;
constexpr int kScrollPageUp = 2;
constexpr int kScrollPageDown = 3;
constexpr int kScrollThumbPosition = 4;
constexpr int kScrollThumbTrack = 5;
constexpr int kScrollTop = 6;
constexpr int kScrollBottom = 7;
constexpr int kScrollEnded = 8;

// Save formats: the picture's own file, or one of the document kinds.
constexpr int kSaveFormatRaw = 0;
constexpr int kSaveFormatBmp = 1;
constexpr int kSaveFormatTiff = 2;
constexpr int kSaveFormatJpeg = 3;

class PhotoPageController {
public:
    PhotoPageController(NPDataSource& dataSource, ProgressHub& hub);
    PhotoPageController(const PhotoPageController&) = delete;
    PhotoPageController& operator=(const PhotoPageController&) = delete;

    virtual ~PhotoPageController();
    // Gives the source new connection settings with the thumbnail thread stopped.
    virtual int ApplySettings(const void* settings, std::size_t size);
    virtual int OpenSource();
    virtual int CloseSource();
    virtual int LoadPictures();
    virtual void ClearPictures();
    virtual int CountSelected();
    virtual int PictureCount();
    virtual PhotoItem* GetPictureItem(int index);
    // Writes picture `index` into a new file in `folder` named by the first free number;
    // the name goes to `savedName`. Failures are reported.
    virtual int SavePicture(const std::string& folder, const std::string& extension, int format,
                            int index, std::string& savedName);
    virtual int SaveSelected(const std::string& folder, const std::string& extension, int format);
    virtual int SaveAll(const std::string& folder, const std::string& extension, int format);
    virtual int SavePictures(const std::string& folder, const std::string& extension, int format,
                             bool all);
    virtual int BeginTransferSelected();
    virtual int BeginTransferAll();
    virtual int EraseSelected();
    virtual int EraseAll();
    virtual int ErasePictures(bool all);
    virtual int UploadSelected(DrawingDevice* device);
    virtual int UploadAll(DrawingDevice* device);
    virtual int UploadPictures(DrawingDevice* device, bool all);
    virtual int PrintThumbnails(PrinterDevice& printer);
    virtual int PrintSelected(PrinterDevice& printer);
    virtual int PrintAll(PrinterDevice& printer);
    virtual int PrintPictures(PrinterDevice& printer, bool all);
    virtual void SelectAll();
    virtual void SelectNone();
    virtual void OnDoubleClick(int flags, int x, int y);
    virtual void OnClick(int flags, int x, int y);
    virtual void OpenAction() {}
    virtual void OnScroll(int code, int thumbRow, int currentRow);
    virtual void Paint(DrawingDevice& device, const Rect& paintRect);
    virtual void LoadVisibleThumbnails();
    virtual void StartThumbnails();
    virtual void StopThumbnails();
    // Loads the next picture of the transfer into `image`; 0 when it is there.
    virtual int TransferNext(DibRaster* image);
    virtual void EndPhotoTransfer();
    virtual void Relayout();
    virtual PhotoSource& GetSource() = 0;
    virtual PageWindow* GetWindow() = 0;
    virtual int CellsPerPage() const { return 20; }
    virtual int Columns() const { return 5; }
    virtual const char* FilePrefix() const { return "DSC"; }
    virtual Rect GetCellRect(int cell) = 0;
    virtual int CreateItem(std::unique_ptr<PhotoItem>& item, int index);
    virtual NPDataSource& GetDataSource() { return dataSource_; }
    virtual void UpdateSelectionPreview();
    virtual int ReportError(int result, int error, int operation, int index);
    virtual intptr_t SendPageMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);
    virtual ProgressHub& GetProgressHub() { return hub_; }
    virtual double PrintWidth() const { return 4.0; }
    virtual double PrintHeight() const { return 1.5; }

    // Row arithmetic of the grid.
    int First() const { return first_.load(); }
    int MaxRow();
    bool ThumbnailsRunning() const { return running_.load(); }
    // Thumbnail size new items ask for.
    virtual void ThumbnailSizeForItems(int& width, int& height) const;

protected:
    void InvalidateCell(int cell);
    void InvalidateAllCells();
    void UpdateScrollBar();
    int CellAt(int x, int y);
    // Picture indexes to work on: the selected ones, or all.
    std::vector<int> ChosenPictures(bool all);
    // Finds the picture the transfer hands over next; -1 when none is left.
    int NextTransferPicture();
    // Runs `step` on each chosen picture in turn with the thumbnail thread stopped, showing
    // `operation`'s progress; ends at the first non-zero result or a cancel (1).
    int RunBatch(const std::vector<int>& chosen, int operation,
                 const std::function<int(int index)>& step);
    int BeginTransfer(int mode, int count);

    std::vector<std::unique_ptr<PhotoItem>> items_;
    std::atomic<int> first_{0};
    int anchor_ = 0;
    int transferMode_ = 1;  // 1 selected pictures, 0 all
    int transferTotal_ = 0;
    int transferDone_ = 0;
    std::unique_ptr<OperationProgress> transferProgress_;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> running_{false};

private:
    void ThumbnailThreadMain();

    NPDataSource& dataSource_;
    ProgressHub& hub_;
    std::thread thread_;
    std::mutex threadLock_;
    std::condition_variable threadStopped_;
};

// Adds the page window and its 20 cells, the "ZTC" prefix and 56 x 56 thumbnails.
class GridPageController : public PhotoPageController {
public:
    using PhotoPageController::PhotoPageController;
    // The thumbnail thread uses the window, so it stops before the window part goes.
    ~GridPageController() override;
    // Reads the cell rectangles once.
    void Attach(PageWindow& window);
    PageWindow* GetWindow() override { return window_; }
    const char* FilePrefix() const override { return "ZTC"; }
    Rect GetCellRect(int cell) override;
    void ThumbnailSizeForItems(int& width, int& height) const override;

private:
    PageWindow* window_ = nullptr;
    Rect cells_[20] = {};
};
