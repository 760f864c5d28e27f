#include "twain/np_data_source.h"

#include <algorithm>
#include <cstring>

#include "platform/file.h"

namespace {

constexpr int kShowCommand = 5;
constexpr TW_UINT32 kMemXferBufferSize = 65536;
constexpr char kDefaultFileName[] = "TWAINXXX.TMP";

// The TWAIN file format of each ICAP_IMAGEFILEFORMAT list position.
constexpr TW_UINT16 kFileFormats[] = {TWFF_TIFF, TWFF_BMP, TWFF_JFIF};

// A transfer file must be usable before the transfer: an existing file is left as it is, a
// missing one is created empty.
bool OpenOrCreateFile(const char* path) {
    PathInfo info;
    if (LookUpPath(path, &info) && !info.isDirectory) return true;
    int fd = OpenFile(path, 2, true);
    if (fd < 0) return false;
    CloseFile(fd);
    return true;
}

void CopyBounded(char* to, size_t toSize, const char* from, size_t fromSize) {
    size_t length = std::min(strnlen(from, fromSize), toSize - 1);
    std::memcpy(to, from, length);
    to[length] = '\0';
}

}  // namespace

NPDataSource::NPDataSource(NPDSWindowHost& windowHost) : windowHost_(windowHost) {
    DefaultFileName(fileName_, sizeof fileName_);
}

NPDataSource::~NPDataSource() = default;

bool NPDataSource::Open() { return true; }

bool NPDataSource::Close() { return true; }

bool NPDataSource::Enable(const TW_USERINTERFACE& userInterface, TW_UINT16& conditionCode,
                          bool isPictureIt) {
    if (!caps_.UiControllable() && !userInterface.ShowUI) {
        conditionCode = TWCC_NODS;
        return false;
    }
    // An enable after a disable without a close must not leave the earlier window behind.
    windowHost_.Destroy();
    if (!windowHost_.Create(userInterface.hParent, isPictureIt)) {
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

void NPDataSource::Show(int command) { windowHost_.Show(command == kShowCommand); }

TW_UINT16 NPDataSource::CapabilityRequest(const CallRecord& call, TW_UINT16& conditionCode) {
    return caps_.Request(call, conditionCode, Geometry());
}

TW_UINT16 NPDataSource::PendingXfers(const CallRecord& call, TW_UINT16& conditionCode) {
    // Ending a picture needs the transfer image, which this source does not hold yet.
    if (call.msg != MSG_GET) return Refuse(TWCC_BADPROTOCOL, conditionCode);
    auto* pending = static_cast<TW_PENDINGXFERS*>(call.data);
    if (!pending) return Refuse(TWCC_BADVALUE, conditionCode);
    // The source never tells how many pictures remain.
    pending->Count = 0xFFFF;
    return TWRC_SUCCESS;
}

TW_UINT16 NPDataSource::SetupMemXfer(const CallRecord& call, TW_UINT16& conditionCode) {
    auto* setup = static_cast<TW_SETUPMEMXFER*>(call.data);
    if (!setup) return Refuse(TWCC_BADVALUE, conditionCode);
    setup->MinBufSize = setup->MaxBufSize = setup->Preferred = kMemXferBufferSize;
    return TWRC_SUCCESS;
}

TW_UINT16 NPDataSource::SetupFileXfer(const CallRecord& call, TW_UINT16& conditionCode) {
    auto* setup = static_cast<TW_SETUPFILEXFER*>(call.data);
    if (!setup) return Refuse(TWCC_BADVALUE, conditionCode);
    if (call.msg == MSG_SET) {
        CopyBounded(fileName_, sizeof fileName_, setup->FileName, sizeof setup->FileName);
        TW_UINT16 result = TWRC_SUCCESS;
        const TW_UINT16* format = std::find(std::begin(kFileFormats), std::end(kFileFormats),
                                            setup->Format);
        if (format == std::end(kFileFormats)) {
            result = Refuse(TWCC_BADCAP, conditionCode);
        } else {
            caps_.SelectFileFormat(static_cast<TW_UINT32>(format - kFileFormats));
        }
        // The destination is checked whatever the format.
        if (!OpenOrCreateFile(fileName_)) result = Refuse(TWCC_BADDEST, conditionCode);
        return result;
    }
    // Every query starts the stored name afresh.
    setup->VRefNum = 0;
    DefaultFileName(fileName_, sizeof fileName_);
    if (call.msg == MSG_GETCURRENT) return Refuse(TWCC_BADCAP, conditionCode);
    CopyBounded(setup->FileName, sizeof setup->FileName, fileName_, sizeof fileName_);
    setup->Format =
        call.msg == MSG_GETDEFAULT ? caps_.DefaultFileFormat() : caps_.CurrentFileFormat();
    return TWRC_SUCCESS;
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

TW_UINT16 NPDataSource::ImageLayout(const CallRecord& call, TW_UINT16& conditionCode) {
    if (call.msg == MSG_GETCURRENT || call.msg == MSG_SET) {
        return Refuse(TWCC_BADCAP, conditionCode);
    }
    auto* layout = static_cast<TW_IMAGELAYOUT*>(call.data);
    if (!layout) return Refuse(TWCC_BADVALUE, conditionCode);
    NominalGeometry geometry = Geometry();
    TW_UINT16 units = caps_.CurrentUnits();
    layout_.Frame.Left = layout_.Frame.Top = {0, 0};
    layout_.Frame.Right = NominalLength(geometry.width, geometry, units);
    layout_.Frame.Bottom = NominalLength(geometry.height, geometry, units);
    layout_.DocumentNumber = layout_.PageNumber = layout_.FrameNumber = 1;
    *layout = layout_;
    return TWRC_SUCCESS;
}

NPDSWindowHost& NPDataSource::WindowHost() { return windowHost_; }

void NPDataSource::DefaultFileName(char* buffer, size_t size) {
    if (size == 0) return;
    CopyBounded(buffer, size, kDefaultFileName, sizeof kDefaultFileName);
}

NominalGeometry NPDataSource::Geometry() const {
    return {NominalWidth(), NominalHeight(), NominalResolution()};
}

TW_UINT16 NPDataSource::Refuse(TW_UINT16 code, TW_UINT16& conditionCode) {
    conditionCode = code;
    return TWRC_FAILURE;
}
