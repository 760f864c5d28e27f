// twainhost's transfer commands: image information, palette, the native, memory and file
// transfers, the end of a picture, and waiting for the source's notification.
#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "tools/twainhost/bitmap_file.h"
#include "tools/twainhost/notifications.h"
#include "tools/twainhost/twain_host.h"
#include "tools/twainhost/twain_names.h"

namespace {

// Used by the wait command when no number of seconds is given.
constexpr int kDefaultWaitSeconds = 60;

// Shows a fixed-point value exactly. For example, Whole 300 with Frac 32768 prints as
// "300+32768/65536", and with Frac 0 as just "300".
std::string Fix(TW_FIX32 value) {
    return std::to_string(value.Whole) + (value.Frac ? "+" + std::to_string(value.Frac) + "/65536" : "");
}

}  // namespace

bool TwainHost::ImageInfo(TW_IMAGEINFO* out) {
    TW_IMAGEINFO info{};
    // When called for the info command (out is null), a failure still counts as a handled command.
    // When a caller asks for the record, false tells it to give up.
    if (Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info) != TWRC_SUCCESS) return out == nullptr;
    std::fprintf(out_, "  %dx%d resolution %s,%s PixelType %d SamplesPerPixel %d BitsPerPixel %d "
                 "BitsPerSample",
                 info.ImageWidth, info.ImageLength, Fix(info.XResolution).c_str(),
                 Fix(info.YResolution).c_str(), info.PixelType, info.SamplesPerPixel,
                 info.BitsPerPixel);
    // BitsPerSample is a fixed array, and every element is printed, used or not.
    for (TW_INT16 bits : info.BitsPerSample) std::fprintf(out_, " %d", bits);
    std::fprintf(out_, " Planar %d Compression %u\n", info.Planar, info.Compression);
    if (out) *out = info;
    return true;
}

bool TwainHost::Palette(TW_PALETTE8* out) {
    TW_PALETTE8 palette{};
    if (Call(DG_IMAGE, DAT_PALETTE8, MSG_GET, &palette) != TWRC_SUCCESS) return out == nullptr;
    std::fprintf(out_, "  NumColors %u PaletteType %u", palette.NumColors, palette.PaletteType);
    // Only the first four entries are printed, followed by " ..." when there are more.
    for (int i = 0; i < palette.NumColors && i < 4; ++i) {
        const TW_ELEMENT8& e = palette.Colors[i];
        std::fprintf(out_, " [%u %u %u %u]", e.Index, e.Channel1, e.Channel2, e.Channel3);
    }
    std::fprintf(out_, "%s\n", palette.NumColors > 4 ? " ..." : "");
    if (out) *out = palette;
    return true;
}

bool TwainHost::Native(std::istringstream& args) {
    std::string path;
    if (!(args >> path)) return false;
    TW_HANDLE bitmap = nullptr;
    // Any return other than TWRC_XFERDONE, or a null handle, saves nothing. The command still
    // counts as valid.
    if (Call(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &bitmap) != TWRC_XFERDONE || !bitmap) {
        return true;
    }
    // The header says how much of the block is the bitmap, within what the allocator holds;
    // the block is ours to free.
    bool written =
        WritePackedBitmap(path, static_cast<const uint8_t*>(bitmap), malloc_usable_size(bitmap));
    std::free(bitmap);
    std::fprintf(out_, "  %s %s\n", written ? "wrote" : "cannot write", path.c_str());
    return true;
}

