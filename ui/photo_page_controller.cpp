/*
 * Drives a page of picture thumbnails for a data source. It loads the source's pictures into
 * PhotoItems, shows them in a grid of cells, handles clicks, scrolling and painting, and runs
 * batch save, erase, upload and print operations. A background thread (thread_) loads thumbnails
 * for the visible cells. Code that changes items_ or does long work first stops it with
 * StopThumbnails and restarts it afterwards, because the thread walks items_ and reads first_.
 * first_ is the picture shown in cell 0 and anchor_ is where shift-click ranges start. The page is
 * reached only through SendPageMessage and InvalidateRect, both skipped while no window is
 * attached. GridPageController supplies the window, its cell rectangles and a 56 x 56 thumbnail
 * size.
 */
#include "ui/photo_page_controller.h"

#include <algorithm>
#include <cerrno>
#include <new>

#include "docfile/disk_file.h"
#include "docfile/doc_file_types.h"
#include "docfile/image_doc_file.h"
#include "platform/file.h"
#include "raster/dib_raster.h"
#include "ui/new_file.h"
#include "twain/np_data_source.h"
#include "ui/operation_texts.h"
#include "ui/page_messages.h"
#include "ui/print_layout.h"
#include "raster/kind_view.h"

PhotoPageController::PhotoPageController(NPDataSource& dataSource, ProgressHub& hub)
    : dataSource_(dataSource), hub_(hub) {
    items_.reserve(10);
}

PhotoPageController::~PhotoPageController() {
    ClearPictures();
}

// The thumbnail thread pauses while the source's connection settings change, then starts again
// whatever the result.
int PhotoPageController::ApplySettings(const void* settings, std::size_t size) {
    StopThumbnails();
    int result = GetSource().SetConnection(settings, size);
    StartThumbnails();
    return result;
}

// ReportError's index argument carries 1 for a camera and 0 otherwise here.
int PhotoPageController::OpenSource() {
    int result = GetSource().Connect();
    if (result != kSourceOk)
        ReportError(result, int(GetSource().TakeLastError()), kOperationOpen,
                    GetSource().IsCamera() ? 1 : 0);
    return result;
}

int PhotoPageController::CloseSource() {
    return GetSource().Disconnect();
}

// Pictures are created in index order and the loop stops at the first failure, so the items
// already made stay and only that one failure is reported. The layout and the thumbnail thread
// restart even then.
int PhotoPageController::LoadPictures() {
    ClearPictures();
    uint16_t count = 0;
    int result = GetSource().GetPictureCount(count);
    if (result != kSourceOk) return result;
    for (int i = 0; i < count && result == kSourceOk; ++i) {
        std::unique_ptr<PhotoItem> item;
        result = CreateItem(item, i);
        if (result == kSourceOk) {
            try {
                items_.push_back(std::move(item));
            } catch (const std::bad_alloc&) {
                result = kSourceNoMemory;
            }
        }
        if (result != kSourceOk)
            ReportError(result, int(GetSource().TakeLastError()), kOperationOpen,
                        GetSource().IsCamera() ? 1 : 0);
    }
    first_ = 0;
    anchor_ = 0;
    Relayout();
    StartThumbnails();
    return result;
}

// The thread must be joined before items_ is cleared, because it dereferences the items.
void PhotoPageController::ClearPictures() {
    StopThumbnails();
    items_.clear();
    first_ = 0;
    anchor_ = 0;
}

int PhotoPageController::CountSelected() {
    return int(std::count_if(items_.begin(), items_.end(),
                             [](const auto& item) { return item->IsSelected(); }));
}

int PhotoPageController::PictureCount() {
    return int(items_.size());
}

PhotoItem* PhotoPageController::GetPictureItem(int index) {
    return index >= 0 && index < PictureCount() ? items_[size_t(index)].get() : nullptr;
}

