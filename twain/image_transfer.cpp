/*
 * Describes the current picture (image_) and hands it to the application in native, memory and
 * file transfers. Describe fills TW_IMAGEINFO from the pixel table and caches the memory-transfer
 * template: row bytes padded to four, columns and rows. Memory walks the picture strip by strip,
 * keeping rowsDelivered_ across calls until the last row returns TWRC_XFERDONE. Native copies the
 * packed bitmap out of image_.dib. File writes through a document type into a temporary file and
 * renames it over the target. EndPicture frees the picture and clears the strip, template and row
 * count; refusals set the code through Refuse.
 */
#include "twain/image_transfer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "docfile/disk_file.h"
#include "docfile/doc_file_types.h"
#include "docfile/image_doc_file.h"
#include "platform/file.h"

namespace {

// The most bytes in a strip the source allocates, rounded down to whole rows.
constexpr TW_UINT32 kStripLimit = 65536;

struct PixelDescription {
    PixelKind kind;
    TW_INT16 pixelType;
    TW_INT16 samples;
    TW_INT16 bitsPerSample;
    TW_INT16 bitsPerPixel;
};

// A pixel kind not in this table makes Describe, and so Info, fail with TWCC_BADCAP.
constexpr PixelDescription kPixelDescriptions[] = {
    {kKindRgb, TWPT_RGB, 3, 8, 24},
    {kKindPalette, TWPT_PALETTE, 1, 8, 8},
    {kKindGray, TWPT_GRAY, 1, 8, 8},
    {kKindBilevel, TWPT_BW, 1, 1, 1},
};

const PixelDescription* DescriptionOf(PixelKind kind) {
    for (const PixelDescription& d : kPixelDescriptions) {
        if (d.kind == kind) return &d;
    }
    return nullptr;
}

// A whole number as TW_FIX32, with a zero fraction.
TW_FIX32 Whole(int value) { return {static_cast<TW_INT16>(value), 0}; }

TW_UINT16 Refuse(TW_UINT16 code, TW_UINT16& conditionCode) {
    conditionCode = code;
    return TWRC_FAILURE;
}

// Keeps the trailing slash, so "/tmp/a.bmp" gives "/tmp/"; a bare name gives "./".
std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

// Writes `image` through a new document of the format `typeCode` into `path`; true when the
// document reports the file written.
bool WriteDocument(RasterImage& image, uint32_t typeCode, const std::string& path) {
    // The first type with the code decides. A factory result that is not an image document, a
    // failed attach or no matching type all give false.
    for (const DocFileType& type : DocFileTypes()) {
        if (type.typeCode != typeCode) continue;
        std::unique_ptr<NPXDocumentFile> made(type.factory());
        auto* document = dynamic_cast<NPXImageDocFile*>(made.get());
        NPXDiskFile file(path);
        if (!document || !document->AttachFile(&file)) return false;
        document->SetInfoFromImage(&image);
        return document->Write(&image, nullptr) == 0;
    }
    return false;
}

}  // namespace

ImageTransfer::ImageTransfer() = default;

ImageTransfer::~ImageTransfer() = default;

// Fails without touching the template when the kind is unknown or there is no picture.
bool ImageTransfer::Describe(TW_IMAGEINFO& info, TW_UINT16 units) {
    const PixelDescription* pixels = DescriptionOf(image_.kind);
    if (!pixels || !HasPicture()) return false;
    info = {};
    info.ImageWidth = image_.width;
    info.ImageLength = image_.height;
    switch (units) {
        // Centimetres use the integer 2/5 of the per-inch resolution: 300 gives 600 / 5 = 120.
        case TWUN_CENTIMETERS:
            info.XResolution = info.YResolution = Whole(2 * image_.resolution / 5);
            break;
        case TWUN_PIXELS:
            // In pixel units the resolution fields carry the picture's width and height.
            info.XResolution = Whole(image_.width);
            info.YResolution = Whole(image_.height);
            break;
        default:
            info.XResolution = info.YResolution = Whole(image_.resolution);
            break;
    }
    info.Planar = TWFALSE;
    info.Compression = TWCP_NONE;
    info.PixelType = pixels->pixelType;
    info.SamplesPerPixel = pixels->samples;
    // Only the first samples entries are set; the rest stay zero from the reset above.
    std::fill_n(info.BitsPerSample, pixels->samples, pixels->bitsPerSample);
    info.BitsPerPixel = pixels->bitsPerPixel;

    // Rows are padded to four bytes. A bilevel picture 100 pixels wide needs (100 + 7) / 8 = 13
    // bytes, padded to 16; an RGB one 10 wide needs 30, padded to 32.
    const TW_UINT32 rowBytes = (static_cast<TW_UINT32>(image_.width) * pixels->bitsPerPixel + 7) / 8;
    template_ = {TWCP_NONE, (rowBytes + 3) / 4 * 4, static_cast<TW_UINT32>(image_.width),
                 static_cast<TW_UINT32>(image_.height)};
    templateCurrent_ = true;
    return true;
}

