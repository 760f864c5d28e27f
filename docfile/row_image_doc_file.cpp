/*
 * Moves a picture between a RasterImage and a row format's hooks. Read and Write open the file and
 * call the begin hook, then for each listed destination run a format-begin hook, a loop over
 * blocks of BlockHeight rows and a format-end hook. On the way, pixel kind is converted through a
 * KindView and, when writing, size through a ScaledView. The file closes and the end hook runs on
 * every return after its own opening step succeeded. ReadInfo and LoadPreview open the file for
 * one header or thumbnail read, close it at once and report through SetState inside Guarded.
 */
#include "docfile/row_image_doc_file.h"

#include <algorithm>
#include <new>

#include "raster/dib_raster.h"
#include "raster/kind_view.h"
#include "raster/scaled_view.h"

namespace {

// Runs a format's end hook when an operation leaves after its begin hook succeeded, so the
// format's buffers go with it on every path.
template <class End>
class EndHook {
public:
    explicit EndHook(End e) : end(e) {}
    // The end hook runs unconditionally, and callers create this only after the begin hook
    // succeeded, so a failed begin is never ended.
    ~EndHook() { end(); }
    EndHook(const EndHook&) = delete;
    EndHook& operator=(const EndHook&) = delete;

private:
    End end;
};

// How a destination's rows move to or from the image: the pixel kind they are in (-1 for
// layouts that go as they are), and the channel set.
struct RowLayout {
    PixelKind kind;
    ChannelFormat format;
};

// Picks the pixel kind from the destination's bits; 8-bit rows that are neither palette nor grey,
// and any depth not listed, get -1 with the channel set taken from the row code.
RowLayout LayoutFor(const ImageFormat& d, int16_t rowCode) {
    switch (d.bitsPerPixel) {
        case 1:
            return {kKindBilevel, kFormatOne};
        case 8:
            if (d.colorType == kColorPalette) return {kKindPalette, kFormatOne};
            if (d.colorType == kColorGray) return {kKindGray, kFormatOne};
            break;
        case 24:
            return {kKindRgb, kFormatThree};
        case 32:
            return {kKindFourChannel, kFormatFour};
    }
    // Only a row code equal to kFormatThree or kFormatFour picks that set, so for example 16-bit
    // rows with any other code move as one channel.
    return {-1, rowCode == kFormatThree  ? kFormatThree
                : rowCode == kFormatFour ? kFormatFour
                                         : kFormatOne};
}

// The image as it meets the rows: itself, or `view` converting between its kind and the rows'.
// Returns nullptr when the view cannot be made.
RasterImage* Present(RasterImage& image, const RowLayout& layout, const PaletteDescription& rows,
                     int mode, std::unique_ptr<Palette>& palette, KindView& view) {
    if (layout.kind < 0) return &image;
    // Only palette rows convert against a palette, built from the row description; every other
    // kind passes nullptr.
    palette.reset();
    if (layout.kind == kKindPalette) {
        palette = MakePalette(rows);
        if (!palette) return nullptr;
    }
    // When the image already has the rows' kind, it is used directly and the view stays unset.
    if (!NeedsConversion(image, layout.kind, palette.get())) return &image;
    // A view that cannot be made gives nullptr, which both callers report as ImageNoMemory.
    return view.Init(image, layout.kind, palette.get(), mode) == kImageOk ? &view : nullptr;
}

// A block of rows for one destination; four thirds when a mask plane rides with 24-bit rows.
std::unique_ptr<uint8_t[]> AllocateBlockRows(const ImageFormat& d, int16_t rowCode, int rows) {
    size_t bytes = static_cast<size_t>(rows) * d.bytesPerRow;
    // A mask plane with 24-bit rows adds a fourth byte for every three, so 64 rows of 1920 bytes
    // take 163840 bytes instead of 122880.
    if (d.bitsPerPixel == 24 && (rowCode & kFormatMask)) bytes = bytes * 4 / 3;
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[bytes]);
}

