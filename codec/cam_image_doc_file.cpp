/*
 * Reads a .cam file as an image document. ReadInfo opens the file and runs ReadDirectory, which
 * walks the directory in the file's byte order and keeps the last picture entry and the thumbnail.
 * ReadDirectory checks both against the file size and the picture's own header, then stores the
 * size, colour model and entry offsets in the object's fields. LoadPreview and Read call
 * EnsureInfo first, so those fields are filled before they seek to the stored offsets. Read hands
 * the file, positioned at the picture, to ReadCamPicture for CAM data or to ReadJpegPicture, which
 * lets a JPEG document decode it.
 */
#include "codec/cam_image_doc_file.h"

#include <new>
#include <vector>

#include "codec/cam_decoder.h"
#include "codec/cam_file.h"
#include "codec/picture_data.h"
#include "codec/thumbnail.h"
#include "docfile/jpeg_doc_file.h"
#include "raster/dib_raster.h"

namespace {

// The mark "MM" read with its first byte high; "II" gives 0x4949 either way.
constexpr uint16_t kBigEndianMark = 0x4D4D;
constexpr int kCamRowBytes = kCamPictureWidth * 3;
constexpr int kResolution = 72;

// Ids 3 to 13 count as picture entries in the directory walk; of these, 3 is CAM data and 4 and 7
// to 13 are JPEG, so 5 and 6 are found but then refused.
bool IsPictureId(uint32_t id) { return id >= 3 && id <= 13; }
bool IsJpegPictureId(uint32_t id) { return id == 4 || (id >= 7 && id <= 13); }

// Throws a read error unless the file gave all `count` bytes.
void ReadOrThrow(NPXFile* file, void* buffer, size_t count) {
    // A short read throws ImageReadError, which leaves through the Guarded call around each read
    // path.
    if (file->Read(buffer, static_cast<int32_t>(count)) != static_cast<int32_t>(count)) {
        throw ImageReadError;
    }
}

void SeekOrThrow(NPXFile* file, uint32_t offset) {
    // Any seek that lands somewhere other than the requested offset throws ImageReadError.
    if (file->Seek(kSeekStart, offset) != offset) throw ImageReadError;
}

}  // namespace

NPXCamImageDocFile::NPXCamImageDocFile() : NPXImageDocFile(kCamTypeCode) {}

NPXCamImageDocFile::~NPXCamImageDocFile() = default;

NPXDocumentFile* NPXCamImageDocFile::CreateNPXCamImageDocFile() {
    // Returns nullptr when memory runs out; otherwise the fields are reset before the caller sees
    // the document.
    auto* document = new (std::nothrow) NPXCamImageDocFile;
    if (document) document->ResetFields();
    return document;
}

std::unique_ptr<NPXDocumentFile> NPXCamImageDocFile::Clone() const {
    // The private copy constructor copies the directory fields and CloneComplete finishes the
    // copy; a failure of either gives nullptr.
    std::unique_ptr<NPXCamImageDocFile> copy(new (std::nothrow) NPXCamImageDocFile(*this));
    if (!copy || !copy->CloneComplete(*this)) return nullptr;
    return copy;
}

void NPXCamImageDocFile::ResetFields() {
    // Little-endian until a header says otherwise; zero sizes mean no entry was found, which
    // LoadPreview relies on.
    byteOrder = 0x4949;
    thumbnailSize = thumbnailOffset = pictureSize = pictureOffset = 0;
    pictureId = 0;
    pictureFormat = kCamFormatUnknown;
}

uint32_t NPXCamImageDocFile::ReadBigEndian(const uint8_t* bytes, int n) const {
    uint32_t value = 0;
    // For example, 12 34 56 with n = 3 gives 0x123456; bytes beyond the fourth are ignored.
    for (int i = 0; i < n && i < 4; ++i) value = value << 8 | bytes[i];
    return value;
}

