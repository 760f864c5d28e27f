#pragma once
// The document factories the library exports, and the format list they fill at start-up.
#include "docfile/document_file.h"

// Each returns a new document of its format, or nullptr when memory is short.
extern "C" NPXDocumentFile* CreateNPXBMPImageDocFile();
extern "C" NPXDocumentFile* CreateNPXJPEGImageDocFile();

// Registers the document formats in the format list's order.
void RegisterDocumentFormats();
