// The thumbnail converters: YCbCr planes or ready samples from the camera, to samples, to a
// packed bitmap and a BMP file.
#include "codec/thumbnail.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    UniqueBlock input = BlockOf(data, size);
    if (!input) return 0;
    UniqueBlock rgb = ThumbnailYccToRgb(input.get());
    ThumbnailRgbToDib(input.get());
    if (rgb) ThumbnailRgbToDib(rgb.get());
    BlockLock bytes(input);
    ToneMapReadyThumbnail(bytes.Bytes(), size);
    NPXMemoryFile file;
    WriteThumbnailBmp(&file, bytes.Bytes(), size);
    return 0;
}
