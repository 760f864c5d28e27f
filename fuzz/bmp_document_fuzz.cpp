// BMP files from disk or a camera card: the first byte picks the header options, as a caller's
// save options would; the rest is the file.
#include "docfile/bmp_doc_file.h"
#include "fuzz/document_reading.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    NPXMemoryFile file = MemoryFileOf(data + 1, size - 1);
    NPXBMPImageDocFile doc;
    doc.AttachFile(&file);
    // Bit 31: no file header; bit 30: the device-dependent header.
    doc.SetSaveOptions(static_cast<uint32_t>(data[0] & 3) << 30);
    ReadLikeTheWindow(doc);
    return 0;
}