// A number in the file's byte order.
uint32_t NPXCamImageDocFile::Number(const uint8_t* bytes, int n) const {
    if (byteOrder == kBigEndianMark) return ReadBigEndian(bytes, n);
    uint32_t value = 0;
    // Little-endian: the last byte is taken first, so 34 12 gives 0x1234.
    for (int i = n - 1; i >= 0; --i) value = value << 8 | bytes[i];
    return value;
}

int NPXCamImageDocFile::ReadInfo() {
    SetState(ImageOK);
    if (!file || !file->Open(modeRead)) return SetState(ImageOpenFailed);
    FileCloser closer(file);
    // The file stays open only for the directory walk; ReadDirectory's result becomes the
    // document's state.
    return Guarded([&] { return SetState(ReadDirectory()); });
}

// Parses the header and directory and checks the picture entry; returns the state code.
int NPXCamImageDocFile::ReadDirectory() {
    // Resetting first means a failure part-way leaves no fields from an earlier file.
    ResetFields();
    uint8_t header[kCamFileHeaderSize];
    ReadOrThrow(file, header, sizeof header);
    if (header[0] != 0x07 || header[1] != 0x20) return ImageReadError;
    const uint16_t mark = static_cast<uint16_t>(header[2] << 8 | header[3]);
    if (mark != 0x4949 && mark != kBigEndianMark) return ImageReadError;
    byteOrder = mark;
    // Number depends on byteOrder, so the mark must be stored first.
    const uint32_t count = Number(header + 4, 2);
    if (count == 0) return ImageReadError;

    const uint64_t fileSize = file->GetSize();
    // For example, one entry puts the data at 6 + 16 = 22; the 64-bit sum keeps count x 16 plus
    // the sizes from wrapping.
    uint64_t offset = kCamFileHeaderSize + uint64_t{kCamDirectoryEntrySize} * count;
    uint64_t foundThumbnailSize = 0, foundThumbnailOffset = 0;
    uint64_t foundPictureSize = 0, foundPictureOffset = 0;
    uint32_t foundId = 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t entry[kCamDirectoryEntrySize];
        ReadOrThrow(file, entry, sizeof entry);
        const uint32_t id = Number(entry, 2);
        const uint32_t size = Number(entry + 2, 4);
        // A later thumbnail or picture entry replaces an earlier one, so the last of each is the
        // one used.
        if (id == kCamEntryThumbnail) {
            foundThumbnailSize = size;
            foundThumbnailOffset = offset;
        } else if (IsPictureId(id)) {
            foundPictureSize = size;
            foundPictureOffset = offset;
            foundId = id;
        }
        // Every entry moves the offset, whatever its id.
        offset += size;
    }
    if (foundPictureSize == 0) return ImageReadError;
    // A thumbnail is optional, but one that is present must be exactly kThumbnailRgbBytes long.
    if (foundThumbnailSize != 0 && foundThumbnailSize != kThumbnailRgbBytes) return ImageReadError;
    // Entries that claim more than the file holds are refused before anything is read.
    if (foundPictureOffset + foundPictureSize > fileSize ||
        foundThumbnailOffset + foundThumbnailSize > fileSize) {
        return ImageReadError;
    }

    // The picture header is read at the entry's start to tell CAM data from a JPEG.
    SeekOrThrow(file, static_cast<uint32_t>(foundPictureOffset));
    uint8_t pictureHeader[kPictureHeaderSize];
    ReadOrThrow(file, pictureHeader, sizeof pictureHeader);
    // The word is read in the file's order and must be 3, so a big-endian file stores 00 03 and a
    // little-endian file stores 03 00.
    const uint32_t word = Number(pictureHeader, 2);
    if (foundId == kCamEntryCamPicture) {
        // For example, lengths 4000, 1200 and 1100 give 6300 coded bytes, so the entry must hold
        // the header plus 6300 bytes, or 2 bytes more.
        const uint64_t coded = uint64_t{Number(pictureHeader + 2, 2)} +
                               Number(pictureHeader + 4, 2) + Number(pictureHeader + 6, 2);
        const uint64_t expected = kPictureHeaderSize + coded;
        if (word != 3 || (foundPictureSize != expected && foundPictureSize != expected + 2)) {
            return ImageReadError;
        }
        pictureFormat = kCamFormatCam;
        width = kCamPictureWidth;
        height = kCamPictureHeight;
        colorModel = kKindRgb;
    } else if (IsJpegPictureId(foundId)) {
        // A JPEG file starts FF D8 whatever the byte order of the directory around it.
        if (pictureHeader[0] != 0xFF || pictureHeader[1] != 0xD8) return ImageReadError;
        // The file goes back to the entry's start so that the JPEG document sees FF D8 first.
        SeekOrThrow(file, static_cast<uint32_t>(foundPictureOffset));
        NPXJPEGImageDocFile jpeg;
        // The JPEG document reads through this document's open file and gives it back; if it
        // fails, its state is returned.
        jpeg.BorrowFile(file);
        int result = jpeg.EnsureInfo(0);
        jpeg.ReleaseFile();
        if (result != 0) return jpeg.GetState();
        pictureFormat = kCamFormatJpeg;
        width = jpeg.GetWidth();
        height = jpeg.GetHeight();
        colorModel = jpeg.GetColorModel();
    } else {
        return ImageReadError;
    }
    // The fields are set only once every check has passed.
    xResolution = yResolution = kResolution;
    thumbnailSize = static_cast<uint32_t>(foundThumbnailSize);
    thumbnailOffset = static_cast<uint32_t>(foundThumbnailOffset);
    pictureSize = static_cast<uint32_t>(foundPictureSize);
    pictureOffset = static_cast<uint32_t>(foundPictureOffset);
    pictureId = static_cast<uint16_t>(foundId);
    return ImageOK;
}

