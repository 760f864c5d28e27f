/*
 * Presents the image files of one folder as a photo source. The settings record names the folder
 * and up to four extensions; GetPictureCount scans for each extension in table order and keeps the
 * paths a registered document format accepts, and picture, thumbnail and erase calls index that
 * list until the next scan. New pictures are written through a temporary file and published under
 * the first free DSC number. Failures record a code in lastError_, which TakeLastError hands out
 * once.
 */
#include "ui/folder_photo_source.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>

#include "docfile/disk_file.h"
#include "docfile/doc_file_types.h"
#include "platform/file.h"
#include "platform/memory_block.h"
#include "ui/new_file.h"

namespace {

constexpr uint32_t kFolderMissing = 1;
constexpr uint32_t kNoSuchPicture = 2;
constexpr uint32_t kAnyImageFormat = 0x10000;
constexpr int kLastNewNumber = 9998;
// The list is counted in 16 bits; pictures beyond that could not be addressed.
constexpr std::size_t kMaxPictures = 65535;

// A short read or write of a memory file leaves no platform error behind.
uint32_t ErrorOr(int error, int fallback) {
    // ErrorOr(0, EIO) gives EIO, while ErrorOr(ENOENT, EIO) keeps ENOENT.
    return static_cast<uint32_t>(error ? error : fallback);
}

}  // namespace

FolderPhotoSource::~FolderPhotoSource() {
    ClearPictures();
}

std::string FolderPhotoSource::Folder() const {
    // Bounded by the array, so a record without a terminator yields at most 260 characters.
    return std::string(settings_.folder, strnlen(settings_.folder, sizeof settings_.folder));
}

int FolderPhotoSource::ExtensionCount() const {
    // A damaged count such as 99 reads as 4, and a negative one as 0.
    return std::clamp<int>(settings_.extensionCount, 0, 4);
}

std::string FolderPhotoSource::Extension(int i) const {
    const char* e = settings_.extensions[i];
    return std::string(e, strnlen(e, sizeof settings_.extensions[i]));
}

SourceResult FolderPhotoSource::Connect() {
    Disconnect();
    PathInfo info;
    if (!LookUpPath(Folder(), &info) || !info.isDirectory) {
        // The platform error is discarded so the only error reported is the folder code.
        TakeFileError();
        lastError_ = kFolderMissing;
        return kSourceFailed;
    }
    return kSourceOk;
}

SourceResult FolderPhotoSource::Disconnect() {
    ClearPictures();
    return kSourceOk;
}

SourceResult FolderPhotoSource::Reopen() {
    Disconnect();
    return Connect();
}

uint32_t FolderPhotoSource::TakeLastError() {
    uint32_t e = lastError_;
    // Reset on taking, so a second call returns 0 until something fails again.
    lastError_ = 0;
    return e;
}

SourceResult FolderPhotoSource::SetConnection(const void* settings, std::size_t size) {
    // Only a record of exactly the settings size is accepted; 8 or 343 bytes fail with nothing
    // copied.
    if (!settings || size != sizeof settings_) return kSourceFailed;
    std::memcpy(&settings_, settings, sizeof settings_);
    return kSourceOk;
}

SourceResult FolderPhotoSource::GetConnection(void* settings, std::size_t size) {
    if (!settings || size != sizeof settings_) return kSourceFailed;
    std::memcpy(settings, &settings_, sizeof settings_);
    return kSourceOk;
}

SourceResult FolderPhotoSource::GetInfo(CameraInfo&) {
    return kSourceOk;
}

