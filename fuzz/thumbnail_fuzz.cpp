// The thumbnail converters: YCbCr planes or ready samples from the camera, to samples, to a
// packed bitmap and a BMP file.
#include "codec/thumbnail.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemoryBlock input = BlockOf(data, size);
    if (!input) return 0;
    UniqueBlock rgb(ThumbnailYccToRgb(input));
    FreeBlock(ThumbnailRgbToDib(input));
    if (rgb) FreeBlock(ThumbnailRgbToDib(rgb.get()));
    ToneMapReadyThumbnail(static_cast<uint8_t*>(LockBlock(input)), size);
    NPXMemoryFile file;
    WriteThumbnailBmp(&file, static_cast<const uint8_t*>(LockBlock(input)), size);
    FreeBlock(input);
    return 0;
}
