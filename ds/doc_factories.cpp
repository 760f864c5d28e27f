/*
 * Exported C entry points, each handing its format's new document object straight from that
 * format's maker.
 */
#include "ds/doc_factories.h"

#include "codec/cam_image_doc_file.h"
#include "docfile/standard_formats.h"
#include "ds/export.h"

DORVELT_EXPORT NPXDocumentFile* CreateNPXBMPImageDocFile() { return NewBmpDocFile(); }

DORVELT_EXPORT NPXDocumentFile* CreateNPXJPEGImageDocFile() { return NewJpegDocFile(); }

DORVELT_EXPORT NPXDocumentFile* CreateNPXCamImageDocFile() {
    return NPXCamImageDocFile::CreateNPXCamImageDocFile();
}
