/*
 * Reads and writes TIFF images through a TiffDirectory kept in memory, which every call reuses
 * while the file's size still matches it. Writing runs in a fixed order: PutTag builds an IFD one
 * entry at a time; WriteStrip or WriteStrips then compress rows and append them at the file's end,
 * recording each strip's offset and size; FinishImage stores those tables in the IFD's strip
 * entries and always releases the codec. Reading goes through ReadRows. It calls Prepare once per
 * file, kind and page to check the layout and strip table. Uncompressed rows are then read in
 * place, while compressed strips are decoded forward with the decoder state kept between calls.
 */
#include "docfile/tiff_codec.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// The most output one stored byte can give: a bound that keeps a small file from declaring a
// picture that only a huge allocation could hold.
uint64_t MaxExpansion(uint32_t compression) {
    // Prepare multiplies the stored strip bytes by this factor. For example, LZW strips of 100
    // bytes in all allow at most 150,000 bytes of rows, so a 300x300 8-bit grey picture (90,000)
    // passes and a 400x400 one (160,000) is refused.
    switch (compression) {
        case kCompressionNone: return 1;
        case kCompressionPackBits: return 64;
        case kCompressionLzw: return 1500;
        default: return 400;  // CCITT: 2560 pixels from 12 bits
    }
}

// Rounds an offset up to even, since TIFF places IFDs and values on word boundaries: 1001 becomes
// 1002, and 1000 stays 1000.
uint64_t Even(uint64_t n) { return n + (n & 1); }

}  // namespace

TiffCodec::TiffCodec() = default;
TiffCodec::~TiffCodec() = default;

// Assigning fresh vectors frees their memory instead of only emptying them. The directory object
// and both LZW coders stay, but with loaded false the next call reads the directory again.
void TiffCodec::Release() {
    loaded = false;
    prepared = false;
    writeFd = -1;
    currentStrip = -1;
    stripOffsets = std::vector<uint32_t>();
    stripCounts = std::vector<uint32_t>();
    packed = std::vector<uint8_t>();
    scratch = std::vector<uint8_t>();
    input = StripInput();
}

// Any reload drops the reading set-up, since the layout and strip table may differ in what was
// read.
bool TiffCodec::Load(int fd) {
    if (loaded && dir.fd == fd) return true;
    prepared = false;
    loaded = dir.Load(fd);
    return loaded;
}

bool TiffCodec::Current(int fd) const {
    // The file's size is the only thing compared with the file itself.
    return loaded && dir.fd == fd && FileSizeOf(fd) == static_cast<int64_t>(dir.size);
}

