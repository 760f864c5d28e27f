#pragma once
// The process-wide list of document formats, through which documents are made for files.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "docfile/document_file.h"

// Creates a new document of one format; nullptr when memory is short.
using DocFileFactory = NPXDocumentFile* (*)();

struct DocFileType {
    DocFileFactory factory = nullptr;
    uint32_t typeCode = 0;  // bit 0x10000 marks an image format
    std::string description;
    std::string extension;  // with the dot, at most 8 characters
};

// Appends a format; called once per format at start-up. Returns 1, or 0 when the record
// cannot be made.
int RegisterDocFileType(DocFileFactory factory, uint32_t typeCode, const char* description,
                        const char* extension);
// Empties the list at shutdown.
void ClearDocFileTypes();
std::vector<DocFileType> DocFileTypes();

// A document for `file` (a copy of it is attached) among the formats whose type code shares a
// bit with `typeMask`: first those whose extension equals the file's (letter case counts),
// then, with `tryAll`, every format in list order. With `verify` a format must also read the
// file's header. nullptr when none fits or a factory fails.
std::unique_ptr<NPXDocumentFile> CreateDocFileFor(const NPXFile* file, uint32_t typeMask,
                                                  int tryAll, int verify);
