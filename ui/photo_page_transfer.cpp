// Handing pictures to the TWAIN application: the source asks for each one while the
// application takes them, and the thumbnail thread stays stopped until the last.
#include "raster/dib_raster.h"
#include "twain/np_data_source.h"
#include "ui/operation_texts.h"
#include "ui/photo_page_controller.h"

// Mode 1 transfers only the selected pictures; their number is counted now.
int PhotoPageController::BeginTransferSelected() {
    return BeginTransfer(1, CountSelected());
}

// Mode 0 transfers every picture in grid order.
int PhotoPageController::BeginTransferAll() {
    return BeginTransfer(0, PictureCount());
}

int PhotoPageController::BeginTransfer(int mode, int count) {
    // With nothing to send, the call answers cancelled before the thumbnails are stopped or the
    // data source is asked.
    if (count == 0) return kSourceCancelled;
    // Thumbnails stay stopped from here until EndPhotoTransfer starts them again.
    StopThumbnails();
    transferMode_ = mode;
    transferTotal_ = count;
    transferDone_ = 0;
    return GetDataSource().TransferPhotos(count);
}

int PhotoPageController::NextTransferPicture() {
    // In mode 0 the next picture is simply the one at transferDone_. In mode 1 it is the
    // transferDone_-th selected one: with pictures 1, 3 and 4 selected and transferDone_ 1, the
    // answer is 3. Once the pictures run out, the answer is -1.
    if (transferMode_ == 0) return transferDone_ < PictureCount() ? transferDone_ : -1;
    int seen = 0;
    for (int i = 0; i < PictureCount(); ++i) {
        if (!items_[size_t(i)]->IsSelected()) continue;
        if (seen++ == transferDone_) return i;
    }
    return -1;
}

int PhotoPageController::TransferNext(DibRaster* image) {
    if (transferDone_ >= transferTotal_) return 1;
    // The reporter is made on the first call, with its range set to 0..transferTotal_.
    if (!transferProgress_) {
        transferProgress_ = hub_.Begin();
        transferProgress_->SetRange(0, transferTotal_);
    }
    NPDSWindowHost& host = GetDataSource().WindowHost();
    if (transferProgress_->IsCancelled()) {
        host.FinishTransfer();
        return 1;
    }
    transferProgress_->SetText(StepProgressText(kOperationTransfer, transferDone_, transferTotal_));
    transferProgress_->SetPosition(transferDone_);
    int picture = NextTransferPicture();
    if (picture < 0 || !image) {
        host.FinishTransfer();
        return 1;
    }
    PhotoItem& item = *items_[size_t(picture)];
    // The read runs aside with the hub's inner reporter, so the window stays responsive. Only a
    // read that succeeds advances transferDone_.
    int result = hub_.RunAside([&] { return item.ReadPicture(*image, &hub_.Inner()); });
    if (result == 0) {
        ++transferDone_;
        return 0;
    }
    // The error is reported for the failing picture's index, the host ends the transfer, and the
    // read's code is returned.
    ReportError(result, int(item.TakeLastError()), kOperationTransfer, picture);
    host.FinishTransfer();
    return result;
}

void PhotoPageController::EndPhotoTransfer() {
    // Destroying the reporter unregisters it from the hub, which takes the strip down when no
    // other operation is running.
    transferProgress_.reset();
    transferTotal_ = 0;
    transferDone_ = 0;
    StartThumbnails();
}