// ThumbnailSizeForItems is virtual, so a grid controller's 56 x 56 size applies to each item it
// creates.
int PhotoPageController::CreateItem(std::unique_ptr<PhotoItem>& item, int index) {
    try {
        item = std::make_unique<PhotoItem>();
    } catch (const std::bad_alloc&) {
        return kSourceNoMemory;
    }
    int width = 0, height = 0;
    ThumbnailSizeForItems(width, height);
    item->SetThumbnailSize(width, height);
    return item->Attach(GetSource(), index);
}

void PhotoPageController::ThumbnailSizeForItems(int& width, int& height) const {
    width = 80;
    height = 80;
}

// Indices come out in ascending order, and the erase walk relies on that.
std::vector<int> PhotoPageController::ChosenPictures(bool all) {
    std::vector<int> chosen;
    for (int i = 0; i < PictureCount(); ++i)
        if (all || items_[size_t(i)]->IsSelected()) chosen.push_back(i);
    return chosen;
}

namespace {

constexpr int kLastSaveNumber = 99998;  // numbers below 99999
constexpr std::size_t kCopyChunk = 4096;
constexpr int kResultDocument = 7;

// A new document of the save format, from the format list: BMP, TIFF or JPEG.
std::unique_ptr<NPXImageDocFile> NewSaveDocument(int format) {
    // Any format other than BMP or TIFF is saved as JPEG.
    const char* extension = format == kSaveFormatBmp ? ".bmp" : format == kSaveFormatTiff ? ".tif" : ".jpg";
    for (const DocFileType& type : DocFileTypes()) {
        if (type.extension != extension || !type.factory) continue;
        std::unique_ptr<NPXDocumentFile> document(type.factory());
        // Only a factory result that is an image document is kept; any other is destroyed by
        // `document` as the loop moves on.
        if (auto* image = dynamic_cast<NPXImageDocFile*>(document.get())) {
            document.release();
            return std::unique_ptr<NPXImageDocFile>(image);
        }
    }
    return nullptr;
}

// Copies the picture's own file unchanged; 0, or the platform's error number (-1 when the
// picture file itself fails).
int CopyFileData(NPXFile& picture, int fd) {
    // Copies in 4096-byte pieces: a 10000-byte picture goes as 4096, 4096 and 1808. A short read
    // gives -1. A short write gives the platform's error, or ENOSPC when none was recorded. `left`
    // still falls after an error, but the error check ends the loop.
    if (!picture.Open(modeRead)) return -1;
    std::vector<uint8_t> chunk(kCopyChunk);
    uint32_t left = picture.GetSize();
    int error = 0;
    while (left > 0 && error == 0) {
        int32_t want = int32_t(std::min<uint32_t>(left, kCopyChunk));
        if (picture.Read(chunk.data(), want) != want) {
            error = -1;
        } else if (WriteFile(fd, chunk.data(), size_t(want)) != want) {
            error = TakeFileError();
            if (error == 0) error = ENOSPC;
        }
        left -= uint32_t(want);
    }
    picture.Close();
    return error;
}

}  // namespace

