/*
 * Wraps a file path with the platform file calls. Metadata queries look up the path each time and
 * give 0 when the lookup fails. Reading, writing and seeking go through the handle that Open sets
 * and Close resets to -1. Remove, Rename and the destructor close the handle first.
 */
#include "docfile/disk_file.h"

#include <new>

#include "platform/file.h"

NPXDiskFile::NPXDiskFile(std::string p) : path(std::move(p)) {}

NPXDiskFile::~NPXDiskFile() { Close(); }

std::unique_ptr<NPXFile> NPXDiskFile::Clone() const {
    // With nothrow new, a failed allocation yields an empty pointer rather than an exception.
    return std::unique_ptr<NPXFile>(new (std::nothrow) NPXDiskFile(path));
}

std::string NPXDiskFile::GetExtension() const {
    // Only the file name counts: a dot in a folder name starts no extension.
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    // Only '/' is taken as a separator. For "a.b/c" the dot stands before the slash, so the result
    // is empty, while "/d/x.JPG" gives ".JPG".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    return path.substr(dot, 4);
}

uint32_t NPXDiskFile::GetSize() const {
    PathInfo info;
    return LookUpPath(path, &info) ? static_cast<uint32_t>(info.size) : 0;
}

int64_t NPXDiskFile::GetModifyTime() const {
    PathInfo info;
    return LookUpPath(path, &info) ? LocalSeconds(info.modifyTime) : 0;
}

int64_t NPXDiskFile::GetCreateTime() const {
    PathInfo info;
    return LookUpPath(path, &info) ? LocalSeconds(info.createTime) : 0;
}

int64_t NPXDiskFile::GetAccessTime() const {
    PathInfo info;
    return LookUpPath(path, &info) ? LocalSeconds(info.accessTime) : 0;
}

int NPXDiskFile::Open(int mode) {
    Close();
    // The low two mode bits are passed as the access mode, and modeCreate asks for creation. The
    // result is 1 or 0.
    handle = OpenFile(path, mode & 3, (mode & modeCreate) != 0);
    isOpen = handle >= 0;
    return isOpen;
}

void NPXDiskFile::Close() {
    if (handle >= 0) CloseFile(handle);
    handle = -1;
    isOpen = 0;
}

int64_t NPXDiskFile::Seek(int origin, int64_t offset) { return SeekFile(handle, offset, origin); }

int32_t NPXDiskFile::Read(void* buffer, int32_t count) {
    if (count <= 0) return 0;
    int64_t n = ReadFile(handle, buffer, static_cast<size_t>(count));
    // Errors and end of data both come back as 0.
    return n > 0 ? static_cast<int32_t>(n) : 0;
}

int32_t NPXDiskFile::Write(const void* buffer, int32_t count) {
    if (count <= 0) return 0;
    int64_t n = WriteFile(handle, buffer, static_cast<size_t>(count));
    return n > 0 ? static_cast<int32_t>(n) : 0;
}

int NPXDiskFile::Remove() {
    Close();
    return DeletePath(path) ? 1 : 0;
}

int NPXDiskFile::Rename(const std::string& newName) {
    Close();
    // The path changes only after a successful rename, so a failure leaves the object naming the
    // old file.
    if (!RenamePath(path, newName)) return 0;
    path = newName;
    return 1;
}

int NPXDiskFile::Exists() const {
    PathInfo info;
    return LookUpPath(path, &info) ? 1 : 0;
}
