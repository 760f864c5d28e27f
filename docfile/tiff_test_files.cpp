/*
 * Builds a complete TIFF file in memory for tests. The file starts with an 8-byte header, then the
 * caller's data at offset 8, padded to an even length. Each entry's values that need more than
 * four bytes come next, each at an even offset. Last comes a single IFD, whose offset is written
 * back into header bytes 4 to 7 once it is known. Every number goes through Put in the requested
 * byte order.
 */
#include "docfile/tiff_test_files.h"

#include <algorithm>
#include <cstddef>

#include "common/byte_order.h"

namespace {

// Bytes per value of a field type. RATIONAL counts 8 (two LONGs), and any type not listed counts
// 1.
uint32_t SizeOf(uint16_t type) { return type == 3 ? 2 : type == 4 ? 4 : type == 5 ? 8 : 1; }

// Writes the low `size` bytes of v at `at`, most significant first when big: 42 in two bytes is 00
// 2A big-endian and 2A 00 little-endian. Nothing is checked here, so `out` must already reach at +
// size.
void Put(std::vector<uint8_t>& out, std::size_t at, uint32_t v, uint32_t size, bool big) {
    for (uint32_t i = 0; i < size; ++i) {
        uint32_t shift = big ? 8 * (size - 1 - i) : 8 * i;
        out[at + i] = static_cast<uint8_t>(v >> shift);
    }
}

}  // namespace

std::vector<uint8_t> MakeTiffFile(const std::vector<TiffTestEntry>& entries,
                                  const std::vector<uint8_t>& data, bool big, uint32_t nextIfd) {
    // The even padding makes the first out-of-line value start on a word boundary. Header bytes 4
    // to 7 stay zero until the IFD's place is known.
    std::vector<uint8_t> f(8 + data.size() + (data.size() & 1), 0);
    f[0] = f[1] = big ? 'M' : 'I';
    Put(f, 2, 42, 2, big);
    std::copy(data.begin(), data.end(), f.begin() + 8);
    struct Placed { uint32_t count, field; };
    std::vector<Placed> placed;
    for (const TiffTestEntry& e : entries) {
        uint32_t elem = SizeOf(e.type);
        // RATIONAL values come in pairs, so the count is half of them, and each value is written
        // as a 4-byte LONG at i * 4. Two values fill eight bytes.
        uint32_t n = e.type == 5 ? static_cast<uint32_t>(e.values.size() / 2)
                                 : static_cast<uint32_t>(e.values.size());
        std::vector<uint8_t> bytes(n * elem, 0);
        for (std::size_t i = 0; i < e.values.size(); ++i) {
            // The marker stands for offset 8, where the data was copied.
            uint32_t v = e.values[i] == kDataOffset ? 8 : e.values[i];
            Put(bytes, i * (e.type == 5 ? 4 : elem), v, e.type == 5 ? 4 : elem, big);
        }
        uint32_t field = 0;
        // Values of at most four bytes sit in the entry itself, left-justified. Reading them as a
        // number in the file's order lets Put write the same bytes back: SHORT 3 big-endian is 00
        // 03 00 00, so the field is 0x00030000.
        if (bytes.size() <= 4) {
            std::vector<uint8_t> four(4, 0);
            std::copy(bytes.begin(), bytes.end(), four.begin());
            field = big ? ReadBe32(four.data()) : ReadLe32(four.data());
        } else {
            // Larger values go at the current end of the file, and the field holds their offset.
            field = static_cast<uint32_t>(f.size());
            f.insert(f.end(), bytes.begin(), bytes.end());
            if (f.size() & 1) f.push_back(0);
        }
        // A nonzero count overrides the number of values, so a test can state a count that
        // disagrees with them.
        placed.push_back({e.count ? e.count : n, field});
    }
    // The IFD follows every out-of-line value: a 2-byte count, 12 bytes per entry and a 4-byte
    // link, hence 6 + 12 n bytes.
    uint32_t ifd = static_cast<uint32_t>(f.size());
    Put(f, 4, ifd, 4, big);
    f.resize(f.size() + 6 + 12 * entries.size(), 0);
    Put(f, ifd, static_cast<uint32_t>(entries.size()), 2, big);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::size_t at = ifd + 2 + 12 * i;
        Put(f, at, entries[i].tag, 2, big);
        Put(f, at + 2, entries[i].type, 2, big);
        Put(f, at + 4, placed[i].count, 4, big);
        // The field holds the bytes as they were laid out above.
        Put(f, at + 8, placed[i].field, 4, big);
    }
    Put(f, ifd + 2 + 12 * entries.size(), nextIfd, 4, big);
    return f;
}

// Reads header bytes 4 to 7, so the file must hold at least 8 bytes.
uint32_t IfdOffsetOf(const std::vector<uint8_t>& file, bool big) {
    return big ? ReadBe32(&file[4]) : ReadLe32(&file[4]);
}
