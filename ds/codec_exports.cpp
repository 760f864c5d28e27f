// The picture codec's exports: the decoder of the camera's own picture format, the
// thumbnail converter and the camera-file loader, under the names the camera software gave
// them.
#include "codec/cam_file.h"
#include "codec/picture_codec.h"
#include "codec/thumbnail.h"
#include "common/progress.h"
#include "ds/export.h"

// The progress callback is taken and not used: the decode reports no progress.
DORVELT_EXPORT MemoryBlock GetCodeBmpM(MemoryBlock picture, CProgressFunction*) {
    // An application's block has no size this library may ask for: it is read by its contents.
    return DecodeCamPictureAsStated(static_cast<const uint8_t*>(picture)).release();
}

DORVELT_EXPORT MemoryBlock ConvertThumbnailRGBToDIB(MemoryBlock rgb) {
    return ThumbnailSamplesToDib(static_cast<const uint8_t*>(rgb)).release();
}

// The block is the caller's, freed with free().
DORVELT_EXPORT MemoryBlock LoadImageData(const char* path) {
    return LoadCamPictureData(path).release();
}