// Writes into a new file in `folder` first and names it only at the end through PublishNumbered,
// so a failed save never takes a numbered name. An index outside the list counts as cancelled.
int PhotoPageController::SavePicture(const std::string& folder, const std::string& extension,
                                     int format, int index, std::string& savedName) {
    PhotoItem* item = GetPictureItem(index);
    if (!item) return kSourceCancelled;
    NewFile out;
    if (int error = out.Create(folder)) {
        ReportError(kSourceSystemError, error, kOperationSave, index);
        return kSourceSystemError;
    }
    if (format == kSaveFormatRaw) {
        std::unique_ptr<NPXFile> picture;
        if (int result = hub_.RunAside(
                [&] { return item->FetchPictureFile(picture, &hub_.Inner()); })) {
            ReportError(result, int(item->TakeLastError()), kOperationSave, index);
            return result;
        }
        if (int error = CopyFileData(*picture, out.Descriptor())) {
            // A negative value means the picture's file failed and a positive one the written
            // file, and each maps to its own document error. The platform's number itself is not
            // passed on.
            if (error < 0) {
                ReportError(kResultDocument, ImageReadError, kOperationSave, index);
            } else {
                ReportError(kResultDocument, ImageOpenFailed, kOperationSave, index);
            }
            return kResultDocument;
        }
    } else {
        std::unique_ptr<NPXImageDocFile> document = NewSaveDocument(format);
        if (!document) {
            // A format with no image document factory is reported as short memory.
            ReportError(kSourceNoMemory, kSourceNoMemory, kOperationSave, index);
            return kSourceNoMemory;
        }
        DibRaster image;
        if (int result =
                hub_.RunAside([&] { return item->ReadPicture(image, &hub_.Inner()); })) {
            ReportError(result, int(item->TakeLastError()), kOperationSave, index);
            return result;
        }
        // The new file is closed so the document writer can open its temporary path itself. `disk`
        // stays in scope until Write is done, because the document keeps its address.
        out.Close();
        NPXDiskFile disk(out.TemporaryPath());
        document->AttachFile(&disk);
        document->SetInfoFromImage(&image);
        if (int result = document->Write(&image, nullptr)) {
            ReportError(result, document->GetState(), kOperationSave, index);
            return result;
        }
    }
    if (int error = out.PublishNumbered(FilePrefix(), extension, kLastSaveNumber, savedName)) {
        ReportError(kSourceSystemError, error, kOperationSave, index);
        return kSourceSystemError;
    }
    return 0;
}

int PhotoPageController::SaveSelected(const std::string& folder, const std::string& extension,
                                      int format) {
    return SavePictures(folder, extension, format, false);
}

int PhotoPageController::SaveAll(const std::string& folder, const std::string& extension,
                                 int format) {
    return SavePictures(folder, extension, format, true);
}

int PhotoPageController::SavePictures(const std::string& folder, const std::string& extension,
                                      int format, bool all) {
    return RunBatch(ChosenPictures(all), kOperationSave, [&](int index) {
        std::string name;
        return SavePicture(folder, extension, format, index, name);
    });
}

// Runs `step` for each chosen index and stops at the first nonzero result. Cancelling is checked
// only after a step succeeds: with 3 pictures and cancel pressed during the second, the third
// never runs and the result is cancelled. The position ends at `total` and thumbnails restart even
// after a failure.
int PhotoPageController::RunBatch(const std::vector<int>& chosen, int operation,
                                  const std::function<int(int index)>& step) {
    if (chosen.empty()) return kSourceCancelled;
    int total = int(chosen.size());
    std::unique_ptr<OperationProgress> progress = hub_.Begin();
    progress->SetRange(0, total);
    StopThumbnails();
    int result = 0;
    for (int done = 0; done < total && result == 0; ++done) {
        progress->SetText(StepProgressText(operation, done, total));
        progress->SetPosition(done);
        result = step(chosen[size_t(done)]);
        if (result == 0 && progress->IsCancelled()) result = kSourceCancelled;
    }
    progress->SetPosition(total);
    StartThumbnails();
    return result;
}

int PhotoPageController::EraseSelected() {
    return ErasePictures(false);
}

int PhotoPageController::EraseAll() {
    return ErasePictures(true);
}

