#pragma once
// File objects: the one way documents reach their bytes, on disk or in memory.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// Open modes; modeCreate is added to one of the three access modes.
constexpr int modeRead = 0;
constexpr int modeWrite = 1;
constexpr int modeReadWrite = 2;
constexpr int modeCreate = 0x1000;

// Seek origins; any other value counts as the start.
constexpr int kSeekStart = 0;
constexpr int kSeekCurrent = 1;
constexpr int kSeekEnd = 2;

class NPXFile {
public:
    NPXFile& operator=(const NPXFile&) = delete;

    // Returns nullptr when memory is short.
    virtual std::unique_ptr<NPXFile> Clone() const = 0;
    virtual ~NPXFile() = default;
    virtual std::string GetName() const = 0;
    virtual std::string GetExtension() const = 0;
    virtual uint32_t GetSize() const = 0;
    // Seconds since 1970 on a local clock; 0 when there is no such file.
    virtual int64_t GetModifyTime() const = 0;
    virtual int64_t GetCreateTime() const = 0;
    virtual int64_t GetAccessTime() const = 0;
    virtual int Reserved9() { return 0; }
    // Returns 1 when open, else 0.
    virtual int Open(int mode) = 0;
    virtual void Close() = 0;
    // Returns the new position.
    virtual int64_t Seek(int origin, int64_t offset) = 0;
    // Return the bytes moved.
    virtual int32_t Read(void* buffer, int32_t count) = 0;
    virtual int32_t Write(const void* buffer, int32_t count) = 0;
    // The platform's descriptor while open, else -1.
    virtual int GetHandle() const = 0;
    virtual int Remove() = 0;
    virtual int Rename(const std::string& newName) = 0;
    virtual int Exists() const = 0;

protected:
    NPXFile() = default;
    NPXFile(const NPXFile&) = default;
};

// Writes the whole range at the file's position; false when the file took fewer bytes.
inline bool WriteAll(NPXFile* file, const void* data, size_t size) {
    return size <= INT32_MAX &&
           file->Write(data, static_cast<int32_t>(size)) == static_cast<int32_t>(size);
}

// Closes a file object when an operation ends, whichever way it ends.
class FileCloser {
public:
    explicit FileCloser(NPXFile* f) : file(f) {}
    ~FileCloser() {
        if (file) file->Close();
    }
    FileCloser(const FileCloser&) = delete;
    FileCloser& operator=(const FileCloser&) = delete;

private:
    NPXFile* file;
};