int NPXCamImageDocFile::LoadPreview() {
    // EnsureInfo supplies the thumbnail's offset and size from ReadDirectory.
    if (int result = EnsureInfo(0)) return result;
    // A file without a thumbnail has nothing to show; nothing is made up.
    if (thumbnailSize == 0 || thumbnailOffset == 0) return SetState(ImagePreviewFailed);
    if (!file || !file->Open(modeRead)) return SetState(ImageOpenFailed);
    FileCloser closer(file);
    return Guarded([&] {
        // The thumbnail's bytes go directly into a 52 x 36 RGB raster at kThumbnailRowBytes per
        // row.
        std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[thumbnailSize]);
        if (!bytes) return SetState(ImageNoMemory);
        SeekOrThrow(file, thumbnailOffset);
        ReadOrThrow(file, bytes.get(), thumbnailSize);
        std::unique_ptr<DibRaster> preview(new (std::nothrow) DibRaster);
        if (!preview || preview->Create(kKindRgb, kThumbnailWidth, kThumbnailHeight, nullptr)) {
            return SetState(ImagePreviewFailed);
        }
        const Rect all{0, 0, kThumbnailWidth, kThumbnailHeight};
        if (preview->PutRect(bytes.get(), kThumbnailRowBytes, all, kFormatOwn, 1, 0)) {
            return SetState(ImageSinkFailed);
        }
        // The preview flag and image are set only after PutRect succeeds.
        previewFlag = 1;
        SetImage(std::move(preview));
        return SetState(ImageOK);
    });
}

int NPXCamImageDocFile::Read(RasterImage* sink, CProgressFunction* progress) {
    if (int result = EnsureInfo(0)) return result;
    if (!file || !file->Open(modeRead)) return SetState(ImageOpenFailed);
    FileCloser closer(file);
    // Both readers start at the entry's first byte: the CAM header or the JPEG's FF D8.
    if (file->Seek(kSeekStart, pictureOffset) != pictureOffset) return SetState(ImageReadError);
    switch (pictureFormat) {
        case kCamFormatCam:
            return ReadCamPicture(sink, progress);
        case kCamFormatJpeg:
            return ReadJpegPicture(sink, progress);
        default:
            return SetState(ImageReadError);
    }
}

