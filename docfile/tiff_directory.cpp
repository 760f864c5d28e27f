/*
 * Reads a TIFF header and walks its chain of IFDs into memory, checking every offset and count
 * against the file's size. It also supplies the byte-order helpers that turn raw entry fields into
 * host values and host values into the file's order. Load fills `ifds`, giving each IFD its
 * subfile kind and the position of the field that links to it, and keeps `lastLinkAt` so a new IFD
 * can be appended. Relink rebuilds those positions after IFDs change size or move. Find picks an
 * IFD by kind and page, and Values and Value decode one tag, either from the entry itself or from
 * the offset the entry holds.
 */
#include "docfile/tiff_directory.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "common/byte_order.h"
#include "platform/file.h"

namespace {

// More IFDs than any real file holds; a longer chain is taken as hostile and cut.
constexpr size_t kMaxIfds = 4096;

uint32_t KindOf(const TiffDirectory& dir, const TiffIfd& ifd) {
    // NewSubfileType takes precedence. Because Value falls back to 0, a NewSubfileType that cannot
    // be decoded (wrong type or count 0) reads as the main image.
    if (ifd.Find(kTagNewSubfileType)) return dir.Value(ifd, kTagNewSubfileType, 0);
    if (ifd.Find(kTagSubfileType)) {
        // Old-style SubfileType 2 maps to a thumbnail and 3 to a page; every other value, or a
        // missing tag, gives the main image.
        switch (dir.Value(ifd, kTagSubfileType, 0)) {
            case 2: return kSubfileThumbnail;
            case 3: return kSubfilePage;
        }
    }
    return kSubfileMain;
}

}  // namespace

uint16_t TagType(uint16_t tag) {
    // The TIFF type for each tag the writer supports. Any tag not listed returns 0.
    switch (tag) {
        case 255: case 258: case 259: case 262: case 263: case 264: case 265: case 266:
        case 273: case 274: case 277: case 280: case 281: case 284: case 290: case 291:
        case 296: case 297: case 301: case 317: case 320: case 322: case 323: case 332:
        case 512:
            return kTypeShort;
        case 254: case 256: case 257: case 278: case 279: case 288: case 289: case 292:
        case 293: case 324: case 325: case 513: case 514: case 519: case 520: case 521:
            return kTypeLong;
        case 282: case 283: case 286: case 287:
            return kTypeRational;
        case 269: case 270: case 271: case 272: case 285: case 305: case 306: case 315:
        case 316: case 333:
            return kTypeAscii;
        case 34675:
            return kTypeUndefined;
    }
    return 0;
}

uint32_t TypeSize(uint16_t type) {
    // Sizes follow the TIFF field type numbers: BYTE, ASCII, SBYTE and UNDEFINED use 1 byte; SHORT
    // and SSHORT use 2; LONG, SLONG and FLOAT use 4; RATIONAL, SRATIONAL and DOUBLE use 8.
    switch (type) {
        case 1: case 2: case 6: case 7: return 1;
        case 3: case 8: return 2;
        case 4: case 9: case 11: return 4;
        case 5: case 10: case 12: return 8;
    }
    return 0;
}

const TiffEntry* TiffIfd::Find(uint16_t tag) const {
    // A linear scan, so when a tag appears twice the first entry wins.
    for (const TiffEntry& e : entries)
        if (e.tag == tag) return &e;
    return nullptr;
}

bool ReadAt(int fd, uint64_t offset, void* buffer, size_t size) {
    // A short read counts as a failure, so callers never see partly filled buffers as success.
    return ReadFileAt(fd, offset, buffer, size) == static_cast<int64_t>(size);
}

bool WriteAt(int fd, uint64_t offset, const void* data, size_t size) {
    return WriteFileAt(fd, offset, data, size) == static_cast<int64_t>(size);
}

int64_t FileSizeOf(int fd) { return SeekFile(fd, 0, 2); }

