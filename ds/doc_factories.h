#pragma once
// The document factories the library exports.
#include "docfile/document_file.h"

// Each returns a new document of its format, or nullptr when memory is short.
extern "C" NPXDocumentFile* CreateNPXBMPImageDocFile();
extern "C" NPXDocumentFile* CreateNPXJPEGImageDocFile();
extern "C" NPXDocumentFile* CreateNPXCamImageDocFile();