int PhotoPageController::ErasePictures(bool all) {
    std::vector<int> chosen = ChosenPictures(all);
    if (chosen.empty()) return kSourceCancelled;
    StopThumbnails();
    int result = 0;
    // From the last picture back, so that a source whose pictures move up after an erase
    // still finds the earlier ones where they were; each picture goes by its own index.
    for (auto at = chosen.rbegin(); at != chosen.rend(); ++at) {
        // Indexing items_ by `*at` stays correct because only later positions have been erased so
        // far.
        PhotoItem& item = *items_[size_t(*at)];
        result = GetSource().ErasePicture(item.Index());
        if (result != kSourceOk) {
            // An erase failure stops the walk, and pictures already erased stay gone from items_.
            ReportError(result, int(GetSource().TakeLastError()), kOperationErase, *at);
            break;
        }
        items_.erase(items_.begin() + *at);
    }
    // A source that dropped the erased pictures (the folder, after its rescan) numbers the
    // rest afresh; one that still holds them (the camera, which cannot erase) keeps theirs.
    uint16_t count = 0;
    // With 5 pictures and 1 and 3 erased, items_ holds the old 0, 2 and 4. If the source now
    // counts 3, they are attached again as 0, 1 and 2. Attach keeps their thumbnails.
    if (GetSource().GetPictureCount(count) == kSourceOk && count == items_.size()) {
        for (size_t i = 0; i < items_.size(); ++i)
            if (items_[i]->Index() != int(i)) items_[i]->Attach(GetSource(), int(i));
    }
    // UpdateScrollBar also pulls first_ back when the list has shrunk below it.
    if (anchor_ >= PictureCount()) anchor_ = 0;
    UpdateScrollBar();
    InvalidateAllCells();
    UpdateSelectionPreview();
    StartThumbnails();
    return result;
}

int PhotoPageController::UploadSelected(DrawingDevice* device) {
    return UploadPictures(device, false);
}

int PhotoPageController::UploadAll(DrawingDevice* device) {
    return UploadPictures(device, true);
}

int PhotoPageController::UploadPictures(DrawingDevice*, bool all) {
    // Nothing goes to the camera: the walk only shows where an upload would be.
    return RunBatch(ChosenPictures(all), kOperationUpload, [](int) { return 0; });
}

namespace {

PrintPage PageOf(const PrinterDevice& printer) {
    return PrintPage{printer.PageWidth(), printer.PageHeight(), printer.PixelsPerInchX(),
                     printer.PixelsPerInchY()};
}

// The picture's rows top first in red-green-blue order, whatever its kind.
int RgbRows(RasterImage& image, std::vector<uint8_t>& rows) {
    KindView rgb;
    RasterImage* from = &image;
    if (NeedsConversion(image, kKindRgb, nullptr)) {
        if (int rc = rgb.Init(image, kKindRgb, nullptr, 0)) return rc;
        from = &rgb;
    }
    try {
        rows.assign(size_t(image.width) * 3 * size_t(image.height), 0);
    } catch (const std::bad_alloc&) {
        return kImageNoMemory;
    }
    return from->GetRect(rows.data(), image.width * 3, Rect{0, 0, image.width, image.height},
                         kFormatThree, 1);
}

}  // namespace

// Each printed page is bracketed by start and end page messages, and a start answer of 0 or less
// cancels. `next` runs across pages, so page 2 begins where page 1 stopped. The thread is stopped,
// so missing thumbnails are loaded here. The end-page message is still sent when an item fails
// mid-page.
int PhotoPageController::PrintThumbnails(PrinterDevice& printer) {
    int count = PictureCount();
    if (count == 0) return kSourceCancelled;
    PrintPage page = PageOf(printer);
    ThumbnailSheet sheet = LayOutThumbnails(page, PrintHeight(), count);
    if (sheet.cellWidth <= 0 || sheet.cellHeight <= 0) return kSourceCancelled;
    std::unique_ptr<OperationProgress> progress = hub_.Begin();
    progress->SetRange(0, count);
    StopThumbnails();
    // The printer's address travels as the page message's lParam.
    intptr_t device = reinterpret_cast<intptr_t>(&printer);
    int result = 0;
    int next = 0;
    for (int p = 0; p < sheet.pages && result == 0; ++p) {
        if (SendPageMessage(kPagePrint, kPrintStartPage, device) <= 0) {
            result = kSourceCancelled;
            break;
        }
        for (int k = 0; k < sheet.picturesPerPage && next < count && result == 0; ++k, ++next) {
            progress->SetText("Printing thumbnail " + std::to_string(next + 1) + " of " +
                              std::to_string(count) + "...");
            progress->SetPosition(next);
            PhotoItem& item = *items_[size_t(next)];
            if (!item.HasThumbnail()) {
                result = item.LoadThumbnail();
                if (result != 0) {
                    ReportError(result, int(item.TakeLastError()), kOperationPrintThumbnail, next);
                    break;
                }
            }
            int w = 0, h = 0;
            item.ThumbnailSize(w, h);
            item.Draw(printer, CentredPrintRect(page, sheet.Cell(k), sheet.thumbInches, w, h));
            if (progress->IsCancelled()) result = kSourceCancelled;
        }
        SendPageMessage(kPagePrint, kPrintEndPage, device);
    }
    StartThumbnails();
    return result;
}