int TiffCodec::PutTag(int fd, uint32_t kind, int page, uint16_t tag, const void* values,
                      uint32_t byteSize) {
    prepared = false;
    const bool current = Current(fd);
    // Cleared before any writing, so a failure partway leaves the directory to be reread; it
    // becomes true again only at the end.
    loaded = false;
    uint16_t type = TagType(tag);
    // TagType gives 0 for tags the codec has no type for, and those are refused. A file whose
    // directory is not current is loaded, or given a new header.
    if (fd < 0 || !type || (!current && !dir.LoadOrCreate(fd))) return 0;
    const TiffIfd* found = dir.Find(kind, page);
    TiffIfd ifd;
    uint64_t at;  // where the values and then the IFD go
    uint32_t linkAt;
    if (found) {
        // The strip entries of an existing IFD are left for FinishImage to fill; asking for them
        // counts as success.
        if (tag == kTagStripOffsets || tag == kTagStripByteCounts) return 1;
        ifd = *found;
        linkAt = ifd.linkAt;
        // An IFD that is the last thing in the file grows in place; one with data behind it
        // moves to the end, so nothing behind it is overwritten.
        at = ifd.End() == dir.size ? ifd.offset : Even(dir.size);
    } else {
        // A new IFD is linked from the last IFD's next field, or from the header when there is
        // none.
        linkAt = dir.lastLinkAt;
        at = Even(dir.size);
        auto add = [&](uint16_t t, uint16_t ty, uint32_t count, uint32_t value) {
            TiffEntry e{t, ty, count, {}};
            if (ty == kTypeShort)
                dir.Put16(e.field, static_cast<uint16_t>(value));
            else
                dir.Put32(e.field, value);
            ifd.entries.push_back(e);
        };
        // Every new IFD starts with its kind and with empty strip entries, because FinishImage
        // only overwrites entries that exist and fails when they are missing.
        add(kTagNewSubfileType, kTypeLong, 1, kind);
        add(kTagStripOffsets, kTypeLong, 0, 0);
        add(kTagStripByteCounts, kTypeLong, 0, 0);
        if (kind == kSubfilePage || kind == kSubfilePlane || kind == kSubfileLayer) {
            // Page number and page count; the count is not known, which TIFF writes as 0.
            TiffEntry e{kTagPageNumber, kTypeShort, 2, {}};
            dir.Put16(e.field, static_cast<uint16_t>(page));
            ifd.entries.push_back(e);
        }
        // Entries stay in ascending tag order, as TIFF needs; the lower_bound below depends on it.
        std::sort(ifd.entries.begin(), ifd.entries.end(),
                  [](const TiffEntry& a, const TiffEntry& b) { return a.tag < b.tag; });
    }
    if (tag != kTagStripOffsets && tag != kTagStripByteCounts) {
        uint32_t elementSize = TypeSize(type);
        // Bytes beyond whole elements are ignored. Ten bytes of SHORT give 5 values, while 3 bytes
        // of LONG give 0 values and the call fails.
        uint32_t count = byteSize / elementSize;
        uint32_t bytes = count * elementSize;
        if (count == 0) return 0;
        std::vector<uint8_t> encoded(bytes);
        dir.Encode(type, values, count, encoded.data());
        auto it = std::lower_bound(ifd.entries.begin(), ifd.entries.end(), tag,
                                   [](const TiffEntry& e, uint16_t t) { return e.tag < t; });
        bool present = it != ifd.entries.end() && it->tag == tag;
        TiffEntry e{tag, type, count, {}};
        // Values of up to 4 bytes sit in the entry's own field, so no file space is used.
        if (bytes <= 4) {
            std::memcpy(e.field, encoded.data(), bytes);
        } else {
            uint32_t valueAt;
            // A replacement with the same type and count reuses the old out-of-line space.
            // Otherwise the values go at `at`, and the IFD moves past them to the next even
            // offset.
            if (present && it->count == count && it->type == type &&
                static_cast<uint64_t>(count) * TypeSize(it->type) > 4) {
                valueAt = dir.Get32(it->field);
            } else {
                valueAt = static_cast<uint32_t>(at);
                at = Even(at + bytes);
            }
            if (!WriteAt(fd, valueAt, encoded.data(), bytes)) return 0;
            dir.Put32(e.field, valueAt);
        }
        if (present)
            *it = e;
        else
            ifd.entries.insert(it, e);
    }
    // The entry count must fit the IFD's 16-bit count, and the IFD must end within 32-bit offsets.
    if (ifd.entries.size() > UINT16_MAX || at + 6 + 12 * ifd.entries.size() > UINT32_MAX) return 0;
    // An IFD is a 2-byte count, 12 bytes per entry and a 4-byte next link; 5 entries give 66
    // bytes.
    std::vector<uint8_t> raw(6 + 12 * ifd.entries.size());
    dir.Put16(raw.data(), static_cast<uint16_t>(ifd.entries.size()));
    for (size_t i = 0; i < ifd.entries.size(); ++i) {
        uint8_t* p = raw.data() + 2 + 12 * i;
        const TiffEntry& e = ifd.entries[i];
        dir.Put16(p, e.tag);
        dir.Put16(p + 2, e.type);
        dir.Put32(p + 4, e.count);
        std::memcpy(p + 8, e.field, 4);
    }
    // An existing IFD keeps its place in the chain, and a new one ends it.
    dir.Put32(raw.data() + raw.size() - 4, found ? ifd.next : 0);
    if (!WriteAt(fd, at, raw.data(), raw.size())) return 0;
    // The link is rewritten only when the IFD has moved. Writing it after the IFD means it never
    // points at bytes not yet written.
    if (!found || found->offset != at) {
        uint8_t link[4];
        dir.Put32(link, static_cast<uint32_t>(at));
        if (!WriteAt(fd, linkAt, link, 4)) return 0;
    }
    // The directory in memory becomes what the file now holds.
    ifd.offset = static_cast<uint32_t>(at);
    if (found) {
        dir.ifds[static_cast<size_t>(found - dir.ifds.data())] = std::move(ifd);
    } else {
        ifd.kind = kind;
        ifd.next = 0;
        dir.ifds.push_back(std::move(ifd));
    }
    dir.Relink();
    // The max keeps the size right when an IFD grew in place at the end.
    dir.size = std::max<uint64_t>(dir.size, at + raw.size());
    // A write in progress then appends its strips after this IFD instead of over it.
    if (writeFd == fd) writeEnd = std::max(writeEnd, dir.size);
    loaded = true;
    return 1;
}