// A destination the image can fill or take: rows of at least the pixels the channel set holds.
bool UsableDestination(const ImageFormat& d, ChannelFormat format) {
    if (d.width < 1 || d.height < 1 || d.bytesPerRow < 1) return false;
    int32_t needed =
        d.bitsPerPixel == 1 ? RowBytes(1, d.width) : d.width * BytesPerPixel(format);
    return d.bytesPerRow >= needed;
}

}  // namespace

int BlockHeight(int32_t bytesPerRow) {
    // A bytesPerRow below 1 counts as 1, and the quotient is at least 1. The loop keeps the
    // largest power of two not above it, up to 128; for 1920 bytes, 131072 / 1920 is 68, giving
    // 64.
    int rows = std::max(1, 0x20000 / std::max(1, bytesPerRow));
    int power = 1;
    while (power * 2 <= rows && power < 128) power *= 2;
    return power;
}

int NPXRowImageDocFile::Read(RasterImage* sink, CProgressFunction* progress) {
    return Guarded([&] {
        ProgressScope scope(progress);
        // FileCloser is created only after a successful open, so a failed open closes nothing.
        if (!file || !file->Open(modeRead)) return SetState(ImageOpenFailed);
        FileCloser closer(file);
        TransferRequest request;
        PaletteDescription filePalette;  // lets rows of another kind be converted for the sink
        request.palette = &filePalette;
        request.fileHandle = file->GetHandle();
        // A failing ReadBegin returns before the end hook exists, so ReadEnd is not called for it.
        if (ReadBegin(&request) < 0) return SetState(ImageBadFile);
        EndHook end([&] { ReadEnd(&request); });
        // A missing sink is checked after the begin hook, so ReadEnd still runs.
        if (!sink) return SetState(ImageSinkFailed);
        // The hook's count is clamped to the request's destination slots; a negative count reads
        // nothing and still ends in ImageOK.
        int count = std::clamp<int>(request.destinationCount, 0, kMaxDestinations);
        for (int k = 0; k < count; ++k) {
            request.current = static_cast<int16_t>(k);
            // An extra plane goes only to an image that keeps such a channel: given to the
            // picture's own channels it would overwrite the picture.
            if ((request.rowCodes[k] & kPlaneRowCodes) && !(sink->channels & request.rowCodes[k]))
                continue;
            // The destination's layout is read only after ReadFormatBegin returns. Any early
            // return from here on skips ReadFormatEnd, and only ReadEnd runs.
            if (ReadFormatBegin(&request) < 0) return SetState(ImageBadFile);
            const ImageFormat& d = request.destinations[k];
            const RowLayout layout = LayoutFor(d, request.rowCodes[k]);
            if (!UsableDestination(d, layout.format)) return SetState(ImageBadFile);
            std::unique_ptr<Palette> rowsPalette;
            KindView view;
            RasterImage* target =
                Present(*sink, layout, filePalette, kReduceDiffusion, rowsPalette, view);
            if (!target) return SetState(ImageNoMemory);
            int blockRows = BlockHeight(d.bytesPerRow);
            auto rows = AllocateBlockRows(d, request.rowCodes[k], blockRows);
            if (!rows) return SetState(ImageNoMemory);
            for (int first = 0; first < d.height; first += blockRows) {
                int n = std::min(blockRows, d.height - first);
                request.rows = rows.get();
                request.firstRow = static_cast<int16_t>(first);
                request.rowCount = static_cast<int16_t>(n);
                int16_t result = ReadRows(&request);
                if (result == kHookCancelled) return SetState(ImageCancelled);
                if (result < 0) return SetState(ImageBadFile);
                Rect rect{0, static_cast<int16_t>(first), d.width, static_cast<int16_t>(first + n)};
                // Rows are put with the destination's own stride, and any nonzero result fails the
                // read.
                if (target->PutRect(rows.get(), d.bytesPerRow, rect, layout.format, 1, 0))
                    return SetState(ImageSinkFailed);
                // With 150 rows in blocks of 64, the reports are 42, 85 and 100, and ShouldStop is
                // asked once per block.
                scope.Report((first + n) * 100 / d.height);
                if (scope.ShouldStop()) return SetState(ImageCancelled);
            }
            if (ReadFormatEnd(&request) < 0) return SetState(ImageBadFile);
        }
        return SetState(ImageOK);
    });
}

