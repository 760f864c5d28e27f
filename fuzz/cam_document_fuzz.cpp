// Camera picture files (.cam) from disk or a camera card: the directory, the picture entry it
// points at (camera code or JPEG) and the thumbnail entry, read as the window reads a file.
#include <memory>

#include "codec/cam_image_doc_file.h"
#include "fuzz/document_reading.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    NPXMemoryFile file = MemoryFileOf(data, size);
    std::unique_ptr<NPXDocumentFile> made(NPXCamImageDocFile::CreateNPXCamImageDocFile());
    auto* doc = static_cast<NPXCamImageDocFile*>(made.get());
    if (!doc) return 0;
    doc->AttachFile(&file);
    ReadLikeTheWindow(*doc);
    return 0;
}
