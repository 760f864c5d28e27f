#pragma once
// Test aid: TIFF files put together entry by entry, in either byte order, so tests can state
// exactly what a file holds, hostile values included.
#include <cstdint>
#include <vector>

struct TiffTestEntry {
    uint16_t tag;
    uint16_t type;                 // 1 BYTE, 2 ASCII, 3 SHORT, 4 LONG, 5 RATIONAL
    std::vector<uint32_t> values;  // RATIONAL: numerator and denominator in turn
    uint32_t count = 0;            // 0: as many as the values give
};

// A file with the header, then `data` at offset 8, then one IFD with `entries` (kept in the
// order given) and the values that do not fit an entry. `nextIfd` is written as the IFD's
// link. Entries whose values are {kDataOffset} get the data's offset.
constexpr uint32_t kDataOffset = 0xDA7A0FF5;
std::vector<uint8_t> MakeTiffFile(const std::vector<TiffTestEntry>& entries,
                                  const std::vector<uint8_t>& data, bool bigEndian = false,
                                  uint32_t nextIfd = 0);
// The offset of the IFD MakeTiffFile wrote.
uint32_t IfdOffsetOf(const std::vector<uint8_t>& file, bool bigEndian = false);
