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
    return DecodeCamPicture(picture);
}

DORVELT_EXPORT MemoryBlock ConvertThumbnailRGBToDIB(MemoryBlock rgb) {
    return ThumbnailRgbToDib(rgb);
}

// The block is the caller's, freed with free().
DORVELT_EXPORT MemoryBlock LoadImageData(const char* path) { return LoadCamPictureData(path); }