int PhotoPageController::PrintSelected(PrinterDevice& printer) {
    return PrintPictures(printer, false);
}

int PhotoPageController::PrintAll(PrinterDevice& printer) {
    return PrintPictures(printer, true);
}

// One page for each chosen picture, sized by PictureInches from the print width.
int PhotoPageController::PrintPictures(PrinterDevice& printer, bool all) {
    PrintPage page = PageOf(printer);
    double inches = PictureInches(page, PrintWidth());
    intptr_t device = reinterpret_cast<intptr_t>(&printer);
    return RunBatch(ChosenPictures(all), kOperationPrintPicture, [&](int index) {
        PhotoItem& item = *items_[size_t(index)];
        std::vector<uint8_t> rows;
        int w = 0, h = 0;
        {
            // The decoded image lives only in this block, so it is freed before printing and only
            // the RGB rows remain.
            DibRaster image;
            int result = hub_.RunAside([&] { return item.ReadPicture(image, &hub_.Inner()); });
            if (result == 0) {
                w = image.width;
                h = image.height;
                result = RgbRows(image, rows);
            }
            if (result != 0) {
                ReportError(result, int(item.TakeLastError()), kOperationPrintPicture, index);
                return result;
            }
        }
        // A refused page cancels, which stops the batch before the next picture.
        if (SendPageMessage(kPagePrint, kPrintStartPage, device) <= 0) return int(kSourceCancelled);
        printer.StretchRgb(CentredPrintRect(page, inches, w, h), w, h, rows.data(), w * 3);
        // The rows are freed before the end-page message.
        rows = {};
        SendPageMessage(kPagePrint, kPrintEndPage, device);
        return 0;
    });
}

void PhotoPageController::SelectAll() {
    for (int i = 0; i < PictureCount(); ++i)
        if (items_[size_t(i)]->SetSelected(true)) InvalidateCell(i - First());
    UpdateSelectionPreview();
}

void PhotoPageController::SelectNone() {
    for (int i = 0; i < PictureCount(); ++i)
        if (items_[size_t(i)]->SetSelected(false)) InvalidateCell(i - First());
    UpdateSelectionPreview();
}

void PhotoPageController::OnDoubleClick(int flags, int x, int y) {
    OnClick(flags, x, y);
    OpenAction();
}

void PhotoPageController::OnClick(int flags, int x, int y) {
    bool shift = flags & kClickShift;
    bool ctrl = flags & kClickCtrl;
    // A plain click clears all selection first, even one outside every cell.
    if (!shift && !ctrl) SelectNone();
    int cell = CellAt(x, y);
    if (cell < 0) return;
    int p = First() + cell;
    if (p >= PictureCount()) return;
    // An anchor left beyond the pictures (after an erase) starts afresh here.
    if (anchor_ >= PictureCount()) anchor_ = p;

    // Changes are collected first so each cell repaints once, after all selection states are
    // settled.
    std::vector<bool> changed(size_t(PictureCount()), false);
    auto set = [&](int i, bool selected) {
        if (items_[size_t(i)]->SetSelected(selected)) changed[size_t(i)] = true;
    };
    // A plain click selects just p and moves the anchor there. Shift selects only anchor..p. Ctrl
    // toggles p and moves the anchor. Ctrl+shift with the anchor selected adds anchor..p: anchor
    // 2, click 5 selects 2 to 5. With the anchor unselected it clears 3 and 4 and selects 5.
    if (!ctrl) {
        if (!shift) anchor_ = p;
        int low = std::min(anchor_, p), high = std::max(anchor_, p);
        for (int i = 0; i < PictureCount(); ++i) set(i, i >= low && i <= high);
    } else if (!shift) {
        anchor_ = p;
        set(p, !items_[size_t(p)]->IsSelected());
    } else {
        int low = std::min(anchor_, p), high = std::max(anchor_, p);
        if (items_[size_t(anchor_)]->IsSelected()) {
            for (int i = low; i <= high; ++i) set(i, true);
        } else {
            for (int i = low + 1; i < high; ++i) set(i, false);
            set(p, true);
        }
    }
    for (int i = 0; i < PictureCount(); ++i)
        if (changed[size_t(i)]) InvalidateCell(i - First());
    UpdateSelectionPreview();
}

