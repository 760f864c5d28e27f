// The strip coders on their own: PackBits, LZW and CCITT modified Huffman, each round trip
// and each on damaged data.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <random>
#include <string>

#include "docfile/ccitt_codes.h"
#include "docfile/ccitt_mh.h"
#include "docfile/packbits.h"
#include "docfile/tiff_lzw.h"

namespace {

// Rows with long runs, short runs and noise, as pictures have.
std::vector<uint8_t> Sample(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> data(size);
    size_t i = 0;
    while (i < size) {
        size_t run = random() % 3 == 0 ? random() % 300 : random() % 4;
        uint8_t v = static_cast<uint8_t>(random());
        for (size_t j = 0; j <= run && i < size; ++j) data[i++] = random() % 5 ? v : static_cast<uint8_t>(random());
    }
    return data;
}

std::vector<uint8_t> PackBitsDecode(const std::vector<uint8_t>& coded, size_t size, bool* ok) {
    StripInput in;
    in.StartMemory(coded.data(), coded.size());
    PackBitsDecoder decoder;
    std::vector<uint8_t> out(size);
    *ok = decoder.Decode(in, out.data(), size);
    return out;
}

// Decodes in pieces of `piece` bytes, or with 0 as one whole strip.
std::vector<uint8_t> LzwDecode(const std::vector<uint8_t>& coded, size_t size, bool* ok,
                               size_t piece = 1000) {
    StripInput in;
    in.StartMemory(coded.data(), coded.size());
    LzwDecoder decoder;
    decoder.Reset();
    std::vector<uint8_t> out(size);
    if (piece == 0) {
        const size_t got = decoder.DecodeStrip(in, size);
        std::copy_n(decoder.Strip(), got, out.begin());
        *ok = got == size;
        return out;
    }
    *ok = true;
    for (size_t at = 0; at < size && *ok; at += piece)
        *ok = decoder.Decode(in, out.data() + at, std::min(piece, size - at));
    return out;
}

}  // namespace