int NPXRowImageDocFile::Write(RasterImage* source, CProgressFunction* progress) {
    return Guarded([&] {
        ProgressScope scope(progress);
        // Checked before the file is created, so a refused picture leaves no file behind.
        if (!source || width < 1 || height < 1) return SetState(ImageBadFile);
        TransferRequest request;
        PaletteDescription requestPalette;
        request.palette = &requestPalette;
        ImageFormat& s = request.source;
        // Bilevel and grey pictures are offered to the format as 24-bit rows of their colour type.
        // Only palette pictures go as 8 bits, with the document's palette copied into the request
        // and its count clamped to the description's entries.
        switch (colorModel) {
            case kKindRgb:
                s.colorType = kColorRgb;
                s.bitsPerPixel = 24;
                break;
            case kKindBilevel:
                s.colorType = kColorBilevel;
                s.bitsPerPixel = 24;
                break;
            case kKindGray:
                s.colorType = kColorGray;
                s.bitsPerPixel = 24;
                break;
            case kKindPalette:
                if (!palette) return SetState(ImageBadFile);
                s.colorType = kColorPalette;
                s.bitsPerPixel = 8;
                requestPalette.type = kColorPalette;
                requestPalette.count = std::clamp<int16_t>(palette->count, 0, kPaletteDescriptionEntries);
                std::copy_n(palette->entries.begin(), requestPalette.count, requestPalette.entries);
                break;
            default:
                return SetState(ImageUnsupported);
        }
        s.width = width;
        s.height = height;
        s.xResolution = xResolution;
        s.yResolution = yResolution;
        s.bytesPerRow = RowBytes(s.bitsPerPixel, width);
        request.options = saveOptions;

        // The file is created only here, after every check that needs no file.
        if (!file || !file->Open(modeCreate | modeReadWrite)) return SetState(ImageOpenFailed);
        FileCloser closer(file);
        request.fileHandle = file->GetHandle();
        if (WriteBegin(&request) < 0) return SetState(ImageBadFile);
        EndHook end([&] { WriteEnd(&request); });
        int count = std::clamp<int>(request.destinationCount, 0, kMaxDestinations);
        for (int k = 0; k < count; ++k) {
            request.current = static_cast<int16_t>(k);
            const ImageFormat& d = request.destinations[k];
            const RowLayout layout = LayoutFor(d, request.rowCodes[k]);
            if (!UsableDestination(d, layout.format)) return SetState(ImageBadFile);
            // A destination of another size (a thumbnail, a picture stored at another
            // resolution) takes the picture scaled to it.
            RasterImage* sized = source;
            ScaledView scaled;
            if (d.width != source->width || d.height != source->height) {
                if (scaled.Init(*source, d.width, d.height) != kImageOk) return SetState(ImageNoMemory);
                sized = &scaled;
            }
            // Pictures of another kind are converted; colour for an 8-bit file is reduced to
            // the request's palette by the destination's reduction mode.
            std::unique_ptr<Palette> rowsPalette;
            KindView view;
            // The destination's reduction mode chooses how colour is reduced when the rows are
            // palette rows.
            RasterImage* from = Present(*sized, layout, requestPalette,
                                        request.reductionModes[k], rowsPalette, view);
            if (!from) return SetState(ImageNoMemory);
            // WriteFormatBegin runs after the view is made, so a picture that cannot be presented
            // fails before the format starts this destination.
            int blockRows = BlockHeight(d.bytesPerRow);
            if (WriteFormatBegin(&request) < 0) return SetState(ImageBadFile);
            auto rows = AllocateBlockRows(d, request.rowCodes[k], blockRows);
            if (!rows) return SetState(ImageNoMemory);
            for (int first = 0; first < d.height; first += blockRows) {
                int n = std::min(blockRows, d.height - first);
                Rect rect{0, static_cast<int16_t>(first), d.width, static_cast<int16_t>(first + n)};
                // Rows come from the scaled or converted image when one was made, and a nonzero
                // result is ImageSourceFailed.
                if (from->GetRect(rows.get(), d.bytesPerRow, rect, layout.format, 1))
                    return SetState(ImageSourceFailed);
                request.rows = rows.get();
                request.firstRow = static_cast<int16_t>(first);
                request.rowCount = static_cast<int16_t>(n);
                int16_t result = WriteRows(&request);
                if (result == kHookCancelled) return SetState(ImageCancelled);
                if (result < 0) return SetState(ImageBadFile);
                scope.Report((first + n) * 100 / d.height);
                if (scope.ShouldStop()) return SetState(ImageCancelled);
            }
            if (WriteFormatEnd(&request) < 0) return SetState(ImageBadFile);
        }
        return SetState(ImageOK);
    });
}