// The last row first_ may start on: with 4 columns and 10 pictures, (9 / 4) - 1 = 1. It never goes
// below 0.
int PhotoPageController::MaxRow() {
    return std::max(0, (PictureCount() - 1) / Columns() - 1);
}

// Only the end of a scroll moves the page, to currentRow. Other codes just move the scroll bar's
// position, a page step being 2 rows, clamped to 0..maxRow.
void PhotoPageController::OnScroll(int code, int thumbRow, int currentRow) {
    int maxRow = MaxRow();
    if (code == kScrollEnded) {
        int row = std::clamp(currentRow, 0, maxRow);
        if (row == First() / Columns()) return;
        first_ = Columns() * row;
        UpdateScrollBar();
        InvalidateAllCells();
        StartThumbnails();
        return;
    }
    int row;
    switch (code) {
        case kScrollLineUp: row = currentRow - 1; break;
        case kScrollLineDown: row = currentRow + 1; break;
        case kScrollPageUp: row = currentRow - 2; break;
        case kScrollPageDown: row = currentRow + 2; break;
        case kScrollTop: row = 0; break;
        case kScrollBottom: row = maxRow; break;
        default: row = thumbRow; break;
    }
    row = std::clamp(row, 0, maxRow);
    SendPageMessage(kPageScroll, kScrollPosition, row);
}

void PhotoPageController::UpdateScrollBar() {
    int maxRow = MaxRow();
    // Keeps first_ no later than the last row's start after the list shrinks.
    if (First() > Columns() * maxRow) first_ = Columns() * maxRow;
    SendPageMessage(kPageScroll, kScrollRange, maxRow);
    SendPageMessage(kPageScroll, kScrollPosition, First() / Columns());
    if (maxRow == 0) {
        SendPageMessage(kPageScroll, kScrollArrows, kArrowsBothDisabled);
        return;
    }
    // Both arrows are enabled first, then one is disabled at the top or the bottom.
    SendPageMessage(kPageScroll, kScrollArrows, kArrowsBothEnabled);
    if (First() == 0) SendPageMessage(kPageScroll, kScrollArrows, kArrowsUpDisabled);
    if (First() == Columns() * maxRow)
        SendPageMessage(kPageScroll, kScrollArrows, kArrowsDownDisabled);
}

// Cells are half-open, so a point on x1 or y1 belongs to the next cell; -1 means no cell.
int PhotoPageController::CellAt(int x, int y) {
    for (int k = 0; k < CellsPerPage(); ++k) {
        Rect r = GetCellRect(k);
        if (x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1) return k;
    }
    return -1;
}

// Only cells meeting paintRect are drawn; cells past the last picture get the button face.
void PhotoPageController::Paint(DrawingDevice& device, const Rect& paintRect) {
    int first = First();
    for (int k = 0; k < CellsPerPage(); ++k) {
        Rect cell = GetCellRect(k);
        bool meets = cell.x0 < paintRect.x1 && paintRect.x0 < cell.x1 &&
                     cell.y0 < paintRect.y1 && paintRect.y0 < cell.y1;
        if (!meets) continue;
        if (PhotoItem* item = GetPictureItem(first + k))
            item->Draw(device, cell);
        else
            device.FillSolid(cell, SystemColour::ButtonFace);
    }
}