TEST(PackBits, RunsLiteralsAndTheLongestRun) {
    struct Case { std::vector<uint8_t> row; std::vector<uint8_t> coded; };
    const Case cases[] = {
        // 200 equal bytes: runs of 127 and 73.
        {std::vector<uint8_t>(200, 7), {0x82, 7, 0xB8, 7}},
        {{1, 2, 3}, {2, 1, 2, 3}},
        // A pair starts a run of its own, but stays inside a literal in progress.
        {{5, 5, 1}, {0xFF, 5, 0, 1}},
        {{1, 5, 5, 2}, {3, 1, 5, 5, 2}},
        {{1, 2, 9, 9, 9, 9}, {1, 1, 2, 0xFD, 9}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> coded;
        PackBitsEncode(c.row.data(), c.row.size(), coded);
        EXPECT_EQ(coded, c.coded);
    }
    // Literals longer than 128 bytes are split.
    std::vector<uint8_t> ramp(300);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<uint8_t>(i);
    std::vector<uint8_t> coded;
    PackBitsEncode(ramp.data(), ramp.size(), coded);
    EXPECT_EQ(coded[0], 127);
    EXPECT_EQ(coded[129], 127);
    EXPECT_EQ(coded[258], 300 - 257);
}

TEST(PackBits, DecodesWhatItCodesAndStopsAtTheDataEnd) {
    for (unsigned seed = 1; seed < 20; ++seed) {
        std::vector<uint8_t> row = Sample(1000 + seed * 37, seed), coded;
        PackBitsEncode(row.data(), row.size(), coded);
        bool ok;
        EXPECT_EQ(PackBitsDecode(coded, row.size(), &ok), row);
        EXPECT_TRUE(ok);
        coded.resize(coded.size() / 2);
        PackBitsDecode(coded, row.size(), &ok);
        EXPECT_FALSE(ok);
    }
    // -128 is skipped.
    bool ok;
    EXPECT_EQ(PackBitsDecode({0x80, 0xFE, 4}, 3, &ok), std::vector<uint8_t>(3, 4));
    EXPECT_TRUE(ok);
}

TEST(Lzw, DecodesWhatItCodesInPiecesOfAnySize) {
    LzwEncoder encoder;
    // Sizes around the code-width changes and the table's refill, and a strip of one byte.
    for (size_t size : {size_t{1}, size_t{2}, size_t{300}, size_t{5000}, size_t{70000}, size_t{400000}}) {
        for (unsigned seed : {1u, 2u}) {
            std::vector<uint8_t> data = Sample(size, seed), coded;
            encoder.Encode(data.data(), data.size(), coded);
            for (size_t piece : {size_t{0}, size_t{1}, size_t{7}, size_t{4096}}) {
                if (piece == 1 && size > 5000) continue;
                bool ok;
                EXPECT_EQ(LzwDecode(coded, size, &ok, piece), data) << size << " " << piece;
                EXPECT_TRUE(ok);
            }
        }
    }
    // All equal bytes make ever longer strings.
    std::vector<uint8_t> flat(1 << 20, 9), coded;
    encoder.Encode(flat.data(), flat.size(), coded);
    bool ok;
    for (size_t piece : {size_t{0}, size_t{65536}}) {
        EXPECT_EQ(LzwDecode(coded, flat.size(), &ok, piece), flat);
        EXPECT_TRUE(ok);
    }
    // One encoder for many strips, past the point where its table's generations start over.
    std::vector<uint8_t> data = Sample(3000, 4), first;
    encoder.Encode(data.data(), data.size(), first);
    for (int strip = 0; strip < 4200; ++strip) {
        coded.clear();
        encoder.Encode(data.data(), data.size(), coded);
        ASSERT_EQ(coded, first) << strip;
    }
}

TEST(Lzw, DamagedStreamsEndInFailure) {
    std::vector<uint8_t> data = Sample(20000, 3), coded;
    LzwEncoder().Encode(data.data(), data.size(), coded);
    bool ok;
    std::vector<uint8_t> cut(coded.begin(), coded.begin() + coded.size() / 2);
    // In pieces and as a whole strip.
    for (size_t piece : {size_t{0}, size_t{1000}}) {
        LzwDecode(cut, data.size(), &ok, piece);
        EXPECT_FALSE(ok);
        // A code far beyond the table: clear (256), then 511 in nine bits.
        LzwDecode({0x80, 0x7F, 0xC0, 0x00}, 10, &ok, piece);
        EXPECT_FALSE(ok);
        // An end-of-information code before the data asked for.
        LzwDecode({0x80, 0x00, 0x20, 0x18, 0x00}, 10, &ok, piece);
        EXPECT_FALSE(ok);
    }
    std::mt19937 random(5);
    for (int trial = 0; trial < 200; ++trial) {
        std::vector<uint8_t> noisy = coded;
        for (int i = 0; i < 5; ++i) noisy[random() % noisy.size()] = static_cast<uint8_t>(random());
        LzwDecode(noisy, data.size(), &ok, trial % 2 ? 333 : 0);
    }
}

TEST(Predictor, DifferencingIsUndoneExactly) {
    for (int samples : {1, 3, 4}) {
        std::vector<uint8_t> row = Sample(12 * samples, 9), copy = row;
        ApplyPredictor(copy.data(), copy.size(), samples);
        EXPECT_EQ(copy[samples], static_cast<uint8_t>(row[samples] - row[0]));
        UndoPredictor(copy.data(), copy.size(), samples);
        EXPECT_EQ(copy, row);
    }
}

TEST(Ccitt, EachColoursCodeWordsArePrefixFree) {
    for (auto codes : {WhiteCodes(), BlackCodes()}) {
        std::vector<std::string> words{kCcittEndOfLine};
        for (const CcittCode& c : codes) words.push_back(c.bits);
        for (const CcittCode& c : SharedMakeUpCodes()) words.push_back(c.bits);
        EXPECT_EQ(words.size(), 64u + 27u + 13u + 1u);
        for (size_t i = 0; i < words.size(); ++i)
            for (size_t j = 0; j < words.size(); ++j) {
                if (i == j) continue;
                EXPECT_NE(words[j].rfind(words[i], 0), 0u) << words[i] << " " << words[j];
            }
    }
}

TEST(Ccitt, RowsRoundTripWithAndWithoutEndOfLine) {
    std::mt19937 random(11);
    // Widths that reach the long make-up codes and more than one of the longest.
    for (int width : {1, 7, 64, 100, 1729, 2561, 6000}) {
        for (bool eol : {false, true}) {
            const int rowBytes = (width + 7) / 8, rows = 6;
            std::vector<uint8_t> picture(static_cast<size_t>(rowBytes) * rows, 0);
            for (int y = 0; y < rows; ++y) {
                int x = 0;
                bool black = y % 2;  // rows start white and black
                while (x < width) {
                    int run = static_cast<int>(random() % (y < 3 ? 40 : 3000)) + 1;
                    for (int i = x; i < std::min(width, x + run); ++i)
                        if (black) picture[y * rowBytes + i / 8] |= static_cast<uint8_t>(0x80 >> i % 8);
                    x += run;
                    black = !black;
                }
            }
            std::vector<uint8_t> coded;
            CcittEncoder encoder(coded, eol);
            for (int y = 0; y < rows; ++y) encoder.EncodeRow(picture.data() + y * rowBytes, width);
            encoder.Finish();
            StripInput in;
            in.StartMemory(coded.data(), coded.size());
            CcittDecoder decoder;
            decoder.Reset(width, eol);
            std::vector<uint8_t> row(rowBytes);
            for (int y = 0; y < rows; ++y) {
                ASSERT_TRUE(decoder.DecodeRow(in, row.data())) << width << " " << eol << " " << y;
                EXPECT_TRUE(std::equal(row.begin(), row.end(), picture.begin() + y * rowBytes));
            }
        }
    }
}

TEST(Ccitt, RunsPastTheRowEndAndNonCodesFail) {
    // A white run of 64 + 0 in a row of 10 pixels.
    const std::vector<uint8_t> tooLong = {0xD9, 0xA8};  // 11011 00110101
    // Twelve zeros and more: no white code word.
    const std::vector<uint8_t> noCode = {0x00, 0x00, 0x00};
    for (const auto& bytes : {tooLong, noCode}) {
        StripInput in;
        in.StartMemory(bytes.data(), bytes.size());
        CcittDecoder decoder;
        decoder.Reset(10, false);
        uint8_t row[2];
        EXPECT_FALSE(decoder.DecodeRow(in, row));
    }
}