int NPXCamImageDocFile::Write(RasterImage*, CProgressFunction*) {
    return SetState(ImageUnsupported);
}

int NPXCamImageDocFile::ReadCamPicture(RasterImage* sink, CProgressFunction* progress) {
    return Guarded([&] {
        if (!sink) return SetState(ImageSinkFailed);
        // The three planes share one buffer of kCamPlaneBytes, and CamPlanes gives the Cb and Cr
        // addresses inside it.
        std::vector<uint8_t> planes, coded, pixels;
        uint8_t header[kPictureHeaderSize];
        try {
            planes.resize(kCamPlaneBytes);
        } catch (const std::bad_alloc&) {
            return SetState(ImageNoMemory);
        }
        ProgressScope scope(progress);
        ReadOrThrow(file, header, sizeof header);
        const uint32_t total =
            (Number(header + 2, 2) + Number(header + 4, 2) + Number(header + 6, 2)) & 0xFFFF;
        uint8_t lumaQuant[64], chromaQuant[64];
        // The header stores the tables in zigzag order; the decoder takes them in natural order.
        QuantTableToNatural(header + kLumaQuantOffset, lumaQuant);
        QuantTableToNatural(header + kChromaQuantOffset, chromaQuant);
        try {
            coded.resize(total);
        } catch (const std::bad_alloc&) {
            return SetState(ImageNoMemory);
        }
        ReadOrThrow(file, coded.data(), total);
        // Stuffed bytes are removed in place, and only the first `kept` bytes are decoded.
        const size_t kept = UnstuffCodedData(coded.data(), total);

        CamPlaneDecoder decoder(coded.data(), kept);
        const CamPlanes view(planes.data());
        // One decoder runs through the three planes in turn: luminance, then Cb, then Cr.
        decoder.DecodeLuminance(lumaQuant, planes.data());
        // Progress reaches 30, 35 and 40 percent after the three planes; a cancel at any of these
        // returns before the sink is touched.
        scope.Report(30);
        if (scope.ShouldStop()) return SetState(ImageCancelled);
        decoder.DecodeChrominance(chromaQuant, const_cast<int8_t*>(view.cb));
        scope.Report(35);
        if (scope.ShouldStop()) return SetState(ImageCancelled);
        decoder.DecodeChrominance(chromaQuant, const_cast<int8_t*>(view.cr));
        scope.Report(40);
        if (scope.ShouldStop()) return SetState(ImageCancelled);
        // The coded bytes are released before the pixel buffer is allocated.
        coded = {};

        try {
            pixels.resize(size_t{kCamRowBytes} * kCamPictureHeight);
        } catch (const std::bad_alloc&) {
            return SetState(ImageNoMemory);
        }
        // The planes become 320 x 240 RGB rows, and a single PutRect then hands over the whole
        // picture.
        ConvertCamPlanes(view, pixels.data(), kCamRowBytes, ChannelOrder::kRgb);
        const Rect all{0, 0, kCamPictureWidth, kCamPictureHeight};
        if (sink->PutRect(pixels.data(), kCamRowBytes, all, kFormatOwn, 1, 0)) {
            return SetState(ImageSinkFailed);
        }
        return SetState(ImageOK);
    });
}

int NPXCamImageDocFile::Reserved28() { return SetState(ImageUnsupported); }

int NPXCamImageDocFile::ReadJpegPicture(RasterImage* sink, CProgressFunction* progress) {
    std::unique_ptr<NPXJPEGImageDocFile> jpeg(new (std::nothrow) NPXJPEGImageDocFile);
    if (!jpeg) return SetState(ImageNoMemory);
    jpeg->BorrowFile(file);
    // Decode reads from the position Read set; the file is given back before the JPEG document's
    // state is copied.
    int result = jpeg->Decode(sink, progress);
    jpeg->ReleaseFile();
    SetState(jpeg->GetState());
    return result;
}
