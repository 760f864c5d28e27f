#pragma once
// The document formats this library reads and writes, and their place in the format list.
#include "docfile/document_file.h"

// Each returns a new document of its format, or nullptr when memory is short.
NPXDocumentFile* NewBmpDocFile();
NPXDocumentFile* NewJpegDocFile();
NPXDocumentFile* NewTiffDocFile();

// Registers the document formats in the format list's order; called once at start-up.
void RegisterDocumentFormats();
