#pragma once
#include "docfile/npx_file.h"
#include "platform/memory_block.h"

// A file held in one movable memory block: picture data fetched from the camera, or a file
// about to be handed over. The block grows in steps of 1024 bytes as it is written.
class NPXMemoryFile : public NPXFile {
public:
    NPXMemoryFile() = default;
    // Takes over `block`, whose first `size` bytes are the file's data.
    NPXMemoryFile(UniqueBlock block, uint32_t size);
    ~NPXMemoryFile() override;

    // Copies the whole block; nullptr when memory is short.
    std::unique_ptr<NPXFile> Clone() const override;
    std::string GetName() const override { return std::string(); }
    std::string GetExtension() const override { return ".???"; }
    uint32_t GetSize() const override { return size; }
    int64_t GetModifyTime() const override { return 0; }
    int64_t GetCreateTime() const override { return 0; }
    int64_t GetAccessTime() const override { return 0; }
    // With modeCreate starts a new empty block; otherwise needs the block it has.
    int Open(int mode) override;
    void Close() override {}
    int64_t Seek(int origin, int64_t offset) override;
    // -1 without a block.
    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    // No platform descriptor stands behind memory; -1 makes every system call on it fail.
    int GetHandle() const override { return -1; }
    int Remove() override { return 0; }
    int Rename(const std::string&) override { return 0; }
    int Exists() const override { return 0; }

    MemoryBlock GetBlock() const { return block.get(); }
    // Hands the block over to the caller; the file is left without one.
    UniqueBlock DetachBlock();

private:
    UniqueBlock block;
    uint32_t size = 0;
    uint32_t capacity = 0;
    int64_t position = 0;
};