int TiffCodec::GetTag(int fd, uint32_t kind, int page, uint16_t tag,
                      std::vector<uint32_t>& values, uint32_t maxCount) {
    if (fd < 0 || !Load(fd)) return 0;
    const TiffIfd* ifd = dir.Find(kind, page);
    return ifd && dir.Values(*ifd, tag, values, maxCount) ? 1 : 0;
}

bool TiffCodec::ReadLayout(const TiffIfd& ifd, Layout& l) const {
    l = Layout{};
    l.width = dir.Value(ifd, kTagImageWidth, 0);
    l.length = dir.Value(ifd, kTagImageLength, 0);
    l.compression = dir.Value(ifd, kTagCompression, kCompressionNone);
    l.samples = dir.Value(ifd, kTagSamplesPerPixel, 1);
    // Each side must be 1 to 32767 and the area within kMaxTiffPixels. Anything else is refused
    // before any buffer is sized from it.
    if (l.width < 1 || l.length < 1 || l.width > INT16_MAX || l.length > INT16_MAX ||
        static_cast<uint64_t>(l.width) * l.length > kMaxTiffPixels || l.samples < 1 ||
        l.samples > 4)
        return false;
    std::vector<uint32_t> bits;
    // A missing BitsPerSample means 1 bit per sample, and every sample must have the same depth.
    if (!dir.Values(ifd, kTagBitsPerSample, bits, l.samples)) bits.assign(l.samples, 1);
    l.bits = bits[0];
    for (uint32_t b : bits)
        if (b != l.bits) return false;
    if (l.bits != 1 && l.bits != 4 && l.bits != 8) return false;
    if (l.samples > 1 && dir.Value(ifd, kTagPlanarConfiguration, 1) != 1) return false;
    switch (l.compression) {
        case kCompressionNone:
        case kCompressionPackBits:
            break;
        case kCompressionLzw:
            l.predictor = dir.Value(ifd, kTagPredictor, 1);
            // The horizontal predictor is taken only for 8-bit samples.
            if (l.predictor != 1 && (l.predictor != 2 || l.bits != 8)) return false;
            break;
        case kCompressionCcittFax3:
            // Two-dimensional and uncompressed modes are not coded.
            if (dir.Value(ifd, kTagT4Options, 0) & 3) return false;
            [[fallthrough]];
        case kCompressionCcittRle:
            if (l.samples != 1 || l.bits != 1) return false;
            break;
        default:
            return false;
    }
    // A missing, zero or oversized RowsPerStrip means one strip. With a length of 100 and 32 rows
    // per strip there are 4 strips, and the last holds 4 rows.
    l.rowsPerStrip = dir.Value(ifd, kTagRowsPerStrip, l.length);
    if (l.rowsPerStrip == 0 || l.rowsPerStrip > l.length) l.rowsPerStrip = l.length;
    l.strips = (l.length + l.rowsPerStrip - 1) / l.rowsPerStrip;
    // Rows round up to whole bytes: 3 samples of 8 bits across 10 pixels give 30 bytes, and 1 bit
    // across 10 pixels gives 2.
    l.bytesPerRow = (l.samples * l.bits * l.width + 7) / 8;
    return true;
}

// The IFD must already carry its layout tags from PutTag. The strip tables are sized to its strip
// count, and strips start at the directory's end.
bool TiffCodec::SetUpWriting(int fd, uint32_t kind, int page) {
    writeFd = -1;
    const bool current = Current(fd);
    loaded = prepared = false;
    if (!current && !dir.Load(fd)) return false;
    const TiffIfd* ifd = dir.Find(kind, page);
    Layout l;
    if (!ifd || !ReadLayout(*ifd, l)) return false;
    stripOffsets.assign(l.strips, 0);
    stripCounts.assign(l.strips, 0);
    stripsWritten = 0;
    writeEnd = dir.size;
    layout = l;
    writeFd = fd;
    writeKind = kind;
    writePage = page;
    // The encoder is kept across images and created only for LZW.
    if (l.compression == kCompressionLzw && !lzwEncoder) lzwEncoder = std::make_unique<LzwEncoder>();
    return true;
}