uint16_t TiffDirectory::Get16(const uint8_t* p) const { return bigEndian ? ReadBe16(p) : ReadLe16(p); }
uint32_t TiffDirectory::Get32(const uint8_t* p) const { return bigEndian ? ReadBe32(p) : ReadLe32(p); }
void TiffDirectory::Put16(uint8_t* p, uint16_t v) const { bigEndian ? WriteBe16(p, v) : WriteLe16(p, v); }
void TiffDirectory::Put32(uint8_t* p, uint32_t v) const { bigEndian ? WriteBe32(p, v) : WriteLe32(p, v); }

// Each 8-byte element is written as two 32-bit words, so a RATIONAL of 300/1 becomes Put32(300)
// then Put32(1), each swapped separately. Types of size 1 or of unknown size are copied as raw
// bytes, `count` of them.
void TiffDirectory::Encode(uint16_t type, const void* values, uint32_t count, uint8_t* out) const {
    switch (TypeSize(type)) {
        case 2:
            for (uint32_t i = 0; i < count; ++i) Put16(out + 2 * i, static_cast<const uint16_t*>(values)[i]);
            break;
        case 4:
            for (uint32_t i = 0; i < count; ++i) Put32(out + 4 * i, static_cast<const uint32_t*>(values)[i]);
            break;
        case 8:
            for (uint32_t i = 0; i < 2 * count; ++i) Put32(out + 4 * i, static_cast<const uint32_t*>(values)[i]);
            break;
        default:
            std::memcpy(out, values, count);
    }
}

bool TiffDirectory::Load(int file) {
    // State is reset before anything is read, so a failed load leaves an empty chain. lastLinkAt 4
    // is the header's first-IFD field, where a first IFD would be linked.
    fd = file;
    ifds.clear();
    lastLinkAt = 4;
    int64_t fileSize = FileSizeOf(fd);
    uint8_t header[8];
    if (fileSize < 8 || !ReadAt(fd, 0, header, sizeof header)) return false;
    // The cached size bounds every later offset check in ReadIfd and Values.
    size = static_cast<uint64_t>(fileSize);
    if (header[0] == 'I' && header[1] == 'I')
        bigEndian = false;
    else if (header[0] == 'M' && header[1] == 'M')
        bigEndian = true;
    else
        return false;
    if (Get16(header + 2) != 42) return false;
    std::unordered_set<uint32_t> seen;
    uint32_t offset = Get32(header + 4);
    uint32_t linkAt = 4;
    // The walk stops at a zero link, at the cap, or at an offset seen before, which breaks cycles.
    // An IFD that cannot be read ends the walk, but the IFDs already read are kept and Load still
    // succeeds.
    while (offset != 0 && ifds.size() < kMaxIfds && seen.insert(offset).second) {
        TiffIfd ifd;
        if (!ReadIfd(offset, ifd)) break;
        ifd.linkAt = linkAt;
        ifd.kind = KindOf(*this, ifd);
        // The position of this IFD's next-link field. For an IFD at 8 with 6 entries, it is 8 + 2
        // + 72 = 82.
        linkAt = offset + 2 + 12 * static_cast<uint32_t>(ifd.entries.size());
        offset = ifd.next;
        ifds.push_back(std::move(ifd));
        lastLinkAt = linkAt;
    }
    return true;
}

bool TiffDirectory::LoadOrCreate(int file) {
    if (Load(file)) return true;
    // The header's first-IFD offset is 0, so the reload finds an empty chain. Any first 8 bytes
    // already in the file are overwritten.
    uint8_t header[8] = {'I', 'I', 42, 0, 0, 0, 0, 0};
    return WriteAt(file, 0, header, sizeof header) && Load(file);
}

