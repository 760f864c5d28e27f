/*
 * Answers the picture and transfer triplets for the source: capability requests go to the
 * Capabilities object along with the nominal geometry, picture data goes through the
 * ImageTransfer, and window work goes through NPDSWindowHost. TransferPhotos sets the pending
 * count and loads the first picture. Each MSG_ENDXFER then frees the current picture and loads the
 * next, until the count runs out and the window side finishes the transfer. Notifications to the
 * source manager need an attached session and are dropped without one. The file name stored by
 * DAT_SETUPFILEXFER and the current file format together decide where and how ImageFileXfer
 * writes.
 */
#include "twain/np_data_source.h"

#include <algorithm>
#include <cstring>

#include "docfile/bmp_doc_file.h"
#include "docfile/jpeg_doc_file.h"
#include "platform/file.h"
#include "twain/session.h"
#include "twain/source_manager.h"

namespace {

constexpr int kShowCommand = 5;
constexpr TW_UINT32 kMemXferBufferSize = 65536;
constexpr char kDefaultFileName[] = "TWAINXXX.TMP";
constexpr uint32_t kTiffDocTypeCode = 0x10001;
// When cutting the user's request, a CAP_XFERCOUNT of -1 (no limit) counts as this many transfers.
constexpr int kUnlimitedTransfers = 9999;
// The prompt of the transfer-limit question: result 5, error 1, the transfer operation.
constexpr int kLimitQuestion = 5;
constexpr int kLimitQuestionError = 1;
constexpr int kTransferOperation = 5;

// The TWAIN file format of each ICAP_IMAGEFILEFORMAT list position.
constexpr TW_UINT16 kFileFormats[] = {TWFF_TIFF, TWFF_BMP, TWFF_JFIF};

// A transfer file must be usable before the transfer: an existing file is left as it is, a
// missing one is created empty, and one that appears meanwhile is never truncated.
bool OpenOrCreateFile(const char* path) {
    int fd = CreateNewFile(path);
    if (fd >= 0) {
        CloseFile(fd);
        return true;
    }
    // Creation failed, so this succeeds only when the path now exists and is not a folder; a name
    // inside a missing folder fails.
    PathInfo info;
    return LookUpPath(path, &info) && !info.isDirectory;
}

// Copies at most fromSize bytes of `from`, stopping at its terminator, and always terminates `to`,
// so toSize must be at least 1. A source field filled to its end with no terminator gives exactly
// fromSize characters, which fit only when toSize is larger than fromSize.
void CopyBounded(char* to, size_t toSize, const char* from, size_t fromSize) {
    size_t length = std::min(strnlen(from, fromSize), toSize - 1);
    std::memcpy(to, from, length);
    to[length] = '\0';
}

}  // namespace

// The source starts with the default transfer file name until the application sets one.
NPDataSource::NPDataSource(NPDSWindowHost& windowHost) : windowHost_(windowHost) {
    DefaultFileName(fileName_, sizeof fileName_);
}

NPDataSource::~NPDataSource() = default;

bool NPDataSource::Open() {
    closeRequested_.store(0);
    return true;
}

bool NPDataSource::Close() {
    transfer_.EndPicture();
    return true;
}

bool NPDataSource::Enable(const TW_USERINTERFACE& userInterface, TW_UINT16& conditionCode,
                          bool isPictureIt) {
    // An enable that hides the window is refused unless Capabilities reports UiControllable.
    if (!caps_.UiControllable() && !userInterface.ShowUI) {
        conditionCode = TWCC_NODS;
        return false;
    }
    // An enable after a disable without a close must not leave the earlier window behind.
    windowHost_.Destroy();
    if (!windowHost_.Create(userInterface.hParent, isPictureIt)) {
        // Here Disable only destroys the window side, so no half-made frame is left behind.
        Disable();
        conditionCode = TWCC_NODS;
        return false;
    }
    return true;
}

void NPDataSource::Disable() { windowHost_.Destroy(); }

int NPDataSource::NominalWidth() const { return 1024; }

int NPDataSource::NominalHeight() const { return 768; }

int NPDataSource::NominalResolution() const { return 256; }

// Any command other than kShowCommand hides the window.
void NPDataSource::Show(int command) { windowHost_.Show(command == kShowCommand); }

TW_UINT16 NPDataSource::CapabilityRequest(const CallRecord& call, TW_UINT16& conditionCode) {
    return caps_.Request(call, conditionCode, Geometry());
}

