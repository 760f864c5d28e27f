/*
 * Converts a libjpeg-written baseline JPEG into the camera's headed scan and provides the
 * compressor that writes such JPEGs. HeadedScanFromJpeg walks the marker segments in order. It
 * keeps pointers to the two 8-bit quantisation tables, checks the frame header against one fixed
 * byte string, and checks every Huffman table against the standard ones through
 * StandardHuffmanTable and SameTable. At the start-of-scan segment it copies the entropy-coded
 * data, up to the end-of-image marker, behind a header holding the kind word, the scan length and
 * both quantisation tables. Any other layout yields an empty vector.
 */
#include "codec/headed_jpeg_scan.h"

// jpeglib.h needs the standard C declarations before it.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

#include "codec/cam_tables.h"
#include "codec/picture_data.h"
#include "common/byte_order.h"

namespace {

// One table entry is 16 code-length counts, then SymbolCount symbols. It returns false when fewer
// bytes remain; *used is set before the comparison but is only acted on when true is returned.
bool SameTable(const uint8_t* segment, size_t available, const HuffmanTable& table, size_t* used) {
    int count = SymbolCount(table);
    if (available < 16 + static_cast<size_t>(count)) return false;
    *used = 16 + count;
    return std::memcmp(segment, table.counts, 16) == 0 &&
           std::memcmp(segment + 16, table.symbols, count) == 0;
}

// p[0] is the DHT class-and-id byte: 0x00 and 0x01 are DC tables 0 and 1, and 0x10 and 0x11 are AC
// tables 0 and 1. Each must equal the standard table for its slot. The caller always passes
// available of at least 1, so available - 1 cannot wrap.
bool StandardHuffmanTable(const uint8_t* p, size_t available, size_t* used) {
    const HuffmanTable* table = nullptr;
    switch (p[0]) {
        case 0x00:
            table = &kLuminanceDcTable;
            break;
        case 0x01:
            table = &kChrominanceDcTable;
            break;
        case 0x10:
            table = &kLuminanceAcTable;
            break;
        case 0x11:
            table = &kChrominanceAcTable;
            break;
        default:
            return false;
    }
    if (!SameTable(p + 1, available - 1, *table, used)) return false;
    // Counts the class-and-id byte in what the entry used, so the caller steps to the next table.
    ++*used;
    return true;
}

}  // namespace

// jpeg_mem_dest lets libjpeg allocate the output buffer and report its size after finishing. The
// bytes are copied into the vector and the buffer is freed here. Rows are read as width * 3 bytes
// each, top first.
std::vector<uint8_t> CompressBaselineJpeg(const uint8_t* rgb, int width, int height, int quality) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row =
            const_cast<JSAMPROW>(rgb + static_cast<size_t>(cinfo.next_scanline) * width * 3);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<uint8_t> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

std::vector<uint8_t> HeadedScanFromJpeg(const std::vector<uint8_t>& jpeg) {
    const uint8_t* p = jpeg.data();
    const size_t n = jpeg.size();
    if (n < 4 || p[0] != 0xFF || p[1] != 0xD8) return {};
    const uint8_t* quant[2] = {};
    bool frameOk = false;
    size_t pos = 2;
    // Each segment is 0xFF, a marker, and a big-endian length that counts its own two bytes, so
    // the next segment starts at pos + 2 + length; a length running past the file rejects it.
    while (pos + 4 <= n) {
        if (p[pos] != 0xFF) return {};
        uint8_t marker = p[pos + 1];
        size_t length = ReadBe16(p + pos + 2);
        if (length < 2 || pos + 2 + length > n) return {};
        const uint8_t* body = p + pos + 4;
        size_t bodyLength = length - 2;
        if (marker == 0xDB) {
            // The pointers point into jpeg and are used only within this call; a later table with
            // the same id replaces an earlier one.
            for (size_t i = 0; i + 65 <= bodyLength; i += 65) {
                if (body[i] > 1) return {};  // 16-bit precision or a third table
                quant[body[i]] = body + i + 1;
            }
        } else if (marker == 0xC0) {
            static const uint8_t kFrame[] = {0x08, 0x01, 0xE0, 0x02, 0x80, 0x03, 0x01, 0x22,
                                             0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01};
            // The frame header must match the fixed bytes exactly; a second frame header replaces
            // the earlier verdict.
            frameOk = bodyLength == sizeof kFrame && std::memcmp(body, kFrame, bodyLength) == 0;
        } else if (marker == 0xC4) {
            // Steps through every table in the segment by the bytes each one used; any
            // non-standard table rejects the file.
            for (size_t i = 0, used = 0; i < bodyLength; i += used)
                if (!StandardHuffmanTable(body + i, bodyLength - i, &used)) return {};
        } else if (marker == 0xDD || (marker >= 0xC1 && marker <= 0xCF)) {
            return {};  // restart intervals, or not a baseline frame
        } else if (marker == 0xDA) {
            // A matching frame and both quantisation tables must all come before the scan.
            if (!frameOk || !quant[0] || !quant[1]) return {};
            // The scan data starts after the start-of-scan segment, whose own header is not
            // copied.
            size_t scanStart = pos + 2 + length;
            // The scan runs to the end-of-image marker; stuffed 0xFF 0x00 pairs stay in it.
            size_t end = scanStart;
            while (end + 1 < n && !(p[end] == 0xFF && p[end + 1] == 0xD9)) ++end;
            // No end-of-image marker was found, so the file is rejected.
            if (end + 1 >= n) return {};
            // Bytes 2 and 3 stay zero from value initialisation. For example, a 30000-byte scan
            // gives kPictureHeaderSize + 30000 bytes with 00 00 75 30 at bytes 4..7.
            std::vector<uint8_t> scan(kPictureHeaderSize + (end - scanStart));
            scan[0] = 0x01;
            scan[1] = 0x01;
            WriteBe32(scan.data() + 4, static_cast<uint32_t>(end - scanStart));
            std::memcpy(scan.data() + kLumaQuantOffset, quant[0], 64);
            std::memcpy(scan.data() + kChromaQuantOffset, quant[1], 64);
            std::memcpy(scan.data() + kPictureHeaderSize, p + scanStart, end - scanStart);
            return scan;
        }
        // Markers not handled above, such as application or comment segments, are skipped by their
        // length.
        pos += 2 + length;
    }
    // Reached when the segments run out before any scan.
    return {};
}
