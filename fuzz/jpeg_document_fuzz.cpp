// JPEG files, and the thumbnail preview found inside them.
#include "docfile/jpeg_doc_file.h"
#include "fuzz/document_reading.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    NPXMemoryFile file = MemoryFileOf(data, size);
    NPXJPEGImageDocFile doc;
    doc.AttachFile(&file);
    ReadLikeTheWindow(doc);
    return 0;
}
