/*
 * Drives one TWAIN data source through its entry point. It opens the source, sets the transfer
 * mechanism and enables it, then waits on notifications until the source asks to be closed. Each
 * MSG_XFERREADY makes the Session take every pending image by native, memory or file transfer and
 * write it as picture-NNN.bmp in the folder. The Session keeps the application and source
 * identities used for every call, and the counter that numbers the files. Disabling and closing
 * happen last, and the return status is 0 only if every transfer succeeded.
 */
#include "tools/twainhost/acquire.h"

#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "tools/twainhost/bitmap_file.h"
#include "tools/twainhost/host_identity.h"
#include "tools/twainhost/notifications.h"

namespace {


class Session {
public:
    // A trailing slash is added so that paths can be joined by concatenation. An empty folder
    // stays empty, so the files land in the working directory.
    Session(DSENTRYPROC entry, std::FILE* out, const std::string& folder)
        : entry_(entry), out_(out), folder_(folder.empty() || folder.back() == '/' ? folder
                                                                                  : folder + "/") {
        app_ = HostIdentity(9);
    }

    TW_UINT16 Call(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data) {
        return entry_(&app_, dg, dat, msg, data);
    }

    // MSG_GET fills in the source identity, which then gets kSourceId. A copy goes to MSG_OPENDS
    // so that whatever the call writes back does not change source_.
    bool Open() {
        if (Call(DG_CONTROL, DAT_IDENTITY, MSG_GET, &source_) != TWRC_SUCCESS) return false;
        source_.Id = kSourceId;
        TW_IDENTITY passed = source_;
        return Call(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &passed) == TWRC_SUCCESS;
    }

    bool SetMechanism(AcquireMechanism mechanism) {
        TW_UINT16 value = mechanism == AcquireMechanism::kMemory ? TWSX_MEMORY
                          : mechanism == AcquireMechanism::kFile ? TWSX_FILE
                                                                  : TWSX_NATIVE;
        // The capability container is heap memory, as TW_CAPABILITY expects, and it is freed right
        // after the call whether the call succeeded or not.
        auto* one = static_cast<TW_ONEVALUE*>(std::calloc(1, sizeof(TW_ONEVALUE)));
        if (!one) return false;
        one->ItemType = TWTY_UINT16;
        one->Item = value;
        TW_CAPABILITY cap{ICAP_XFERMECH, TWON_ONEVALUE, one};
        TW_UINT16 rc = Call(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &cap);
        std::free(one);
        return rc == TWRC_SUCCESS;
    }

    bool UserInterface(TW_UINT16 msg) {
        // This shows the source's own interface (ShowUI TRUE), non-modal, with no parent window.
        TW_USERINTERFACE ui{TWTRUE, TWFALSE, nullptr};
        return Call(DG_CONTROL, DAT_USERINTERFACE, msg, &ui) == TWRC_SUCCESS;
    }

    void Close() {
        TW_IDENTITY passed = source_;
        Call(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &passed);
    }

    // Takes every pending picture; false when one could not be taken.
    bool TransferAll(AcquireMechanism mechanism) {
        bool ok = true;
        for (;;) {
            TW_IMAGEINFO info{};
            if (Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info) != TWRC_SUCCESS) {
                std::fprintf(out_, "acquire: no image information\n");
                ok = false;
            } else {
                std::string path = NextPath();
                bool saved = mechanism == AcquireMechanism::kNative ? Native(path)
                             : mechanism == AcquireMechanism::kMemory ? Memory(info, path)
                                                                      : File(path);
                std::fprintf(out_, saved ? "acquire: saved %s %dx%d\n" : "acquire: failed %s\n",
                             path.c_str(), info.ImageWidth, info.ImageLength);
                ok = ok && saved;
            }
            std::fflush(out_);
            TW_PENDINGXFERS pending{};
            if (Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending) != TWRC_SUCCESS ||
                pending.Count == 0) {
                return ok;
            }
        }
    }

    // NextPath increments this counter before each transfer, so it counts failed transfers too.
    int Saved() const { return saved_; }

