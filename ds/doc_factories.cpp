#include "ds/doc_factories.h"

#include <new>

#include "docfile/bmp_doc_file.h"
#include "docfile/doc_file_types.h"
#include "docfile/jpeg_doc_file.h"
#include "ds/export.h"

DORVELT_EXPORT NPXDocumentFile* CreateNPXBMPImageDocFile() {
    return new (std::nothrow) NPXBMPImageDocFile;
}

DORVELT_EXPORT NPXDocumentFile* CreateNPXJPEGImageDocFile() {
    return new (std::nothrow) NPXJPEGImageDocFile;
}

void RegisterDocumentFormats() {
    // The list's order is the camera file, JPEG, TIFF, BMP: files that match no extension are
    // tried in it.
    RegisterDocFileType(CreateNPXJPEGImageDocFile, kJpegTypeCode, kJpegDescription,
                        kJpegExtension);
    RegisterDocFileType(CreateNPXBMPImageDocFile, kBmpTypeCode, kBmpDescription, kBmpExtension);
}