bool TwainHost::Memory(std::istringstream& args) {
    std::string path, bufferText = "65536";
    if (!(args >> path)) return false;
    args >> bufferText;
    // With "ds", no buffer is passed and the source supplies Memory itself. Otherwise a number
    // must be given, or the command is rejected.
    const bool sourceOwned = bufferText == "ds";
    auto bufferSize = sourceOwned ? std::optional<unsigned>(0) : ParseNumber(bufferText);
    if (!bufferSize) return false;
    TW_IMAGEINFO info{};
    TW_PALETTE8 palette{};
    // Image information, and for palette pictures the palette, are fetched before the strips,
    // because WriteStrips needs them.
    if (!ImageInfo(&info)) return true;
    if (info.PixelType == TWPT_PALETTE && !Palette(&palette)) return true;

    std::vector<uint8_t> rows;
    std::vector<uint8_t> buffer(sourceOwned ? 0 : *bufferSize);
    uint32_t bytesPerRow = 0;
    int strips = 0;
    // Strips are fetched while the source returns TWRC_SUCCESS. TWRC_XFERDONE delivers the last
    // one and ends the loop. For example, SUCCESS, SUCCESS, XFERDONE gives strips = 3.
    for (TW_UINT16 rc = TWRC_SUCCESS; rc == TWRC_SUCCESS; ++strips) {
        TW_IMAGEMEMXFER strip{};
        // The application owns the buffer, and the same buffer is reused for every strip.
        if (!sourceOwned) strip.Memory = {TWMF_APPOWNS, *bufferSize, buffer.data()};
        rc = Call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &strip);
        // Any other return abandons the picture, and no file is written.
        if (rc != TWRC_SUCCESS && rc != TWRC_XFERDONE) return true;
        std::fprintf(out_, "  strip YOffset %u Rows %u BytesPerRow %u BytesWritten %u Length %u\n",
                     strip.YOffset, strip.Rows, strip.BytesPerRow, strip.BytesWritten,
                     strip.Memory.Length);
        // The BytesPerRow of the last strip is the one used for the whole picture.
        bytesPerRow = strip.BytesPerRow;
        const auto* p = static_cast<const uint8_t*>(strip.Memory.TheMem);
        // Strips are appended in the order received. YOffset is printed but not used to place the
        // rows.
        rows.insert(rows.end(), p, p + strip.BytesWritten);
    }
    bool written = WriteStrips(path, info, palette, rows, bytesPerRow);
    std::fprintf(out_, "  %s %s from %d strips\n", written ? "wrote" : "cannot write", path.c_str(),
                 strips);
    return true;
}

bool TwainHost::File(std::istringstream& args) {
    std::string path, format = "bmp";
    if (!(args >> path)) return false;
    args >> format;
    // 0xFFFF marks a format word other than bmp, tif or jpg, and such a command is rejected.
    TW_UINT16 code = format == "bmp" ? TWFF_BMP : format == "tif" ? TWFF_TIFF
                     : format == "jpg" ? TWFF_JFIF : 0xFFFF;
    if (code == 0xFFFF) return false;
    TW_SETUPFILEXFER setup{};
    // The copy stops one byte short of the field, and that last byte stays zero from the zeroed
    // record.
    std::strncpy(setup.FileName, path.c_str(), sizeof setup.FileName - 1);
    setup.Format = code;
    if (Call(DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &setup) != TWRC_SUCCESS) return true;
    // The file transfer sends no data record. Only TWRC_XFERDONE is reported as a written file.
    if (Call(DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, nullptr) == TWRC_XFERDONE) {
        std::fprintf(out_, "  wrote %s\n", path.c_str());
    }
    return true;
}

// Serves both "end" (MSG_ENDXFER) and "reset" (MSG_RESET). Count is printed signed, so an unknown
// count of -1 shows as -1.
bool TwainHost::EndTransfer(TW_UINT16 msg) {
    TW_PENDINGXFERS pending{};
    if (Call(DG_CONTROL, DAT_PENDINGXFERS, msg, &pending) == TWRC_SUCCESS) {
        std::fprintf(out_, "  Count %d\n", static_cast<TW_INT16>(pending.Count));
    }
    return true;
}

bool TwainHost::Wait(std::istringstream& args) {
    std::string msgName = "MSG_XFERREADY";
    int seconds = kDefaultWaitSeconds;
    // A word that is missing keeps its default: MSG_XFERREADY and 60 seconds.
    args >> msgName >> seconds;
    auto msg = ValueOf(NameKind::kMsg, msgName);
    if (!msg) return false;
    // Flushed before blocking, so the output so far appears before any "notified" line from the
    // relay thread.
    std::fflush(out_);
    if (!WaitForNotification(static_cast<TW_UINT16>(*msg), seconds)) {
        std::fprintf(out_, "  no %s within %d s\n", msgName.c_str(), seconds);
    }
    return true;
}