private:
    std::string NextPath() {
        char name[32];
        std::snprintf(name, sizeof name, "picture-%03d.bmp", ++saved_);
        return folder_ + name;
    }

    bool Native(const std::string& path) {
        TW_HANDLE bitmap = nullptr;
        // Only TWRC_XFERDONE with a non-null handle counts as a delivered bitmap.
        if (Call(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &bitmap) != TWRC_XFERDONE || !bitmap) {
            return false;
        }
        // The packed bitmap is the application's, released with free().
        std::unique_ptr<void, decltype(&std::free)> owned(bitmap, &std::free);
        // malloc_usable_size gives the size of the block, which can be larger than the bitmap
        // itself.
        return WritePackedBitmap(path, static_cast<const uint8_t*>(bitmap),
                                 malloc_usable_size(bitmap));
    }

    bool Memory(const TW_IMAGEINFO& info, const std::string& path) {
        if (info.ImageWidth <= 0 || info.ImageLength <= 0) return false;
        TW_SETUPMEMXFER setup{};
        if (Call(DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &setup) != TWRC_SUCCESS) return false;
        TW_PALETTE8 palette{};
        // A palette is requested only for 8 bits or fewer, and its result is not checked. A failed
        // request leaves the zeroed palette.
        if (info.BitsPerPixel <= 8) Call(DG_IMAGE, DAT_PALETTE8, MSG_GET, &palette);
        // One buffer is reused for every strip; it is at least the source's minimum and at least
        // its preferred size.
        const uint32_t size = std::max<uint32_t>(setup.Preferred, setup.MinBufSize);
        std::unique_ptr<void, decltype(&std::free)> buffer(std::malloc(size), &std::free);
        if (!buffer) return false;
        std::vector<uint8_t> rows;
        uint32_t bytesPerRow = 0;
        for (;;) {
            TW_IMAGEMEMXFER strip{};
            strip.Memory = {TWMF_APPOWNS | TWMF_HANDLE, size, buffer.get()};
            TW_UINT16 rc = Call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &strip);
            if (rc != TWRC_SUCCESS && rc != TWRC_XFERDONE) return false;
            // Every strip must fit the buffer and keep the row width of the first strip.
            if (strip.BytesWritten > size ||
                (bytesPerRow && strip.BytesPerRow != bytesPerRow)) {
                return false;
            }
            bytesPerRow = strip.BytesPerRow;
            const auto* p = static_cast<const uint8_t*>(buffer.get());
            rows.insert(rows.end(), p, p + strip.BytesWritten);
            if (rc == TWRC_XFERDONE) break;
        }
        // The total must be a whole image. For example, 24 bytes per row and 6 rows must give
        // exactly 144 bytes.
        if (rows.size() != size_t(bytesPerRow) * info.ImageLength) return false;
        return WriteStrips(path, info, palette, rows, bytesPerRow);
    }

    bool File(const std::string& path) {
        TW_SETUPFILEXFER setup{};
        // The name must fit FileName together with its terminating zero.
        if (path.size() >= sizeof setup.FileName) return false;
        std::strcpy(setup.FileName, path.c_str());
        setup.Format = TWFF_BMP;
        if (Call(DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &setup) != TWRC_SUCCESS) return false;
        return Call(DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, nullptr) == TWRC_XFERDONE;
    }

    DSENTRYPROC entry_;
    std::FILE* out_;
    std::string folder_;
    TW_IDENTITY app_{};
    TW_IDENTITY source_{};
    int saved_ = 0;
};

}  // namespace

int Acquire(DSENTRYPROC entry, AcquireMechanism mechanism, const std::string& folder,
            std::FILE* out) {
    Session session(entry, out, folder);
    if (!session.Open()) {
        std::fprintf(out, "acquire: the source cannot be opened\n");
        return 1;
    }
    if (!session.SetMechanism(mechanism) || !session.UserInterface(MSG_ENABLEDS)) {
        std::fprintf(out, "acquire: the source cannot be enabled\n");
        session.Close();
        return 1;
    }
    std::fprintf(out, "acquire: enabled, waiting\n");
    std::fflush(out);
    bool ok = true;
    for (;;) {
        TW_UINT16 msg = NextNotification();
        if (msg == MSG_XFERREADY) {
            std::fprintf(out, "acquire: MSG_XFERREADY\n");
            // The transfer is called before ok is tested, so it still runs after an earlier
            // failure.
            ok = session.TransferAll(mechanism) && ok;
        } else if (msg == MSG_CLOSEDSREQ) {
            std::fprintf(out, "acquire: MSG_CLOSEDSREQ\n");
            break;
        }
        std::fflush(out);
    }
    // Disabling and closing happen on every exit from the loop, whatever the transfers returned.
    session.UserInterface(MSG_DISABLEDS);
    session.Close();
    std::fprintf(out, "acquire: %d pictures\n", session.Saved());
    std::fflush(out);
    return ok ? 0 : 1;
}
