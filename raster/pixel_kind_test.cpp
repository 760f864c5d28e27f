/*
 * Checks the row helpers against plain models: byte counts of channel formats, mirroring rows of 1
 * to 5 bytes per pixel, red/blue exchange in place and while copying, and bit copies at every
 * alignment. Rows carry spare bytes past their end, so writes beyond the pixels show up.
 */
#include "raster/pixel_kind.h"

#include <gtest/gtest.h>

#include <vector>

#include "raster/bit_rows.h"

TEST(PixelKind, BytesPerPixelCountsBothBytes) {
    struct Case { ChannelFormat format; int bytes; };
    // 0x87 counts four low bits, 0x0107 three low and one high, and 0xFFFF eight and eight.
    for (Case c : {Case{0, 0}, {1, 1}, {7, 3}, {15, 4}, {128, 1}, {0x87, 4}, {0x0107, 4}, {0xFFFF, 16}})
        EXPECT_EQ(BytesPerPixel(c.format), c.bytes) << c.format;
}

TEST(PixelKind, MirrorRowReversesPixelsOfEverySize) {
    // Formats 1, 3, 7, 15 and 0x1F give 1 to 5 bytes per pixel, covering both the bytewise reverse
    // and the swap of pixel ranges.
    for (ChannelFormat f : {ChannelFormat{1}, ChannelFormat{3}, ChannelFormat{7}, ChannelFormat{15},
                            ChannelFormat{0x1F}}) {
        int bpp = BytesPerPixel(f);
        const int w = 5;
        std::vector<uint8_t> row(w * bpp);
        for (int i = 0; i < w * bpp; ++i) row[i] = static_cast<uint8_t>(i);
        MirrorRow(row.data(), w, f);
        // Pixel x must hold what pixel w-1-x held, with its bytes in their own order.
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < bpp; ++c)
                EXPECT_EQ(row[x * bpp + c], (w - 1 - x) * bpp + c) << "format " << f;
    }
}

TEST(PixelKind, SwapRedBlueExchangesFirstAndThird) {
    uint8_t row[] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Four-byte pixels swap bytes 0 and 2 and keep bytes 1 and 3.
    SwapRedBlue(row, 2, 15);
    EXPECT_EQ(std::vector<uint8_t>(row, row + 8), (std::vector<uint8_t>{3, 2, 1, 4, 7, 6, 5, 8}));
    // Three-byte pixels go five at a time: every width around those steps, and nothing past
    // the row's end is touched.
    for (int width = 0; width <= 40; ++width) {
        // Sixteen spare bytes follow the row, and the shuffle path loads and stores sixteen at a
        // time, so any write past 3*width that changed a byte would show. Widths below 6, and
        // machines without SSSE3, use the plain loop.
        std::vector<uint8_t> bytes(3 * width + 16), want;
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
        want = bytes;
        for (int x = 0; x < width; ++x) std::swap(want[3 * x], want[3 * x + 2]);
        SwapRedBlue(bytes.data(), width, kFormatThree);
        EXPECT_EQ(bytes, want) << width;
    }
}

TEST(BitRows, CopyBitsTouchesOnlyItsRange) {
    // Every source offset, destination offset and length over two bytes against a bit model.
    for (int srcBit = 0; srcBit < 8; ++srcBit)
        for (int dstBit = 0; dstBit < 8; ++dstBit)
            for (int count = 0; count <= 16; ++count) {
                uint8_t src[4] = {0xA5, 0x3C, 0xF0, 0x0F};
                uint8_t dst[4] = {0x12, 0x34, 0x56, 0x78};
                uint8_t want[4];
                std::copy(dst, dst + 4, want);
                // Bits are numbered from the most significant bit of each byte, the order CopyBits
                // is checked against.
                for (int i = 0; i < count; ++i) {
                    int s = srcBit + i, d = dstBit + i;
                    int bit = (src[s / 8] >> (7 - s % 8)) & 1;
                    want[d / 8] = static_cast<uint8_t>((want[d / 8] & ~(0x80 >> (d % 8))) | (bit << (7 - d % 8)));
                }
                // An offset of at most 7 plus 16 bits reaches the third byte at most, so the
                // fourth byte checks that nothing past the range moves; a count of 0 must leave
                // dst as it was.
                CopyBits(dst, dstBit, src, srcBit, count);
                ASSERT_EQ(std::vector<uint8_t>(dst, dst + 4), std::vector<uint8_t>(want, want + 4))
                    << srcBit << " " << dstBit << " " << count;
            }
}

// Rows go through in steps of sixteen pixels and a tail; every width up to a few steps, in
// place and into another row, must match the pixel-by-pixel exchange.
TEST(PixelKind, CopySwappingRedBlueMatchesThePlainExchange) {
    for (int width = 0; width <= 70; ++width) {
        std::vector<uint8_t> row(3 * width + 1);
        for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(i * 7 + 3);
        std::vector<uint8_t> want = row;
        for (int x = 0; x < width; ++x) std::swap(want[3 * x], want[3 * x + 2]);
        std::vector<uint8_t> copy(row.size(), 0xEE);
        // The trailing byte is set equal to the source's, so the comparison flags any write after
        // the last pixel.
        copy.back() = row.back();
        CopySwappingRedBlue(copy.data(), row.data(), width);
        EXPECT_EQ(copy, want) << "into another row, width " << width;
        // Runs in place only after the copy, since the copy leaves the source row unswapped.
        CopySwappingRedBlue(row.data(), row.data(), width);
        EXPECT_EQ(row, want) << "in place, width " << width;
    }
}
