/*
 * Implements the photo documents. The camera document describes a picture from the source's status
 * record, colour-corrects it after a read and then releases it. The folder document describes a
 * picture from the file's own document and sends only camera-format files down the correcting
 * path. MakePhotoDocument chooses between the two by whether the source is a camera.
 */
#include "codec/photo_image_doc_file.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "codec/cam_image_doc_file.h"
#include "codec/colour_correction.h"

NPXPhotoImageDocFile::NPXPhotoImageDocFile(PhotoSource* source, int32_t index)
    : NPXSourceImageDocFile(source, index) {}

NPXPhotoImageDocFile::~NPXPhotoImageDocFile() = default;

std::unique_ptr<NPXDocumentFile> NPXPhotoImageDocFile::Clone() const {
    // Nothrow allocation through the protected copy constructor; a failed allocation and a failed
    // CloneComplete both give null.
    std::unique_ptr<NPXPhotoImageDocFile> copy(new (std::nothrow) NPXPhotoImageDocFile(*this));
    if (!copy || !copy->CloneComplete(*this)) return nullptr;
    return copy;
}

int NPXPhotoImageDocFile::MakeThumbnail() { return 1; }

int NPXPhotoImageDocFile::Read(RasterImage* sink, CProgressFunction* progress) {
    // A failed read returns at once, with no correction and no release.
    if (int result = NPXSourceImageDocFile::Read(sink, progress)) return result;
    if (sink) ApplyColorCorrection(*sink);
    return 0;
}

int NPXPhotoImageDocFile::DescribeFromSource(NPXImageDocFile& document) {
    if (int result = document.EnsureInfo(0)) return result;
    if (!photoSource) return ImagePreviewFailed;
    PictureStatus status;
    if (SourceResult result = photoSource->GetPictureStatus(status, pictureIndex)) {
        // The source's last error becomes the document's state before the source's result is
        // returned.
        SetState(static_cast<int32_t>(photoSource->TakeLastError()));
        return result;
    }
    const PictureSize size = PictureSizeOfKind(status.kind);
    description.index = pictureIndex;
    description.width = size.width;
    description.height = size.height;
    description.typeCode = kCamTypeCode;
    description.flag = status.flag;
    description.extra = status.extra;
    // The number widens beyond five digits; a name longer than the field is cut.
    char name[32];
    // For example, index 41 gives "ZTC   42.cam", and index 99999 gives "ZTC100000.cam", which is
    // 13 characters.
    std::snprintf(name, sizeof name, "ZTC%5d.cam", pictureIndex + 1);
    std::memset(description.name, 0, sizeof description.name);
    // At most 15 characters go into the zeroed 16-byte field, so a NUL always follows them.
    std::memcpy(description.name, name, strnlen(name, sizeof description.name - 1));
    return 0;
}

void NPXPhotoImageDocFile::ReleaseInner() { DropInner(); }

void NPXPhotoImageDocFile::Describe(PictureDescription& out) const { out = description; }

int NPXPhotoImageDocFile::ApplyColorCorrection(RasterImage& image) {
    ::ApplyColorCorrection(image);
    // Releasing the inner picture makes the next read fetch it from the source again.
    ReleaseInner();
    return 0;
}

NPXFolderPhotoImageDocFile::NPXFolderPhotoImageDocFile(PhotoSource* source, int32_t index)
    : NPXPhotoImageDocFile(source, index) {}

std::unique_ptr<NPXDocumentFile> NPXFolderPhotoImageDocFile::Clone() const {
    std::unique_ptr<NPXFolderPhotoImageDocFile> copy(
        new (std::nothrow) NPXFolderPhotoImageDocFile(*this));
    if (!copy || !copy->CloneComplete(*this)) return nullptr;
    return copy;
}

int NPXFolderPhotoImageDocFile::Read(RasterImage* sink, CProgressFunction* progress) {
    // A folder file takes the correcting path only when it has an inner document of the camera
    // type; otherwise it is read plainly.
    const bool cameraFile = inner && inner->GetTypeCode() == kCamTypeCode;
    if (cameraFile) return NPXPhotoImageDocFile::Read(sink, progress);
    return NPXSourceImageDocFile::Read(sink, progress);
}

int NPXFolderPhotoImageDocFile::DescribeFromSource(NPXImageDocFile& document) {
    if (int result = document.EnsureInfo(0)) return result;
    description.index = pictureIndex;
    description.width = document.GetWidth();
    description.height = document.GetHeight();
    description.typeCode = document.GetTypeCode();
    description.flag = description.extra = 0;
    // The file's own name, without its folder, as far as the 12 characters allow.
    std::string name = document.GetFile() ? document.GetFile()->GetName() : std::string();
    // When the name has no slash, rfind gives npos and npos + 1 wraps to 0, keeping the whole
    // name. For example, "pics/one.cam" becomes "one.cam", and anything past 12 characters is cut.
    name = name.substr(name.rfind('/') + 1).substr(0, 12);
    std::memset(description.name, 0, sizeof description.name);
    // At most 12 bytes land in the zeroed 16-byte field, leaving it NUL-terminated.
    std::memcpy(description.name, name.data(), name.size());
    return 0;
}

std::unique_ptr<NPXPhotoImageDocFile> MakePhotoDocument(PhotoSource& source, int32_t index) {
    // Either branch gives null when allocation fails.
    if (source.IsCamera()) {
        return std::unique_ptr<NPXPhotoImageDocFile>(new (std::nothrow)
                                                         NPXPhotoImageDocFile(&source, index));
    }
    return std::unique_ptr<NPXPhotoImageDocFile>(new (std::nothrow)
                                                     NPXFolderPhotoImageDocFile(&source, index));
}
