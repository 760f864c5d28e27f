/*
 * Writes one picture into a new file in one of two ways: a raw byte copy that names its extension
 * from the first bytes, or a decode into a raster followed by an encode as BMP or JPEG.
 * WritePictureFile serves camera pictures and chooses between the two. ConvertPictureFile serves
 * files from disk and always decodes. A nonzero picture number selects the document error
 * messages. Zero selects plain messages for disk files.
 */
#include "tools/dorvelt/picture_files.h"

#include <cstring>
#include <memory>
#include <vector>

#include "codec/cam_image_doc_file.h"
#include "codec/colour_correction.h"
#include "docfile/bmp_doc_file.h"
#include "docfile/disk_file.h"
#include "docfile/doc_file_types.h"
#include "docfile/jpeg_doc_file.h"
#include "platform/file.h"
#include "raster/dib_raster.h"
#include "tools/dorvelt/messages.h"
#include "ui/document_messages.h"

namespace {

// This value is passed as the format filter to CreateDocFileFor.
constexpr uint32_t kAnyImageFormat = 0x10000;
constexpr std::size_t kCopyChunk = 4096;

// The extension a picture file's first bytes call for; empty for no known kind.
std::string ExtensionOfContent(const uint8_t* first, std::size_t size) {
    // "BM" opens a BMP file and FF D8 opens a JPEG file, so a raw picture keeps the extension its
    // content shows.
    if (size >= 2 && first[0] == 'B' && first[1] == 'M') return "bmp";
    if (size >= 2 && first[0] == 0xFF && first[1] == 0xD8) return "jpg";
    return {};
}

// Copies in chunks of kCopyChunk. A file of 10000 bytes is read as 4096, 4096 and 1808. A short
// read fails at once, and the extension is taken only from the first chunk.
bool CopyRaw(NPXFile& picture, int pictureNumber, NewFile& out, std::string& extension,
             std::string& error) {
    if (!picture.Open(modeRead)) {
        error = DocumentErrorMessage(ImageOpenFailed, pictureNumber);
        return false;
    }
    // The closer closes the picture on every return below.
    FileCloser closer(&picture);
    std::vector<uint8_t> chunk(kCopyChunk);
    uint32_t left = picture.GetSize();
    bool first = true;
    while (left > 0) {
        int32_t want = static_cast<int32_t>(std::min<uint32_t>(left, kCopyChunk));
        if (picture.Read(chunk.data(), want) != want) {
            error = DocumentErrorMessage(ImageReadError, pictureNumber);
            return false;
        }
        if (first) {
            extension = ExtensionOfContent(chunk.data(), static_cast<std::size_t>(want));
            first = false;
        }
        if (WriteFile(out.Descriptor(), chunk.data(), static_cast<std::size_t>(want)) != want) {
            error = SystemError(TakeFileError());
            return false;
        }
        left -= static_cast<uint32_t>(want);
    }
    // An empty file skips the loop and leaves the extension empty, so it fails here, just like
    // content of no known kind.
    if (extension.empty()) {
        error = DocumentErrorMessage(ImageGeneralError, pictureNumber);
        return false;
    }
    return true;
}

// Pictures from the camera are corrected like camera files; other files are not.
bool Convert(NPXFile& picture, SaveFormat format, int pictureNumber, bool cameraPicture,
             NewFile& out, std::string& error) {
    // The reader is picked by content. A result that is not an image document fails the
    // dynamic_cast below.
    std::unique_ptr<NPXDocumentFile> found = CreateDocFileFor(&picture, kAnyImageFormat, 1, 1);
    auto* source = dynamic_cast<NPXImageDocFile*>(found.get());
    if (!source) {
        error = pictureNumber ? DocumentErrorMessage(ImageGeneralError, pictureNumber)
                              : "not a picture file this program reads";
        return false;
    }
    DibRaster image;
    if (source->EnsureInfo(0) != 0 ||
        image.Create(source->GetColorModel(), source->GetWidth(), source->GetHeight(),
                     source->GetPalette()) != 0 ||
        source->Read(&image, nullptr) != 0) {
        // A failed Create can leave the state at 0, and a zero state is then reported as
        // ImageNoMemory.
        const int32_t state = source->GetState() ? source->GetState() : ImageNoMemory;
        error = pictureNumber ? DocumentErrorMessage(state, pictureNumber)
                              : "cannot read the picture (state " + std::to_string(state) + ")";
        return false;
    }
    // Camera pictures are corrected even when the reader does not report the camera type.
    if (cameraPicture || source->GetTypeCode() == kCamTypeCode) ApplyColorCorrection(image);
    std::unique_ptr<NPXImageDocFile> target;
    if (format == SaveFormat::Bmp)
        target = std::make_unique<NPXBMPImageDocFile>();
    else
        target = std::make_unique<NPXJPEGImageDocFile>();
    // The target writer reaches the new file through a disk file opened by its temporary path,
    // after out is closed.
    out.Close();
    NPXDiskFile disk(out.TemporaryPath());
    target->AttachFile(&disk);
    // The target takes its size and colour model from the decoded image before Write.
    target->SetInfoFromImage(&image);
    if (target->Write(&image, nullptr) != 0) {
        error = pictureNumber ? DocumentErrorMessage(target->GetState(), pictureNumber)
                              : "cannot write the picture (state " +
                                    std::to_string(target->GetState()) + ")";
        return false;
    }
    return true;
}

}  // namespace

bool WritePictureFile(NPXFile& picture, SaveFormat format, int pictureNumber, NewFile& out,
                      std::string& extension, std::string& error) {
    if (format == SaveFormat::Raw) return CopyRaw(picture, pictureNumber, out, extension, error);
    // The extension is set before the conversion runs, whether or not the conversion succeeds.
    extension = format == SaveFormat::Bmp ? "bmp" : "jpg";
    return Convert(picture, format, pictureNumber, true, out, error);
}

bool ConvertPictureFile(NPXFile& picture, SaveFormat format, NewFile& out, std::string& error) {
    return Convert(picture, format, 0, false, out, error);
}