int NPXRowImageDocFile::ReadInfo() {
    return Guarded([&] {
        // The file is closed right after the header read rather than by a FileCloser, and no begin
        // or end hook runs.
        if (!file || !file->Open(modeRead)) return SetState(ImageOpenFailed);
        ImageFormat description;
        PaletteDescription found;
        TransferRequest request;
        request.palette = &found;
        int16_t ok = ReadHeader(file->GetHandle(), &description, &request);
        file->Close();
        // A zero result, or a header with no width or height, counts as a bad file.
        if (!ok || description.width < 1 || description.height < 1) return SetState(ImageBadFile);
        int32_t model;
        switch (description.colorType) {
            case kColorRgb: model = kKindRgb; break;
            case kColorBilevel: model = kKindBilevel; break;
            case kColorGray: model = kKindGray; break;
            case kColorPalette: model = kKindPalette; break;
            default: return SetState(ImageUnsupported);
        }
        // The palette is built before any member changes, so any failure leaves the earlier
        // description in place.
        std::unique_ptr<Palette> newPalette;
        if (model == kKindPalette) {
            newPalette = MakePalette(found);
            if (!newPalette) return SetState(ImageNoMemory);
        }
        width = description.width;
        height = description.height;
        xResolution = description.xResolution;
        yResolution = description.yResolution;
        colorModel = model;
        palette = std::move(newPalette);
        return SetState(ImageOK);
    });
}

int NPXRowImageDocFile::LoadPreview() {
    return Guarded([&] {
        // The preview flag is set and the old image dropped first, so any failure leaves the
        // document with no image.
        previewFlag = 1;
        image.reset();
        if (!file || !file->Open(modeRead)) return SetState(ImageOpenFailed);
        ImageFormat format;
        UniqueBlock block;
        int16_t found = ReadThumbnail(file->GetHandle(), &format, &block);
        file->Close();
        if (!found) return SetState(ImageBadFile);
        // Only 24-bit colour and 8-bit thumbnails are taken; for example, 16 bits gives
        // ImageUnsupported.
        if (format.bitsPerPixel != 24 && format.bitsPerPixel != 8) return SetState(ImageUnsupported);
        int bytesPerPixel = format.bitsPerPixel / 8;
        // The block must hold tightly packed rows; a 4 by 3 thumbnail at 24 bits needs 36 bytes,
        // so a 20-byte block is a bad file.
        if (!block || format.width < 1 || format.height < 1 ||
            BlockSize(block.get()) <
                static_cast<size_t>(format.width) * format.height * bytesPerPixel)
            return SetState(ImageBadFile);
        std::unique_ptr<DibRaster> thumbnail(new (std::nothrow) DibRaster);
        if (!thumbnail) return SetState(ImageNoMemory);
        // Eight-bit thumbnails are grey levels.
        PixelKind kind = bytesPerPixel == 3 ? kKindRgb : kKindGray;
        if (thumbnail->Create(kind, format.width, format.height, nullptr))
            return SetState(ImagePreviewFailed);
        Rect whole{0, 0, format.width, format.height};
        // The stride is the width times bytes per pixel, matching the tight packing ReadThumbnail
        // hands over.
        if (thumbnail->PutRect(BlockLock(block).Bytes(), format.width * bytesPerPixel, whole,
                               bytesPerPixel == 3 ? kFormatThree : kFormatOne, 1, 0))
            return SetState(ImagePreviewFailed);
        // The image is replaced only when every step succeeded.
        image = std::move(thumbnail);
        return SetState(ImageOK);
    });
}