TW_UINT16 NPDataSource::PendingXfers(const CallRecord& call, TW_UINT16& conditionCode) {
    auto* pending = static_cast<TW_PENDINGXFERS*>(call.data);
    if (!pending) return Refuse(TWCC_BADVALUE, conditionCode);
    switch (call.msg) {
        case MSG_GET:
            // The source never tells how many pictures remain.
            pending->Count = 0xFFFF;
            return TWRC_SUCCESS;
        case MSG_ENDXFER:
            transfer_.EndPicture();
            // The count never drops below zero, so an extra MSG_ENDXFER with nothing pending also
            // ends the transfer.
            if (pendingCount_ > 0) --pendingCount_;
            if (pendingCount_ == 0) {
                pending->Count = 0;
                windowHost_.FinishTransfer();
            } else {
                // 0xFFFF means more pictures follow without saying how many; a picture that fails
                // to load ends the list with 0.
                pending->Count = windowHost_.LoadForTransfer(&transfer_.Image()) == 0 ? 0xFFFF : 0;
            }
            return TWRC_SUCCESS;
        case MSG_RESET:
            transfer_.EndPicture();
            windowHost_.FinishTransfer();
            pending->Count = 0;
            return TWRC_SUCCESS;
        default:
            return Refuse(TWCC_BADPROTOCOL, conditionCode);
    }
}

TW_UINT16 NPDataSource::SetupMemXfer(const CallRecord& call, TW_UINT16& conditionCode) {
    auto* setup = static_cast<TW_SETUPMEMXFER*>(call.data);
    if (!setup) return Refuse(TWCC_BADVALUE, conditionCode);
    // Every message, not only MSG_GET, gets the same fixed size in all three fields.
    setup->MinBufSize = setup->MaxBufSize = setup->Preferred = kMemXferBufferSize;
    return TWRC_SUCCESS;
}

TW_UINT16 NPDataSource::SetupFileXfer(const CallRecord& call, TW_UINT16& conditionCode) {
    auto* setup = static_cast<TW_SETUPFILEXFER*>(call.data);
    if (!setup) return Refuse(TWCC_BADVALUE, conditionCode);
    if (call.msg == MSG_SET) {
        // The name is stored before the format is checked, so it is kept even when the format is
        // refused.
        CopyBounded(fileName_, sizeof fileName_, setup->FileName, sizeof setup->FileName);
        TW_UINT16 result = TWRC_SUCCESS;
        const TW_UINT16* format = std::find(std::begin(kFileFormats), std::end(kFileFormats),
                                            setup->Format);
        if (format == std::end(kFileFormats)) {
            result = Refuse(TWCC_BADCAP, conditionCode);
        } else {
            // The capability value is chosen by list position, not by TWAIN format code: TWFF_BMP
            // is position 1.
            caps_.SelectFileFormat(static_cast<TW_UINT32>(format - kFileFormats));
        }
        // The destination is checked whatever the format.
        if (!OpenOrCreateFile(fileName_)) result = Refuse(TWCC_BADDEST, conditionCode);
        // When both checks fail, the condition code is TWCC_BADDEST because it is written last.
        return result;
    }
    // Reading the setting back leaves it as the application made it.
    setup->VRefNum = 0;
    // MSG_GETCURRENT is refused only after VRefNum has been cleared.
    if (call.msg == MSG_GETCURRENT) return Refuse(TWCC_BADCAP, conditionCode);
    if (call.msg == MSG_GETDEFAULT) {
        DefaultFileName(setup->FileName, sizeof setup->FileName);
        setup->Format = caps_.DefaultFileFormat();
    } else {
        // MSG_GET, and any other message that is not a default read, gets back the stored name and
        // the current format.
        CopyBounded(setup->FileName, sizeof setup->FileName, fileName_, sizeof fileName_);
        setup->Format = caps_.CurrentFileFormat();
    }
    return TWRC_SUCCESS;
}

TW_UINT16 NPDataSource::Palette8(const CallRecord& call, TW_UINT16& conditionCode) {
    auto* palette = static_cast<TW_PALETTE8*>(call.data);
    if (!palette) return Refuse(TWCC_BADVALUE, conditionCode);
    return transfer_.Palette8(*palette, conditionCode);
}

TW_UINT16 NPDataSource::GrayResponse(const CallRecord&, TW_UINT16& conditionCode) {
    return Refuse(TWCC_BADCAP, conditionCode);
}

TW_UINT16 NPDataSource::RgbResponse(const CallRecord&, TW_UINT16& conditionCode) {
    return Refuse(TWCC_BADCAP, conditionCode);
}

TW_UINT16 NPDataSource::CieColor(const CallRecord&, TW_UINT16& conditionCode) {
    return Refuse(TWCC_BADCAP, conditionCode);
}

TW_UINT16 NPDataSource::JpegCompression(const CallRecord&, TW_UINT16& conditionCode) {
    return Refuse(TWCC_BADCAP, conditionCode);
}

TW_UINT16 NPDataSource::ImageInfo(const CallRecord& call, TW_UINT16& conditionCode) {
    auto* info = static_cast<TW_IMAGEINFO*>(call.data);
    if (!info) return Refuse(TWCC_BADVALUE, conditionCode);
    return transfer_.Info(*info, caps_.CurrentUnits(), conditionCode);
}

