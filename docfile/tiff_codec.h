#pragma once
// The TIFF codec under the TIFF document: it builds IFDs tag by tag, writes strips with
// optional PackBits, LZW or CCITT compression, and reads rows back. Each document owns one,
// so two TIFF files can be read or written at once on different threads.
#include <cstdint>
#include <memory>
#include <vector>

#include "docfile/ccitt_mh.h"
#include "docfile/packbits.h"
#include "docfile/strip_input.h"
#include "docfile/tiff_directory.h"
#include "docfile/tiff_lzw.h"

// The most pixels a picture read from a file may have.
constexpr uint64_t kMaxTiffPixels = 100'000'000;
// The most bytes one WriteStrip or ReadRows call moves.
constexpr uint32_t kMaxTiffRequestBytes = 65535;

class TiffCodec {
public:
    TiffCodec();
    ~TiffCodec();
    TiffCodec(const TiffCodec&) = delete;
    TiffCodec& operator=(const TiffCodec&) = delete;

    // Adds or replaces one entry of the IFD of `kind` and `page`, creating the IFD when there
    // is none. `values` are `byteSize` bytes of elements of the tag's type in the host's
    // order (RATIONAL: two 32-bit numbers). Returns 1, or 0.
    int PutTag(int fd, uint32_t kind, int page, uint16_t tag, const void* values,
               uint32_t byteSize);
    // Copies up to `maxCount` values of a tag as unsigned numbers (RATIONAL: numerator and
    // denominator in turn). Returns 1, or 0 when the IFD or the tag is missing.
    int GetTag(int fd, uint32_t kind, int page, uint16_t tag, std::vector<uint32_t>& values,
               uint32_t maxCount);
    // Compresses and writes one strip of rows at the file's end; returns `rowCount` or 0.
    int WriteStrip(int fd, uint32_t kind, int page, int firstRow, int rowCount,
                   const uint8_t* rows);
    // The same for several whole strips in order (the image's last may be short), written
    // with one call to the file.
    int WriteStrips(int fd, uint32_t kind, int page, int firstRow, int rowCount,
                    const uint8_t* rows);
    // Writes the strip arrays and fills StripOffsets and StripByteCounts; returns 1 or 0.
    // The codec forgets the file either way.
    int FinishImage(int fd, uint32_t kind, int page);
    // Reads and decompresses rows into `buffer`; returns the rows read, 0 on failure.
    int ReadRows(int fd, uint32_t kind, int page, int firstRow, int rowCount, uint8_t* buffer,
                 uint32_t bufferSize);
    // Forgets the file; called when an operation ends, however it ends.
    void Release();

    // The layout of the image being read (valid after a successful ReadRows or Prepare).
    struct Layout {
        uint32_t width = 0, length = 0;
        uint32_t compression = kCompressionNone;
        uint32_t predictor = 1;
        uint32_t rowsPerStrip = 0;
        uint32_t samples = 1;
        uint32_t bits = 1;
        uint32_t bytesPerRow = 0;
        uint32_t strips = 0;
    };
    // Sets reading up for the IFD of `kind` and `page`; false when the file cannot be read.
    bool Prepare(int fd, uint32_t kind, int page);
    const Layout& GetLayout() const { return layout; }

private:
    bool Load(int fd);
    // Whether the directory in memory is the file's: the tags of an IFD come one after
    // another, and the directory read for the first stays true while nothing but this codec
    // has changed the file.
    bool Current(int fd) const;
    // The layout an IFD states, checked: sizes within the pixel cap, 1 to 4 samples of 1, 4 or
    // 8 bits, interleaved, a compression the codec codes. False when it is not one.
    bool ReadLayout(const TiffIfd& ifd, Layout& layout) const;
    bool SetUpWriting(int fd, uint32_t kind, int page);
    int WriteStripRows(int fd, uint32_t kind, int page, int firstRow, int rowCount,
                       const uint8_t* rows, bool oneStrip);
    // Appends the compressed form of `rowCount` rows to `packed`.
    void Compress(const uint8_t* rows, uint32_t rowCount);
    bool StartStrip(uint32_t strip);
    // Uncompressed rows lie at their strip's offset plus their place in it; the rows of strips
    // that follow each other in the file come in one read.
    bool ReadStoredRows(uint32_t row, uint32_t count, uint8_t* out);
    // Rows [inStrip, inStrip + count) of compressed `strip`, which holds them all.
    bool ReadStripRows(uint32_t strip, uint32_t inStrip, uint32_t count, uint8_t* out);
    bool NextRow(uint8_t* out);

    TiffDirectory dir;
    bool loaded = false;

    // Writing.
    int writeFd = -1;
    uint32_t writeKind = 0;
    int writePage = 0;
    std::vector<uint32_t> stripOffsets, stripCounts;
    uint32_t stripsWritten = 0;
    uint64_t writeEnd = 0;  // the file's end, where the next strip goes
    std::vector<uint8_t> packed;
    std::unique_ptr<LzwEncoder> lzwEncoder;

    // Reading.
    bool prepared = false;
    uint32_t readKind = 0;
    int readPage = 0;
    bool reverseBits = false;
    bool faxEndOfLine = false;
    int64_t currentStrip = -1;
    uint32_t nextRowInStrip = 0;
    StripInput input;
    PackBitsDecoder packBits;
    std::unique_ptr<LzwDecoder> lzw;
    CcittDecoder ccitt;
    std::vector<uint8_t> scratch;
    // The current strip is decoded whole (LZW strips up to kMaxLzwStrip bytes); how many of
    // its bytes the data gave.
    bool stripDecoded = false;
    size_t stripReady = 0;

    Layout layout;  // of the image being written or read
};
