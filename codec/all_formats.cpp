#include "codec/all_formats.h"

#include "codec/cam_image_doc_file.h"
#include "docfile/doc_file_types.h"
#include "docfile/standard_formats.h"

void RegisterAllDocumentFormats() {
    // Files whose extension matches no format are tried in list order, the camera file first.
    RegisterDocFileType(NPXCamImageDocFile::CreateNPXCamImageDocFile, kCamTypeCode, kCamDescription,
                        kCamExtension);
    RegisterDocumentFormats();
}