SourceResult FolderPhotoSource::GetPictureCount(uint16_t& count) {
    ClearPictures();
    const std::string folder = Folder();
    for (int e = 0; e < ExtensionCount(); ++e) {
        // The folder must end with its separator, since the pattern is built by plain
        // concatenation.
        for (const PathInfo& found : ListFolder(folder + "*." + Extension(e))) {
            // A FIFO or device named like a picture would stall the probe.
            if (!found.isRegular || pictures_.size() >= kMaxPictures) continue;
            std::string path = folder + found.name;
            NPXDiskFile file(path);
            // Only files that one of the formats can describe are pictures.
            if (CreateDocFileFor(&file, kAnyImageFormat, true, true)) pictures_.push_back(path);
        }
    }
    // The cap keeps the list within 16 bits, so this cast never truncates.
    count = static_cast<uint16_t>(pictures_.size());
    return kSourceOk;
}

SourceResult FolderPhotoSource::GetPictureStatus(PictureStatus&, int32_t) {
    return kSourceOk;
}

const std::string* FolderPhotoSource::PictureAt(int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= pictures_.size()) {
        lastError_ = kNoSuchPicture;
        return nullptr;
    }
    return &pictures_[static_cast<std::size_t>(index)];
}

SourceResult FolderPhotoSource::GetPicture(std::unique_ptr<NPXFile>& picture, int32_t index,
                                           CProgressFunction*) {
    const std::string* path = PictureAt(index);
    if (!path) return kSourceFailed;
    // Allocation failure is reported as no memory rather than thrown.
    picture.reset(new (std::nothrow) NPXDiskFile(*path));
    return picture ? kSourceOk : kSourceNoMemory;
}

SourceResult FolderPhotoSource::GetThumbnail(std::unique_ptr<NPXFile>& thumbnail, int32_t index) {
    return GetPicture(thumbnail, index, nullptr);
}

SourceResult FolderPhotoSource::ErasePicture(int32_t index) {
    const std::string* path = PictureAt(index);
    if (!path) return kSourceFailed;
    bool deleted = DeletePath(*path);
    // Taken on success too, so a deletion that worked leaves error 0.
    lastError_ = static_cast<uint32_t>(TakeFileError());
    return deleted ? kSourceOk : kSourceSystemError;
}

void FolderPhotoSource::ClearPictures() {
    pictures_.clear();
}

std::string FolderPhotoSource::FirstExtension() const {
    return ExtensionCount() > 0 ? Extension(0) : std::string();
}

std::string FolderPhotoSource::NewFileName() {
    return FreeNumberedFileName(Folder(), "DSC", FirstExtension(), kLastNewNumber);
}

SourceResult FolderPhotoSource::AddPicture(int32_t, NPXFile& data) {
    // The picture is written beside under a temporary name and takes the first free name only
    // when complete: a failed add leaves no partial file and never replaces one.
    if (NewFileName().empty()) {
        lastError_ = EEXIST;
        return kSourceSystemError;
    }
    NewFile file;
    if (int error = file.Create(Folder())) {
        lastError_ = static_cast<uint32_t>(error);
        return kSourceSystemError;
    }
    const uint32_t size = data.GetSize();
    // Read takes a signed 32-bit count, so larger sizes cannot be read in one call.
    if (size > INT32_MAX) return kSourceNoMemory;
    UniqueBlock block(AllocateBlock(size, false));
    if (!block) return kSourceNoMemory;
    const int32_t count = static_cast<int32_t>(size);
    BlockLock bytes(block);
    const bool read = data.Open(modeRead) && data.Read(bytes.Address(), count) == count;
    data.Close();
    if (!read) {
        lastError_ = ErrorOr(TakeFileError(), EIO);
        return kSourceSystemError;
    }
    if (WriteFile(file.Descriptor(), bytes.Address(), size) != count) {
        // A short write with no platform error is reported as out of space.
        lastError_ = ErrorOr(TakeFileError(), ENOSPC);
        return kSourceSystemError;
    }
    std::string name;
    // PublishNumbered returns 0 on success, which doubles as the cleared error.
    lastError_ =
        static_cast<uint32_t>(file.PublishNumbered("DSC", FirstExtension(), kLastNewNumber, name));
    return lastError_ ? kSourceSystemError : kSourceOk;
}
