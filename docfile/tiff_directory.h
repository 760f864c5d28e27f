#pragma once
// The structure of a TIFF file: its header and the chain of image file directories (IFDs),
// read with every offset and count checked against the file's size, and the writing of
// single IFD entries and values in the file's byte order.
#include <cstddef>
#include <cstdint>
#include <vector>

// Tags the codec and the document use.
enum TiffTag : uint16_t {
    kTagNewSubfileType = 254,
    kTagSubfileType = 255,
    kTagImageWidth = 256,
    kTagImageLength = 257,
    kTagBitsPerSample = 258,
    kTagCompression = 259,
    kTagPhotometric = 262,
    kTagFillOrder = 266,
    kTagStripOffsets = 273,
    kTagSamplesPerPixel = 277,
    kTagRowsPerStrip = 278,
    kTagStripByteCounts = 279,
    kTagXResolution = 282,
    kTagYResolution = 283,
    kTagPlanarConfiguration = 284,
    kTagT4Options = 292,
    kTagResolutionUnit = 296,
    kTagPageNumber = 297,
    kTagSoftware = 305,
    kTagPredictor = 317,
    kTagColorMap = 320,
    kTagInkSet = 332,
};

// Field types.
constexpr uint16_t kTypeByte = 1;
constexpr uint16_t kTypeAscii = 2;
constexpr uint16_t kTypeShort = 3;
constexpr uint16_t kTypeLong = 4;
constexpr uint16_t kTypeRational = 5;
constexpr uint16_t kTypeUndefined = 7;

// Subfile kinds (NewSubfileType).
constexpr uint32_t kSubfileMain = 0;
constexpr uint32_t kSubfileThumbnail = 1;
constexpr uint32_t kSubfilePage = 2;
constexpr uint32_t kSubfilePlane = 4;
constexpr uint32_t kSubfileLayer = 0x8001;

// Compression values.
constexpr uint32_t kCompressionNone = 1;
constexpr uint32_t kCompressionCcittRle = 2;
constexpr uint32_t kCompressionCcittFax3 = 3;
constexpr uint32_t kCompressionLzw = 5;
constexpr uint32_t kCompressionJpeg = 6;
constexpr uint32_t kCompressionPackBits = 32773;

// The type the writer stores a tag with; 0 for a tag it does not write.
uint16_t TagType(uint16_t tag);
// Bytes of one element of a field type; 0 for an unknown type.
uint32_t TypeSize(uint16_t type);

struct TiffEntry {
    uint16_t tag = 0;
    uint16_t type = 0;
    uint32_t count = 0;
    uint8_t field[4] = {};  // the value, or the offset of a longer one, as stored
};

struct TiffIfd {
    uint32_t offset = 0;   // of its entry count
    uint32_t linkAt = 0;   // of the field that points at it
    uint32_t next = 0;     // the next IFD's offset as stored
    uint32_t kind = 0;     // its subfile kind
    std::vector<TiffEntry> entries;

    const TiffEntry* Find(uint16_t tag) const;
    uint32_t End() const { return offset + 6 + 12 * static_cast<uint32_t>(entries.size()); }
};

class TiffDirectory {
public:
    // Reads the header and the IFD chain of the open file `fd`. The chain stops at its end,
    // at an IFD that lies outside the file, and at the first offset met twice. False when the
    // file has no valid header.
    bool Load(int fd);
    // Writes a little-endian header when the file lacks a valid one, then loads.
    bool LoadOrCreate(int fd);

    // The IFD of `kind`: the first of kind 0 or 1; for kinds 2 and 0x8001 the one where
    // `page` IFDs of kind 0 or 2 have been met (this one included); for kind 4 the page-th
    // of kind 4. nullptr when there is none.
    const TiffIfd* Find(uint32_t kind, int page) const;
    // Sets each IFD's linkAt, and lastLinkAt, from the chain's order and sizes.
    void Relink();

    // Up to `maxCount` values of a BYTE, SHORT or LONG tag (RATIONAL: numerator and
    // denominator in turn). False when the tag is missing, has another type or lies outside
    // the file.
    bool Values(const TiffIfd& ifd, uint16_t tag, std::vector<uint32_t>& out,
                uint32_t maxCount) const;
    // The first value, or `fallback` when there is none.
    uint32_t Value(const TiffIfd& ifd, uint16_t tag, uint32_t fallback) const;

    // Encodes values given in the host's order into the file's order.
    void Encode(uint16_t type, const void* values, uint32_t count, uint8_t* out) const;
    void Put16(uint8_t* p, uint16_t v) const;
    void Put32(uint8_t* p, uint32_t v) const;
    uint16_t Get16(const uint8_t* p) const;
    uint32_t Get32(const uint8_t* p) const;

    int fd = -1;
    bool bigEndian = false;
    uint64_t size = 0;
    uint32_t lastLinkAt = 4;  // the next-IFD field at the chain's end
    std::vector<TiffIfd> ifds;

private:
    bool ReadIfd(uint32_t offset, TiffIfd& ifd) const;
};

// Reads or writes exactly `size` bytes at `offset`.
bool ReadAt(int fd, uint64_t offset, void* buffer, size_t size);
bool WriteAt(int fd, uint64_t offset, const void* data, size_t size);
// The file's size, or -1.
int64_t FileSizeOf(int fd);
