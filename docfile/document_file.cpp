#include "docfile/document_file.h"

NPXDocumentFile::NPXDocumentFile(const NPXDocumentFile& other)
    : typeCode(other.typeCode), previewFlag(other.previewFlag) {
    // The copy owns a copy of the file object, borrowed or not, and opens it itself.
    if (other.file) file = other.file->Clone().release();
    if (other.image) image = other.image->Clone();
}

NPXDocumentFile::~NPXDocumentFile() { DestroyFile(); }

bool NPXDocumentFile::CloneComplete(const NPXDocumentFile& original) const {
    return (file || !original.file) && (image || !original.image);
}

void NPXDocumentFile::Draw(DrawingDevice& device, const Rect& r) {
    device.DrawLine(r.x0, r.y0, r.x1, r.y1);
    device.DrawLine(r.x1, r.y0, r.x0, r.y1);
}

void NPXDocumentFile::SetImage(std::unique_ptr<RasterImage> newImage) { image = std::move(newImage); }

bool NPXDocumentFile::AttachFile(const NPXFile* source) {
    DestroyFile();
    if (!source) return true;
    file = source->Clone().release();
    return file != nullptr;
}

void NPXDocumentFile::BorrowFile(NPXFile* source) {
    DestroyFile();
    file = source;
    borrowedFile = 1;
}

void NPXDocumentFile::ReleaseFile() {
    file = nullptr;
    borrowedFile = 0;
}

void NPXDocumentFile::DestroyFile() {
    // A borrowed file belongs to its owner even if the document goes first.
    if (!borrowedFile) delete file;
    ReleaseFile();
}