int TiffCodec::WriteStrip(int fd, uint32_t kind, int page, int firstRow, int rowCount,
                          const uint8_t* rows) {
    return WriteStripRows(fd, kind, page, firstRow, rowCount, rows, true);
}

int TiffCodec::WriteStrips(int fd, uint32_t kind, int page, int firstRow, int rowCount,
                           const uint8_t* rows) {
    return WriteStripRows(fd, kind, page, firstRow, rowCount, rows, false);
}

// PackBits codes each row alone, so no run crosses rows. The LZW predictor works on a copy, which
// leaves the caller's rows unchanged. A CCITT encoder is made afresh for each call and finished at
// its end.
void TiffCodec::Compress(const uint8_t* rows, uint32_t rowCount) {
    const Layout& l = layout;
    const size_t bytes = static_cast<size_t>(rowCount) * l.bytesPerRow;
    switch (l.compression) {
        case kCompressionPackBits:
            for (uint32_t r = 0; r < rowCount; ++r)
                PackBitsEncode(rows + static_cast<size_t>(r) * l.bytesPerRow, l.bytesPerRow, packed);
            break;
        case kCompressionLzw:
            if (l.predictor == 2) {
                scratch.assign(rows, rows + bytes);
                for (uint32_t r = 0; r < rowCount; ++r)
                    ApplyPredictor(scratch.data() + static_cast<size_t>(r) * l.bytesPerRow,
                                   l.bytesPerRow, static_cast<int>(l.samples));
                lzwEncoder->Encode(scratch.data(), bytes, packed);
            } else {
                lzwEncoder->Encode(rows, bytes, packed);
            }
            break;
        default: {
            CcittEncoder encoder(packed, l.compression == kCompressionCcittFax3);
            for (uint32_t r = 0; r < rowCount; ++r)
                encoder.EncodeRow(rows + static_cast<size_t>(r) * l.bytesPerRow,
                                  static_cast<int>(l.width));
            encoder.Finish();
        }
    }
}

int TiffCodec::WriteStripRows(int fd, uint32_t kind, int page, int firstRow, int rowCount,
                              const uint8_t* rows, bool oneStrip) {
    if (fd < 0 || !rows) return 0;
    // Any change of file, kind or page starts a new set-up, which drops the tables of an image not
    // yet finished.
    if ((writeFd != fd || writeKind != kind || writePage != page) && !SetUpWriting(fd, kind, page))
        return 0;
    const Layout& l = layout;
    if (firstRow < 0 || rowCount < 1 || static_cast<uint64_t>(firstRow) + rowCount > l.length) return 0;
    const auto first = static_cast<uint32_t>(firstRow), count = static_cast<uint32_t>(rowCount);
    // No strip takes more than one request holds.
    if (static_cast<uint64_t>(l.strips > 1 ? std::min(count, l.rowsPerStrip) : count) * l.bytesPerRow >
        kMaxTiffRequestBytes)
        return 0;
    uint32_t strip, strips = 1;
    bool continues = false;
    // Example with 8 rows per strip and a length of 20: WriteStrips of rows 0 to 15 gives 2
    // strips, and rows 16 to 19 are then accepted because they end the image.
    if (l.strips > 1) {
        // Whole strips in order; only the image's last may be short.
        strips = (count + l.rowsPerStrip - 1) / l.rowsPerStrip;
        if (first % l.rowsPerStrip != 0 || first / l.rowsPerStrip != stripsWritten ||
            (oneStrip && strips > 1) || (count % l.rowsPerStrip != 0 && first + count != l.length))
            return 0;
        strip = stripsWritten;
    } else {
        // With a single strip, the first call sets stripsWritten to 1, and later calls append
        // their rows to that strip.
        strip = 0;
        continues = first > 0;
        // Rows of one strip written in several calls follow each other; an LZW stream cannot
        // be continued.
        if (continues && (stripsWritten != 1 || l.compression == kCompressionLzw)) return 0;
    }
    // Each strip's stored size, then all of them in one write.
    const uint8_t* out = rows;
    size_t bytes = static_cast<size_t>(count) * l.bytesPerRow;
    // The sizes start as raw row bytes; compression replaces each with its coded size.
    std::vector<uint32_t> sizes(strips);
    for (uint32_t s = 0; s < strips; ++s) {
        const uint32_t rowsHere = std::min(count - s * l.rowsPerStrip, l.rowsPerStrip);
        sizes[s] = rowsHere * l.bytesPerRow;
    }
    if (l.compression != kCompressionNone) {
        packed.clear();
        for (uint32_t s = 0; s < strips; ++s) {
            const size_t before = packed.size();
            // Each strip is compressed on its own, so it can be decoded from its own offset.
            Compress(rows + static_cast<size_t>(s) * l.rowsPerStrip * l.bytesPerRow, sizes[s] / l.bytesPerRow);
            sizes[s] = static_cast<uint32_t>(packed.size() - before);
        }
        out = packed.data();
        bytes = packed.size();
    }
    const uint64_t end = writeEnd;
    // Offsets must stay within 32 bits.
    if (end + bytes > UINT32_MAX) return 0;
    if (bytes > 0 && !WriteAt(fd, end, out, bytes)) return 0;
    writeEnd = end + bytes;
    // A continued strip keeps the offset from its first call, and only its byte count grows.
    if (continues) {
        stripCounts[0] += static_cast<uint32_t>(bytes);
        return rowCount;
    }
    // The strips were written back to back, so each offset is the previous one plus its size.
    for (uint32_t s = 0, at = static_cast<uint32_t>(end); s < strips; at += sizes[s++]) {
        stripOffsets[strip + s] = at;
        stripCounts[strip + s] = sizes[s];
    }
    stripsWritten += strips;
    return rowCount;
}