// Describes into the member info_ first, so the application's record is written only on success.
TW_UINT16 ImageTransfer::Info(TW_IMAGEINFO& info, TW_UINT16 units, TW_UINT16& conditionCode) {
    if (!Describe(info_, units)) return Refuse(TWCC_BADCAP, conditionCode);
    info = info_;
    return TWRC_SUCCESS;
}

// A palette picture sends its own colours, indexed by position. A gray picture sends a 256-step
// ramp. Any other kind is refused with TWCC_BADCAP.
TW_UINT16 ImageTransfer::Palette8(TW_PALETTE8& palette, TW_UINT16& conditionCode) {
    if (image_.kind == kKindPalette && image_.palette) {
        std::span<const RgbTriple> colours = image_.palette->Colours();
        palette.NumColors = static_cast<TW_UINT16>(colours.size());
        palette.PaletteType = TWPA_RGB;
        for (size_t i = 0; i < colours.size(); ++i) {
            palette.Colors[i] = {static_cast<TW_UINT8>(i), colours[i].red, colours[i].green,
                                 colours[i].blue};
        }
        return TWRC_SUCCESS;
    }
    if (image_.kind == kKindGray) {
        palette.NumColors = 256;
        palette.PaletteType = TWPA_GRAY;
        for (int i = 0; i < 256; ++i) {
            const auto level = static_cast<TW_UINT8>(i);
            palette.Colors[i] = {level, level, level, level};
        }
        return TWRC_SUCCESS;
    }
    return Refuse(TWCC_BADCAP, conditionCode);
}

TW_UINT16 ImageTransfer::Native(TW_HANDLE& bitmap, TW_UINT16& conditionCode) {
    if (!HasPicture()) return Refuse(TWCC_SEQERROR, conditionCode);
    // The picture is a packed bitmap already: the application gets a copy of its bytes, from
    // the header to the last row.
    const size_t end = image_.bitsOffset + image_.stride * static_cast<size_t>(image_.height);
    // The rows must end inside the dib block and past the prefix, which the copy skips; otherwise
    // the transfer is refused as low memory.
    if (end > BlockSize(image_.dib.get()) || end <= image_.prefix) {
        return Refuse(TWCC_LOWMEMORY, conditionCode);
    }
    UniqueBlock copy(AllocateBlock(end - image_.prefix, false));
    if (!copy) return Refuse(TWCC_LOWMEMORY, conditionCode);
    std::memcpy(BlockLock(copy).Address(), BlockLock(image_.dib).Bytes() + image_.prefix,
                end - image_.prefix);
    // The application releases the bitmap with free().
    bitmap = copy.release();
    return TWRC_XFERDONE;
}