bool TiffDirectory::ReadIfd(uint32_t offset, TiffIfd& ifd) const {
    uint8_t count[2];
    // Six bytes is the least an IFD can take: a count of 0 and the 4-byte link. This check also
    // keeps the later `size - offset - 2` from wrapping.
    if (offset > size || size - offset < 6 || !ReadAt(fd, offset, count, 2)) return false;
    uint32_t n = Get16(count);
    uint64_t bytes = 12ull * n + 4;
    if (size - offset - 2 < bytes) return false;
    std::vector<uint8_t> raw(bytes);
    if (!ReadAt(fd, offset + 2ull, raw.data(), raw.size())) return false;
    ifd.offset = offset;
    ifd.entries.resize(n);
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* p = raw.data() + 12 * i;
        TiffEntry& e = ifd.entries[i];
        e.tag = Get16(p);
        e.type = Get16(p + 2);
        e.count = Get32(p + 4);
        std::memcpy(e.field, p + 8, 4);
    }
    ifd.next = Get32(raw.data() + 12 * n);
    return true;
}

void TiffDirectory::Relink() {
    lastLinkAt = 4;
    for (TiffIfd& ifd : ifds) {
        ifd.linkAt = lastLinkAt;
        // The chain follows the vector's order, not the stored `next` values. End() - 4 is each
        // IFD's own next-link field.
        lastLinkAt = ifd.End() - 4;
    }
}

const TiffIfd* TiffDirectory::Find(uint32_t kind, int page) const {
    // The counters are raised before the kind is compared, so they include the current IFD. With a
    // chain of main, plane, plane, plane page 2 is the third IFD.
    int pages = 0, planes = 0;
    for (const TiffIfd& ifd : ifds) {
        if (ifd.kind == kSubfileMain || ifd.kind == kSubfilePage) ++pages;
        if (ifd.kind == kSubfilePlane) ++planes;
        if (ifd.kind != kind) continue;
        if (kind == kSubfilePage || kind == kSubfileLayer) {
            if (pages == page) return &ifd;
        } else if (kind == kSubfilePlane) {
            if (planes == page) return &ifd;
        } else {
            return &ifd;
        }
    }
    return nullptr;
}

bool TiffDirectory::Values(const TiffIfd& ifd, uint16_t tag, std::vector<uint32_t>& out,
                           uint32_t maxCount) const {
    out.clear();
    const TiffEntry* e = ifd.Find(tag);
    if (!e) return false;
    uint32_t elementSize = TypeSize(e->type);
    if (e->type != kTypeByte && e->type != kTypeShort && e->type != kTypeLong &&
        e->type != kTypeRational)
        return false;
    // maxCount limits the number of elements. For a RATIONAL each element adds two values to
    // `out`.
    uint32_t count = std::min(e->count, maxCount);
    if (count == 0) return false;
    uint64_t stored = static_cast<uint64_t>(e->count) * elementSize;
    uint64_t bytes = static_cast<uint64_t>(count) * elementSize;
    std::vector<uint8_t> raw(bytes);
    // Whether the data sits inline depends on the full stored size, not on how many values were
    // asked for.
    if (stored <= 4) {
        std::memcpy(raw.data(), e->field, bytes);
    } else {
        uint32_t at = Get32(e->field);
        // The whole stored run must lie inside the file, even when only part of it is read.
        if (at > size || size - at < stored || !ReadAt(fd, at, raw.data(), raw.size())) return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = raw.data() + static_cast<size_t>(i) * elementSize;
        switch (e->type) {
            case kTypeByte: out.push_back(*p); break;
            case kTypeShort: out.push_back(Get16(p)); break;
            case kTypeLong: out.push_back(Get32(p)); break;
            default:
                out.push_back(Get32(p));
                out.push_back(Get32(p + 4));
        }
    }
    return count > 0;
}

uint32_t TiffDirectory::Value(const TiffIfd& ifd, uint16_t tag, uint32_t fallback) const {
    std::vector<uint32_t> v;
    // With maxCount 1, a RATIONAL tag yields its numerator.
    return Values(ifd, tag, v, 1) ? v[0] : fallback;
}