int TiffCodec::FinishImage(int fd, uint32_t kind, int page) {
    // The guard calls Release on every return, success or not.
    struct Forget {
        TiffCodec* codec;
        ~Forget() { codec->Release(); }
    } forget{this};
    if (fd < 0 || fd != writeFd || kind != writeKind || page != writePage) return 0;
    if (!dir.Load(fd)) return 0;
    const TiffIfd* ifd = dir.Find(kind, page);
    if (!ifd) return 0;
    auto fill = [&](uint16_t tag, const std::vector<uint32_t>& values) {
        auto it = std::find_if(ifd->entries.begin(), ifd->entries.end(),
                               [&](const TiffEntry& e) { return e.tag == tag; });
        if (it == ifd->entries.end()) return false;
        // One strip's offset and count stand in the entries themselves.
        uint32_t value = stripsWritten > 0 ? values[0] : 0;
        if (stripsWritten > 1) {
            // The end comes from the file, so the byte-count array lands after the offset array
            // written by the first fill.
            int64_t end = FileSizeOf(fd);
            if (end < 0) return false;
            size_t pad = static_cast<size_t>(end & 1);
            std::vector<uint8_t> raw(pad + 4 * static_cast<size_t>(stripsWritten), 0);
            for (uint32_t i = 0; i < stripsWritten; ++i) dir.Put32(raw.data() + pad + 4 * i, values[i]);
            if (static_cast<uint64_t>(end) + raw.size() > UINT32_MAX ||
                !WriteAt(fd, static_cast<uint64_t>(end), raw.data(), raw.size()))
                return false;
            value = static_cast<uint32_t>(end + pad);
        }
        uint8_t entry[12];
        dir.Put16(entry, tag);
        dir.Put16(entry + 2, kTypeLong);
        dir.Put32(entry + 4, stripsWritten);
        dir.Put32(entry + 8, value);
        size_t index = static_cast<size_t>(it - ifd->entries.begin());
        // The entry is overwritten in place at its position in the IFD, and its count becomes the
        // number of strips written.
        return WriteAt(fd, ifd->offset + 2 + 12 * index, entry, sizeof entry);
    };
    return fill(kTagStripOffsets, stripOffsets) && fill(kTagStripByteCounts, stripCounts) ? 1 : 0;
}

