// Feeds arbitrary bytes to the TIFF document as a file: the header, the description, the
// whole picture, every extra plane through the hooks, and the thumbnail preview.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "docfile/disk_file.h"
#include "docfile/tiff_doc_file.h"
#include "raster/dib_raster.h"

namespace {

// One in-memory file for the whole run, reached by a path as a disk file is.
int InputFile() {
    static const int fd = memfd_create("tiff-fuzz", 0);
    return fd;
}

void ReadEveryDestination(NPXTiffImageDocFile& doc, NPXFile& file) {
    if (!file.Open(modeRead)) return;
    TransferRequest request;
    PaletteDescription palette;
    request.palette = &palette;
    request.fileHandle = file.GetHandle();
    if (doc.ReadBegin(&request) == 0) {
        for (int k = 0; k < request.destinationCount && k < kMaxDestinations; ++k) {
            request.current = static_cast<int16_t>(k);
            if (doc.ReadFormatBegin(&request) != 0) break;
            const ImageFormat& d = request.destinations[k];
            std::vector<uint8_t> row(static_cast<size_t>(d.bytesPerRow > 0 ? d.bytesPerRow : 1));
            for (int y = 0; y < d.height && y < 64; ++y) {
                request.rows = row.data();
                request.firstRow = static_cast<int16_t>(y);
                request.rowCount = 1;
                if (doc.ReadRows(&request) < 0) break;
            }
            doc.ReadFormatEnd(&request);
        }
    }
    doc.ReadEnd(&request);
    file.Close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int fd = InputFile();
    if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
    NPXDiskFile file("/proc/self/fd/" + std::to_string(fd));
    NPXTiffImageDocFile doc;
    doc.AttachFile(&file);
    if (doc.EnsureInfo(0) == 0) {
        DibRaster image;
        if (image.Create(doc.GetColorModel(), doc.GetWidth(), doc.GetHeight(), doc.GetPalette()) == 0)
            doc.Read(&image, nullptr);
    }
    doc.LoadPreview();
    NPXTiffImageDocFile hooks;
    ReadEveryDestination(hooks, file);
    return 0;
}
