/*
 * Finds entries in a .cam file by walking its directory, and hands the picture entry over as a
 * memory block. FindCamEntry reads the 6-byte header and takes the byte order from the mark. It
 * places the data area after the whole directory and adds up the sizes of the entries before the
 * wanted one. It leaves the file positioned at that entry's data. LoadCamPictureData probes for
 * entry 4 and then entry 3, opening the file for each probe. It then reads either the whole JPEG
 * entry or, for CAM data, the picture header plus only as many coded bytes as the header's three
 * lengths add up to, with those lengths rewritten big-endian.
 */
#include "codec/cam_file.h"

#include <sys/stat.h>

#include <algorithm>

#include "codec/picture_data.h"
#include "common/byte_order.h"
#include "platform/file.h"

namespace {

// Picks the byte order for a number; bigEndian is set only for the mark "MM".
uint32_t Read32(const uint8_t* p, bool bigEndian) { return bigEndian ? ReadBe32(p) : ReadLe32(p); }
uint16_t Read16(const uint8_t* p, bool bigEndian) { return bigEndian ? ReadBe16(p) : ReadLe16(p); }

// Anything but the full count, including a short read at the end of the file, counts as failure.
bool ReadExactly(int fd, void* buffer, size_t count) {
    return ReadFile(fd, buffer, count) == static_cast<int64_t>(count);
}

// Closes a descriptor on every way out.
class FdCloser {
public:
    explicit FdCloser(int fd) : fd_(fd) {}
    ~FdCloser() {
        if (fd_ >= 0) CloseFile(fd_);
    }
    FdCloser(const FdCloser&) = delete;
    FdCloser& operator=(const FdCloser&) = delete;

private:
    int fd_;
};

// Returns 0 both when fstat fails and for an empty file, so the size checks that use it then
// refuse any entry with a nonzero size.
uint64_t FileSize(int fd) {
    struct stat info {};
    return fstat(fd, &info) == 0 && info.st_size > 0 ? static_cast<uint64_t>(info.st_size) : 0;
}

// Opens the path on its own descriptor only to probe for the entry; that descriptor is closed
// before LoadCamPictureData opens the file again for reading.
bool HasEntry(const char* path, uint16_t id) {
    int fd = OpenFile(path, 0, false);
    if (fd < 0) return false;
    FdCloser closer(fd);
    return FindCamEntry(fd, id) != 0;
}

// Reads the whole entry `id` of an open file into a new block.
UniqueBlock ReadWholeEntry(int fd, uint16_t id) {
    // FindCamEntry leaves the file at the entry's data, so the read below starts at its first
    // byte.
    uint32_t size = FindCamEntry(fd, id);
    if (size == 0) return nullptr;
    UniqueBlock block(AllocateBlock(size, false));
    if (!block || !ReadExactly(fd, BlockLock(block).Address(), size)) return nullptr;
    return block;
}

// The CAM header of an open file's entry, then as many coded bytes as its lengths say.
UniqueBlock ReadCamEntry(int fd, bool bigEndian) {
    // Entry 3 is tried first; entry 4 is tried only when there is no entry 3.
    uint32_t size = FindCamEntry(fd, kCamEntryCamPicture);
    if (size == 0) size = FindCamEntry(fd, kCamEntryJpegPicture);
    if (size == 0) return nullptr;
    // Asks for the current position, which is where FindCamEntry left the file: the offset of the
    // entry's data, needed for the size check below.
    int64_t start = SeekFile(fd, 0, 1);
    uint8_t header[kPictureHeaderSize];
    if (start < 0 || !ReadExactly(fd, header, sizeof header)) return nullptr;
    // The 16-bit lengths at bytes 2, 4 and 6 are summed; for example, 4000 + 1200 + 1100 gives
    // 6300 coded bytes after the header.
    const uint32_t total =
        (Read16(header + 2, bigEndian) + Read16(header + 4, bigEndian) + Read16(header + 6, bigEndian)) &
        0xFFFF;
    // What the lengths claim must be there before anything is allocated for it.
    if (static_cast<uint64_t>(start) + sizeof header + total > FileSize(fd)) return nullptr;
    UniqueBlock block(AllocateBlock(sizeof header + total, false));
    if (!block) return nullptr;
    {
        BlockLock lock(block);
        uint8_t* bytes = lock.Bytes();
        std::copy(header, header + sizeof header, bytes);
        // The decoder takes the lengths in the camera's order, whatever order the file keeps.
        for (size_t at = 2; at < 8; at += 2) WriteBe16(bytes + at, Read16(header + at, bigEndian));
        // A short read returns here, which ends the lock's scope and frees the block, so nullptr
        // goes back.
        if (!ReadExactly(fd, bytes + sizeof header, total)) return nullptr;
    }
    return block;
}

}  // namespace

uint32_t FindCamEntry(int fd, uint16_t id) {
    uint8_t header[kCamFileHeaderSize];
    // Each search starts again from byte 0, so the file position left by an earlier call does not
    // matter.
    if (SeekFile(fd, 0, 0) != 0 || !ReadExactly(fd, header, sizeof header)) return 0;
    // Any mark other than "MM" is read as little-endian; the mark itself is not checked here.
    const bool bigEndian = header[2] == 'M' && header[3] == 'M';
    const uint16_t count = Read16(header + 4, bigEndian);
    if (count == 0) return 0;
    const uint64_t fileSize = FileSize(fd);
    // Data begins after the whole directory; for example, 3 entries put the first entry's data at
    // 6 + 16 x 3 = 54.
    uint64_t dataOffset = kCamFileHeaderSize + uint64_t{kCamDirectoryEntrySize} * count;
    for (uint16_t i = 0; i < count; ++i) {
        uint8_t entry[kCamDirectoryEntrySize];
        if (!ReadExactly(fd, entry, sizeof entry)) return 0;
        // The size is read before the id is compared, because entries that do not match still move
        // the data offset.
        const uint32_t size = Read32(entry + 2, bigEndian);
        // The first entry with this id wins; later entries with the same id are never looked at.
        if (Read16(entry, bigEndian) == id) {
            // The sum is in 64 bits, so a huge stated size cannot wrap around and pass this check.
            if (dataOffset + size > fileSize) return 0;
            if (SeekFile(fd, static_cast<int64_t>(dataOffset), 0) != static_cast<int64_t>(dataOffset))
                return 0;
            return size;
        }
        dataOffset += size;
    }
    return 0;
}

UniqueBlock LoadCamPictureData(const char* path) {
    if (!path) return nullptr;
    // The JPEG entry is preferred over the CAM entry whatever their order in the directory.
    int kind = HasEntry(path, kCamEntryJpegPicture)  ? kCamEntryJpegPicture
               : HasEntry(path, kCamEntryCamPicture) ? kCamEntryCamPicture
                                                     : 0;
    if (kind == 0) return nullptr;
    int fd = OpenFile(path, 0, false);
    if (fd < 0) return nullptr;
    FdCloser closer(fd);
    if (kind == kCamEntryJpegPicture) return ReadWholeEntry(fd, kCamEntryJpegPicture);
    uint8_t header[kCamFileHeaderSize];
    // Nothing has been read on this descriptor yet, so this read starts at byte 0 and yields the
    // byte-order mark for ReadCamEntry.
    if (!ReadExactly(fd, header, sizeof header)) return nullptr;
    return ReadCamEntry(fd, header[2] == 'M' && header[3] == 'M');
}