// Each call delivers the next strip. rowsDelivered_ carries the position between calls, and any
// refusal after the picture check sets it back to zero so the next transfer starts from the top.
TW_UINT16 ImageTransfer::Memory(TW_IMAGEMEMXFER& strip, TW_UINT16& conditionCode) {
    // Without a picture there are no rows to count strips in.
    if (!HasPicture()) return Refuse(TWCC_SEQERROR, conditionCode);
    TW_IMAGEINFO described;
    // The template is rebuilt when EndPicture has cleared it; the description itself is thrown
    // away.
    if (!templateCurrent_ && !Describe(described, TWUN_INCHES)) {
        return Refuse(TWCC_BADCAP, conditionCode);
    }
    // The previous source-owned strip is released at the start of each call.
    strip_.reset();
    const TW_UINT32 bytesPerRow = template_.bytesPerRow;
    const TW_UINT32 rowsLeft = template_.rows - rowsDelivered_;
    strip.Compression = template_.compression;
    strip.BytesPerRow = bytesPerRow;
    strip.Columns = template_.columns;
    strip.XOffset = 0;
    strip.YOffset = rowsDelivered_;

    uint8_t* buffer = nullptr;
    std::optional<BlockLock> lock;
    if (strip.Memory.Flags & TWMF_APPOWNS) {
        // An application buffer must hold at least one row; the strip then takes as many whole
        // rows as fit, up to the rows left.
        if (strip.Memory.Length < bytesPerRow) {
            rowsDelivered_ = 0;
            return Refuse(TWCC_BADVALUE, conditionCode);
        }
        strip.Rows = std::min(strip.Memory.Length / bytesPerRow, rowsLeft);
        if (strip.Memory.Flags & TWMF_HANDLE) {
            // The record is packed: its handle is read out before it is locked.
            const MemoryBlock handle = strip.Memory.TheMem;
            buffer = lock.emplace(handle).Bytes();
        } else {
            buffer = static_cast<uint8_t*>(strip.Memory.TheMem);
        }
        if (!buffer) {
            rowsDelivered_ = 0;
            return Refuse(TWCC_BADVALUE, conditionCode);
        }
    } else {
        // Source-owned strips are sized to whole rows under the limit. At 1000 bytes a row, 65536
        // / 1000 = 65 rows, or 65000 bytes.
        strip.Memory.Flags = TWMF_DSOWNS | TWMF_HANDLE;
        strip.Memory.Length = kStripLimit / bytesPerRow * bytesPerRow;
        if (strip.Memory.Length == 0) {
            // A row wider than the limit still travels whole, one row a strip.
            strip.Memory.Length = bytesPerRow;
        }
        strip.Rows = std::min(strip.Memory.Length / bytesPerRow, rowsLeft);
        strip_.reset(AllocateBlock(strip.Memory.Length, false));
        if (!strip_) {
            rowsDelivered_ = 0;
            return Refuse(TWCC_LOWMEMORY, conditionCode);
        }
        // The block stays owned by strip_ and is released at the next call or at EndPicture.
        strip.Memory.TheMem = strip_.get();
        buffer = lock.emplace(strip_).Bytes();
    }
    strip.BytesWritten = bytesPerRow * strip.Rows;

    const Rect rows{0, static_cast<int16_t>(rowsDelivered_), image_.width,
                    static_cast<int16_t>(rowsDelivered_ + strip.Rows)};
    image_.GetRect(buffer, static_cast<int>(bytesPerRow), rows, kFormatOwn, 1);
    // The buffer is unlocked before the row count moves on.
    lock.reset();

    rowsDelivered_ += strip.Rows;
    // The strip holding the last row ends the transfer and rewinds for the next picture.
    if (rowsDelivered_ == template_.rows) {
        rowsDelivered_ = 0;
        return TWRC_XFERDONE;
    }
    return TWRC_SUCCESS;
}

TW_UINT16 ImageTransfer::File(const char* path, uint32_t typeCode, TW_UINT16& conditionCode) {
    if (!HasPicture()) return Refuse(TWCC_SEQERROR, conditionCode);
    const std::string target(path);
    std::string temporary;
    // The temporary file is made in the target's folder so the rename replaces the target within
    // one directory. Its descriptor is closed at once because the document is written by path.
    int fd = CreateTemporaryFile(FolderOf(target), &temporary);
    if (fd < 0) return Refuse(TWCC_LOWMEMORY, conditionCode);
    CloseFile(fd);
    // The application's file keeps its permissions when it is replaced.
    struct stat existing {};
    // Only the permission bits (07777) are copied from an existing target.
    if (stat(target.c_str(), &existing) == 0) chmod(temporary.c_str(), existing.st_mode & 07777);
    // On a failed write or rename the temporary file is deleted, and either failure is reported as
    // TWCC_LOWMEMORY.
    if (!WriteDocument(image_, typeCode, temporary) || !RenamePath(temporary, target)) {
        DeletePath(temporary);
        return Refuse(TWCC_LOWMEMORY, conditionCode);
    }
    return TWRC_XFERDONE;
}

// Also rewinds the row count and marks the template stale, so the next picture is described
// afresh.
void ImageTransfer::EndPicture() {
    image_.Free();
    strip_.reset();
    templateCurrent_ = false;
    rowsDelivered_ = 0;
}
