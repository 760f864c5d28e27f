/*
 * Checks the fixed tables against libjpeg and against the camera's extended DC codes. The first
 * two tests encode small images with libjpeg, pull the DHT or DQT segments out of the file with
 * Segments and compare their bytes with these tables. The third builds canonical codes and
 * compares them as bit strings from CodeString.
 */
#include "codec/cam_tables.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "common/byte_order.h"
#include "codec/headed_jpeg_scan.h"

namespace {

std::string CodeString(const HuffmanCode& code) {
    std::string s;
    // Prints the code most significant bit first, one character per bit of `length`; a symbol
    // without a code (length 0) gives the empty string.
    for (int i = code.length - 1; i >= 0; --i) s += (code.bits >> i & 1) ? '1' : '0';
    return s;
}

// The segments with the given marker of a JPEG file, without their length fields.
std::vector<std::vector<uint8_t>> Segments(const std::vector<uint8_t>& jpeg, uint8_t marker) {
    std::vector<std::vector<uint8_t>> found;
    // Starts after the two-byte SOI marker and stops at SOS, because entropy-coded data follows
    // it. Each segment is two marker bytes, then a big-endian length that counts itself, so its
    // payload runs from pos+4 up to pos+2+length.
    for (size_t pos = 2; pos + 4 <= jpeg.size() && jpeg[pos + 1] != 0xDA;) {
        size_t length = ReadBe16(&jpeg[pos + 2]);
        if (jpeg[pos + 1] == marker)
            found.emplace_back(jpeg.begin() + pos + 4, jpeg.begin() + pos + 2 + length);
        pos += 2 + length;
    }
    return found;
}

}  // namespace

TEST(CamTables, StandardHuffmanTablesAreTheOnesLibjpegWrites) {
    std::vector<uint8_t> grey(16 * 16 * 3, 90);
    std::vector<uint8_t> jpeg = CompressBaselineJpeg(grey.data(), 16, 16, 75);
    const struct {
        uint8_t classAndId;
        const HuffmanTable* table;
    } expected[] = {{0x00, &kLuminanceDcTable},
                    {0x10, &kLuminanceAcTable},
                    {0x01, &kChrominanceDcTable},
                    {0x11, &kChrominanceAcTable}};
    // All DHT (0xC4) payloads are joined, so the test holds whether libjpeg writes one segment or
    // several, but only in the order DC 0, AC 0, DC 1, AC 1. The high nibble of each leading byte
    // is the class (0 DC, 1 AC) and the low nibble the table id.
    std::vector<uint8_t> written;
    for (const auto& segment : Segments(jpeg, 0xC4))
        written.insert(written.end(), segment.begin(), segment.end());
    std::vector<uint8_t> ours;
    for (const auto& e : expected) {
        ours.push_back(e.classAndId);
        ours.insert(ours.end(), e.table->counts, e.table->counts + 16);
        ours.insert(ours.end(), e.table->symbols, e.table->symbols + SymbolCount(*e.table));
    }
    EXPECT_EQ(written, ours);
}

TEST(CamTables, ZigzagIsTheOrderLibjpegStoresQuantisationTablesIn) {
    // A table whose natural-order entries are 1..64 comes out of the file in coded order.
    unsigned int natural[64];
    for (int i = 0; i < 64; ++i) natural[i] = static_cast<unsigned>(i + 1);
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = cinfo.image_height = 8;
    cinfo.input_components = 1;
    cinfo.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    // Scale 100 keeps the given values, and forcing baseline only caps them at 255, which 1..64
    // never reach.
    jpeg_add_quant_table(&cinfo, 0, natural, 100, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> row(8, 0);
    for (int y = 0; y < 8; ++y) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<uint8_t> jpeg(buffer, buffer + size);
    std::free(buffer);

    auto dqt = Segments(jpeg, 0xDB);
    ASSERT_EQ(dqt.size(), 1u);
    // One table for the one grey component: a precision-and-id byte, then 64 one-byte entries.
    // File entry i is therefore natural[kZigzag[i]] = kZigzag[i] + 1.
    ASSERT_EQ(dqt[0].size(), 65u);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(dqt[0][1 + i], kZigzag[i] + 1) << i;
}

TEST(CamTables, DcTablesAddCategoriesTwelveToFifteen) {
    struct Case {
        int category;
        const char* luminance;
        const char* chrominance;
    };
    const auto lumaCam = CanonicalCodes(kCamLuminanceDcTable);
    const auto chromaCam = CanonicalCodes(kCamChrominanceDcTable);
    // Each added category's code is the previous one with one more leading one: luminance 11 is
    // eight ones and a zero, so 12 is nine ones and a zero.
    for (Case c : {Case{12, "1111111110", "111111111110"},
                   {13, "11111111110", "1111111111110"},
                   {14, "111111111110", "11111111111110"},
                   {15, "1111111111110", "111111111111110"}}) {
        EXPECT_EQ(CodeString(lumaCam[c.category]), c.luminance) << c.category;
        EXPECT_EQ(CodeString(chromaCam[c.category]), c.chrominance) << c.category;
    }
    // Categories 0 to 11 keep their standard codes.
    const auto luma = CanonicalCodes(kLuminanceDcTable);
    const auto chroma = CanonicalCodes(kChrominanceDcTable);
    for (int category = 0; category < 12; ++category) {
        EXPECT_EQ(CodeString(lumaCam[category]), CodeString(luma[category])) << category;
        EXPECT_EQ(CodeString(chromaCam[category]), CodeString(chroma[category])) << category;
    }
    // Pins the standard category-11 codes that the added categories continue from.
    EXPECT_EQ(CodeString(luma[11]), "111111110");
    EXPECT_EQ(CodeString(chroma[11]), "11111111110");
}
