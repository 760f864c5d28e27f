#pragma once
#include "docfile/npx_file.h"

// A file on disk, named by its path. Opened only between Open and Close.
class NPXDiskFile : public NPXFile {
public:
    explicit NPXDiskFile(std::string path);
    ~NPXDiskFile() override;

    // The copy names the same path and starts closed.
    std::unique_ptr<NPXFile> Clone() const override;
    std::string GetName() const override { return path; }
    // The text from the last dot of the file name, at most 4 characters; empty without a dot.
    std::string GetExtension() const override;
    uint32_t GetSize() const override;
    int64_t GetModifyTime() const override;
    int64_t GetCreateTime() const override;
    int64_t GetAccessTime() const override;
    int Open(int mode) override;
    void Close() override;
    int64_t Seek(int origin, int64_t offset) override;
    // 0 on failure.
    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int GetHandle() const override { return handle; }
    int Remove() override;
    int Rename(const std::string& newName) override;
    int Exists() const override;

private:
    std::string path;
    int32_t isOpen = 0;
    int handle = -1;
};