bool TiffCodec::Prepare(int fd, uint32_t kind, int page) {
    // Repeated reads of the same file, kind and page keep the set-up, along with any strip decoded
    // so far.
    if (prepared && loaded && dir.fd == fd && readKind == kind && readPage == page) return true;
    prepared = false;
    currentStrip = -1;
    input.Forget();
    if (fd < 0 || !Load(fd)) return false;
    const TiffIfd* ifd = dir.Find(kind, page);
    Layout l;
    if (!ifd || !ReadLayout(*ifd, l)) return false;
    if (!dir.Values(*ifd, kTagStripOffsets, stripOffsets, l.strips) || stripOffsets.size() < l.strips)
        return false;
    // Uncompressed strips need no byte counts: their rows tell their size.
    bool counted = dir.Values(*ifd, kTagStripByteCounts, stripCounts, l.strips);
    if (!counted && l.compression != kCompressionNone) return false;
    if (counted && stripCounts.size() < l.strips) return false;
    // UINT32_MAX only marks the counts as missing; the loop below replaces it with each strip's
    // row size.
    if (!counted) stripCounts.assign(l.strips, UINT32_MAX);
    uint64_t stored = 0;
    for (uint32_t s = 0; s < l.strips; ++s) {
        uint64_t rows = std::min<uint64_t>(l.rowsPerStrip, l.length - static_cast<uint64_t>(s) * l.rowsPerStrip);
        if (l.compression == kCompressionNone) {
            // Extra bytes a writer left at a strip's end are never read.
            if (stripCounts[s] < rows * l.bytesPerRow) return false;
            stripCounts[s] = static_cast<uint32_t>(rows * l.bytesPerRow);
        }
        // Each strip must lie wholly inside the file.
        if (stripOffsets[s] > dir.size || dir.size - stripOffsets[s] < stripCounts[s]) return false;
        stored += stripCounts[s];
    }
    if (static_cast<uint64_t>(l.length) * l.bytesPerRow > stored * MaxExpansion(l.compression))
        return false;
    uint32_t fillOrder = dir.Value(*ifd, kTagFillOrder, 1);
    reverseBits = fillOrder == 2;
    faxEndOfLine = l.compression == kCompressionCcittFax3;
    if (l.compression == kCompressionLzw && !lzw) {
        // Without nothrow, a failed allocation would throw; this way Prepare just fails.
        lzw.reset(new (std::nothrow) LzwDecoder);
        if (!lzw) return false;
    }
    layout = l;
    readKind = kind;
    readPage = page;
    prepared = true;
    return true;
}

bool TiffCodec::StartStrip(uint32_t strip) {
    // Every decoder is reset, whatever the compression, and the strip becomes current only after
    // the reset.
    currentStrip = -1;
    input.Start(dir.fd, stripOffsets[strip], stripCounts[strip], reverseBits, dir.size);
    packBits.Reset();
    if (lzw) lzw->Reset();
    ccitt.Reset(static_cast<int>(layout.width), faxEndOfLine);
    currentStrip = strip;
    nextRowInStrip = 0;
    const uint64_t first = static_cast<uint64_t>(strip) * layout.rowsPerStrip;
    const uint64_t rows = std::min<uint64_t>(layout.rowsPerStrip, layout.length - first);
    const uint64_t bytes = rows * layout.bytesPerRow;
    // LZW strips up to kMaxLzwStrip bytes are decoded whole; other strips are decoded row by row
    // as rows are asked for.
    stripDecoded = layout.compression == kCompressionLzw && bytes <= kMaxLzwStrip;
    if (!stripDecoded) return true;
    // An LZW strip of a common size is decoded whole, which lets each string be copied from
    // where it first appeared; its rows are then served from the decoder's strip.
    stripReady = lzw->DecodeStrip(input, static_cast<size_t>(bytes));
    // The predictor is undone only over the full rows the data gave.
    if (layout.predictor == 2)
        for (size_t at = 0; at + layout.bytesPerRow <= stripReady; at += layout.bytesPerRow)
            UndoPredictor(lzw->Strip() + at, layout.bytesPerRow, static_cast<int>(layout.samples));
    return true;
}

bool TiffCodec::NextRow(uint8_t* out) {
    const uint32_t n = layout.bytesPerRow;
    bool ok;
    switch (layout.compression) {
        case kCompressionPackBits:
            ok = packBits.Decode(input, out, n);
            break;
        case kCompressionLzw:
            ok = lzw->Decode(input, out, n);
            if (ok && layout.predictor == 2) UndoPredictor(out, n, static_cast<int>(layout.samples));
            break;
        default:
            ok = ccitt.DecodeRow(input, out);
    }
    // A row counts as passed even when decoding fails; ReadRows then clears currentStrip, so the
    // next read starts the strip again.
    ++nextRowInStrip;
    return ok;
}