TW_UINT16 NPDataSource::ImageLayout(const CallRecord& call, TW_UINT16& conditionCode) {
    // The frame can only be read; it cannot be set and has no separate current value.
    if (call.msg == MSG_GETCURRENT || call.msg == MSG_SET) {
        return Refuse(TWCC_BADCAP, conditionCode);
    }
    auto* layout = static_cast<TW_IMAGELAYOUT*>(call.data);
    if (!layout) return Refuse(TWCC_BADVALUE, conditionCode);
    // The frame is recomputed on every call from the nominal size, so a change of ICAP_UNITS shows
    // at once. For example, 1024 by 768 pixels at 256 per inch give 4 by 3 inches.
    NominalGeometry geometry = Geometry();
    TW_UINT16 units = caps_.CurrentUnits();
    layout_.Frame.Left = layout_.Frame.Top = {0, 0};
    layout_.Frame.Right = NominalLength(geometry.width, geometry, units);
    layout_.Frame.Bottom = NominalLength(geometry.height, geometry, units);
    layout_.DocumentNumber = layout_.PageNumber = layout_.FrameNumber = 1;
    *layout = layout_;
    return TWRC_SUCCESS;
}

TW_UINT16 NPDataSource::ImageMemXfer(const CallRecord& call, TW_UINT16& conditionCode) {
    auto* strip = static_cast<TW_IMAGEMEMXFER*>(call.data);
    if (!strip) return Refuse(TWCC_BADVALUE, conditionCode);
    return transfer_.Memory(*strip, conditionCode);
}

// The call data is ignored: the destination is the name from the last file setup, and the format
// comes from the current ICAP_IMAGEFILEFORMAT.
TW_UINT16 NPDataSource::ImageFileXfer(const CallRecord&, TW_UINT16& conditionCode) {
    return transfer_.File(fileName_, FileTypeCode(), conditionCode);
}

TW_UINT16 NPDataSource::ImageNativeXfer(const CallRecord& call, TW_UINT16& conditionCode) {
    auto* bitmap = static_cast<TW_HANDLE*>(call.data);
    if (!bitmap) return Refuse(TWCC_BADVALUE, conditionCode);
    return transfer_.Native(*bitmap, conditionCode);
}

void NPDataSource::RequestClose() {
    // The flag is set before the message goes out, so the window's timer sees it through
    // RepeatCloseRequest.
    closeRequested_.store(1);
    Notify(MSG_CLOSEDSREQ);
}

bool NPDataSource::RepeatCloseRequest() {
    if (!CloseRequested()) return false;
    RequestClose();
    return true;
}

int NPDataSource::TransferPhotos(int count) {
    // Example: with CAP_XFERCOUNT 3 and a request for 5, the user is asked with the number 3. An
    // answer of 0 goes on with 3 pictures; any other answer finishes the transfer and leaves the
    // pending count unchanged.
    int limit = caps_.XferCount() == -1 ? kUnlimitedTransfers : caps_.XferCount();
    if (count > limit) {
        if (windowHost_.MessageBox(kLimitQuestion, kLimitQuestionError, kTransferOperation,
                                   limit) != 0) {
            windowHost_.FinishTransfer();
            return kTransferDeclined;
        }
        count = limit;
    }
    pendingCount_ = static_cast<TW_UINT16>(count);
    // Frees any earlier picture and strip block, so the first picture's strips start at its top
    // row.
    transfer_.EndPicture();
    // If loading fails, no MSG_XFERREADY is sent and the session state stays as it was.
    if (windowHost_.LoadForTransfer(&transfer_.Image()) == 0) SignalTransferReady();
    return 0;
}

NPDSWindowHost& NPDataSource::WindowHost() { return windowHost_; }

DibRaster& NPDataSource::TransferImage() { return transfer_.Image(); }

void NPDataSource::DefaultFileName(char* buffer, size_t size) {
    // CopyBounded needs room for at least the terminator.
    if (size == 0) return;
    CopyBounded(buffer, size, kDefaultFileName, sizeof kDefaultFileName);
}

NominalGeometry NPDataSource::Geometry() const {
    return {NominalWidth(), NominalHeight(), NominalResolution()};
}

void NPDataSource::SignalTransferReady() {
    if (session_) session_->state = kStateXferReady;
    Notify(MSG_XFERREADY);
}

void NPDataSource::Notify(TW_UINT16 msg) {
    // Without an attached session there are no identities to address, so the message is dropped.
    if (!session_) return;
    TW_IDENTITY source = session_->ownIdentity;
    TW_IDENTITY application = session_->appIdentity;
    NotifySourceManager(source, application, msg);
}

uint32_t NPDataSource::FileTypeCode() const {
    // Any format other than BMP and TIFF, JFIF included, is written as JPEG.
    switch (caps_.CurrentFileFormat()) {
        case TWFF_BMP:
            return kBmpTypeCode;
        case TWFF_TIFF:
            return kTiffDocTypeCode;
        default:
            return kJpegTypeCode;
    }
}

TW_UINT16 NPDataSource::Refuse(TW_UINT16 code, TW_UINT16& conditionCode) {
    conditionCode = code;
    return TWRC_FAILURE;
}
