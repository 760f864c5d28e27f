// Camera pictures in the CAM format, as GetCodeBmpM and the camera link decode them; and the
// same data as picture data of any kind written to a file, as a camera transfer is.
#include "codec/picture_codec.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DecodeCamPictureData(data, size);
    NPXMemoryFile file;
    WritePictureFile(&file, data, size);
    return 0;
}
