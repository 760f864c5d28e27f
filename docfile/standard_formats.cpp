#include "docfile/standard_formats.h"

#include <new>

#include "docfile/bmp_doc_file.h"
#include "docfile/doc_file_types.h"
#include "docfile/jpeg_doc_file.h"
#include "docfile/tiff_doc_file.h"

NPXDocumentFile* NewBmpDocFile() { return new (std::nothrow) NPXBMPImageDocFile; }

NPXDocumentFile* NewJpegDocFile() { return new (std::nothrow) NPXJPEGImageDocFile; }

NPXDocumentFile* NewTiffDocFile() { return new (std::nothrow) NPXTiffImageDocFile; }

void RegisterDocumentFormats() {
    // Files that match no extension are tried in the list's order: JPEG, TIFF, then BMP.
    RegisterDocFileType(NewJpegDocFile, kJpegTypeCode, kJpegDescription, kJpegExtension);
    RegisterDocFileType(NewTiffDocFile, kTiffTypeCode, kTiffDescription, kTiffExtension);
    RegisterDocFileType(NewBmpDocFile, kBmpTypeCode, kBmpDescription, kBmpExtension);
}
