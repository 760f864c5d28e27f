// The picture codec's exports: the decoder of the camera's own picture format and the
// thumbnail converter, under the names the camera software gave them.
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
