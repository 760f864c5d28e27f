// Headed JPEG scans from the camera wrapped into JFIF files, and the files read back as the
// window would read them.
#include "codec/picture_codec.h"
#include "docfile/jpeg_doc_file.h"
#include "fuzz/document_reading.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    UniqueBlock scan = BlockOf(data, size);
    if (!scan) return 0;
    UniqueBlock wrapped = WrapJpegScan(scan.get());
    if (!wrapped) return 0;
    const auto wrappedSize = static_cast<uint32_t>(BlockSize(wrapped.get()));
    NPXMemoryFile file(std::move(wrapped), wrappedSize);
    NPXJPEGImageDocFile doc;
    doc.AttachFile(&file);
    ReadLikeTheWindow(doc);
    return 0;
}
