/*
 * Keeps the registered formats in one static vector guarded by a mutex. Callers get copies of the
 * vector, so the search for a document runs factories and header checks without holding the lock.
 */
#include "docfile/doc_file_types.h"

#include <cstring>
#include <mutex>
#include <new>

namespace {

constexpr size_t kMaxExtension = 8;

std::mutex listLock;

std::vector<DocFileType>& List() {
    static std::vector<DocFileType> list;
    return list;
}

}  // namespace

int RegisterDocFileType(DocFileFactory factory, uint32_t typeCode, const char* description,
                        const char* extension) {
    if (!factory || !description || !extension || std::strlen(extension) > kMaxExtension)
        return 0;
    try {
        std::lock_guard lock(listLock);
        List().push_back(DocFileType{factory, typeCode, description, extension});
        return 1;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

void ClearDocFileTypes() {
    std::lock_guard lock(listLock);
    List().clear();
}

std::vector<DocFileType> DocFileTypes() {
    std::lock_guard lock(listLock);
    return List();
}

std::unique_ptr<NPXDocumentFile> CreateDocFileFor(const NPXFile* file, uint32_t typeMask,
                                                  int tryAll, int verify) {
    std::vector<DocFileType> types;
    std::string extension;
    try {
        // A copy, so formats cleared or added meanwhile do not disturb the loop.
        types = DocFileTypes();
        if (file) extension = file->GetExtension();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    for (int pass = 1; pass <= (tryAll ? 2 : 1); ++pass) {
        for (const DocFileType& type : types) {
            if (!(type.typeCode & typeMask)) continue;
            // Pass 1 needs an exact extension match. Pass 2 tries every masked format, including
            // those already refused in pass 1.
            if (pass == 1 && type.extension != extension) continue;
            std::unique_ptr<NPXDocumentFile> document(type.factory());
            // A null document or a failed attach ends the whole search rather than moving to the
            // next format.
            if (!document || !document->AttachFile(file)) return nullptr;
            if (verify && document->EnsureInfo(0) != 0) continue;
            return document;
        }
    }
    return nullptr;
}