bool TiffCodec::ReadStripRows(uint32_t strip, uint32_t inStrip, uint32_t count, uint8_t* out) {
    const size_t n = layout.bytesPerRow;
    // A coded stream cannot go back. Reading rows 10 to 19 and then rows 5 to 9 of the same strip
    // decodes it again from row 0.
    if (static_cast<int64_t>(strip) != currentStrip || (!stripDecoded && inStrip < nextRowInStrip))
        StartStrip(strip);
    if (stripDecoded) {
        // Fails when the data gave fewer bytes than the rows asked for.
        if ((static_cast<size_t>(inStrip) + count) * n > stripReady) return false;
        std::memcpy(out, lzw->Strip() + inStrip * n, count * n);
        return true;
    }
    // Rows before the ones asked for are decoded into scratch and thrown away.
    if (nextRowInStrip < inStrip) scratch.resize(n);
    while (nextRowInStrip < inStrip)
        if (!NextRow(scratch.data())) return false;
    for (uint32_t r = 0; r < count; ++r)
        if (!NextRow(out + r * n)) return false;
    return true;
}

int TiffCodec::ReadRows(int fd, uint32_t kind, int page, int firstRow, int rowCount,
                        uint8_t* buffer, uint32_t bufferSize) {
    if (!buffer || !Prepare(fd, kind, page)) return 0;
    uint64_t bytes = static_cast<uint64_t>(rowCount) * layout.bytesPerRow;
    // The request must lie inside the image, be at most kMaxTiffRequestBytes, and fit the buffer.
    if (firstRow < 0 || rowCount < 1 || static_cast<uint64_t>(firstRow) + rowCount > layout.length ||
        bytes > kMaxTiffRequestBytes || bytes > bufferSize)
        return 0;
    if (layout.compression == kCompressionNone) {
        if (ReadStoredRows(static_cast<uint32_t>(firstRow), static_cast<uint32_t>(rowCount), buffer)) return rowCount;
        // Forgetting the strip makes the next read start afresh.
        currentStrip = -1;
        return 0;
    }
    // The rows of each strip the request touches, a strip at a time.
    for (uint32_t row = static_cast<uint32_t>(firstRow), end = row + static_cast<uint32_t>(rowCount); row < end;) {
        // With 8 rows per strip, rows 6 to 13 are read as rows 6 to 7 of strip 0, then rows 0 to 5
        // of strip 1.
        const uint32_t strip = row / layout.rowsPerStrip, inStrip = row % layout.rowsPerStrip;
        const uint32_t count = std::min(end - row, layout.rowsPerStrip - inStrip);
        if (!ReadStripRows(strip, inStrip, count,
                           buffer + static_cast<size_t>(row - static_cast<uint32_t>(firstRow)) * layout.bytesPerRow)) {
            currentStrip = -1;
            return 0;
        }
        row += count;
    }
    return rowCount;
}

bool TiffCodec::ReadStoredRows(uint32_t row, uint32_t count, uint8_t* out) {
    const uint64_t n = layout.bytesPerRow;
    uint8_t* runOut = out;
    uint64_t runAt = 0, runBytes = 0;
    for (const uint32_t end = row + count; row < end;) {
        const uint32_t strip = row / layout.rowsPerStrip, inStrip = row % layout.rowsPerStrip;
        const uint32_t rows = std::min(end - row, layout.rowsPerStrip - inStrip);
        const uint64_t at = stripOffsets[strip] + inStrip * n, bytes = rows * n;
        // A strip that starts where the last run ends joins that run. For example, strip 0 ending
        // at 1000 and strip 1 starting at 1000 are read together.
        if (runBytes > 0 && runAt + runBytes == at) {
            runBytes += bytes;
        } else {
            // The run so far is read before a new one starts, and the output moves on by its size.
            if (runBytes > 0 && !ReadAt(dir.fd, runAt, runOut, static_cast<size_t>(runBytes))) return false;
            runOut += runBytes;
            runAt = at;
            runBytes = bytes;
        }
        row += rows;
    }
    if (!ReadAt(dir.fd, runAt, runOut, static_cast<size_t>(runBytes))) return false;
    // With FillOrder 2, the bits of every byte read are reversed in memory.
    if (reverseBits) ReverseBits(out, static_cast<size_t>(count * n));
    return true;
}