void PhotoPageController::InvalidateCell(int cell) {
    PageWindow* window = GetWindow();
    if (window && cell >= 0 && cell < CellsPerPage()) window->InvalidateRect(GetCellRect(cell));
}

void PhotoPageController::InvalidateAllCells() {
    for (int k = 0; k < CellsPerPage(); ++k) InvalidateCell(k);
}

// running_ keeps a second run from starting while one is active. cancel_ is checked only between
// cells, so a stop waits for the load in progress.
void PhotoPageController::LoadVisibleThumbnails() {
    if (running_.exchange(true)) return;
    for (int k = 0; k < CellsPerPage() && !cancel_.load(); ++k) {
        // Scrolling may move first while the thread runs; each cell reads it afresh.
        int first = First();
        PhotoItem* item = GetPictureItem(first + k);
        if (!item || item->HasThumbnail()) continue;
        int result = item->LoadThumbnail();
        // When memory runs short, thumbnails outside the visible cells are dropped and the load is
        // tried once more.
        if (result == kSourceNoMemory) {
            for (int i = 0; i < PictureCount(); ++i)
                if (i < first || i >= first + CellsPerPage()) items_[size_t(i)]->UnloadThumbnail();
            result = item->LoadThumbnail();
        }
        if (result == 0) InvalidateCell(k);
    }
    running_ = false;
}

void PhotoPageController::StartThumbnails() {
    // The previous thread is joined first, because assigning to a joinable std::thread terminates
    // the program.
    StopThumbnails();
    thread_ = std::thread([this] { LoadVisibleThumbnails(); });
}

void PhotoPageController::StopThumbnails() {
    if (!thread_.joinable()) return;
    // cancel_ is set back to false after the join, so the next thread is not stopped at once.
    cancel_ = true;
    thread_.join();
    cancel_ = false;
}

void PhotoPageController::Relayout() {
    UpdateScrollBar();
    InvalidateAllCells();
    UpdateSelectionPreview();
}

// The details pane gets an item only when exactly one picture is selected and it has a thumbnail;
// otherwise it gets null.
void PhotoPageController::UpdateSelectionPreview() {
    SendPageMessage(kPageUpdate, kUpdateButtons, 0);
    PhotoItem* shown = nullptr;
    if (CountSelected() == 1) {
        for (const auto& item : items_) {
            if (item->IsSelected() && item->HasThumbnail()) {
                shown = item.get();
                break;
            }
        }
    }
    SendPageMessage(kPageUpdate, kUpdateDetails, reinterpret_cast<intptr_t>(shown));
}

// Returns the message box's answer.
int PhotoPageController::ReportError(int result, int error, int operation, int index) {
    return GetDataSource().WindowHost().MessageBox(result, error, operation, index);
}

intptr_t PhotoPageController::SendPageMessage(uint32_t message, uintptr_t wParam,
                                              intptr_t lParam) {
    PageWindow* window = GetWindow();
    return window ? window->SendPageMessage(message, wParam, lParam) : 0;
}

GridPageController::~GridPageController() {
    // The thread is stopped here so it no longer runs when cells_ and window_ go away.
    StopThumbnails();
}

void GridPageController::Attach(PageWindow& window) {
    // The thumbnail thread reads the window and the cells, so it pauses while they change.
    StopThumbnails();
    window_ = &window;
    // Cell rectangles are copied once, so later cell sizes in the window are not seen until Attach
    // runs again.
    for (int k = 0; k < CellsPerPage(); ++k) cells_[k] = window.CellRect(k);
    // With no pictures there is nothing to load, so no thread starts.
    if (PictureCount() > 0) StartThumbnails();
}

// Cells outside the grid give an empty rect.
Rect GridPageController::GetCellRect(int cell) {
    return cell >= 0 && cell < CellsPerPage() ? cells_[cell] : Rect{};
}

// Applies only to items created after this through CreateItem.
void GridPageController::ThumbnailSizeForItems(int& width, int& height) const {
    width = 56;
    height = 56;
}
