/*
 * Tests CamPlaneDecoder and its helpers on bit streams built by hand with the camera's Huffman
 * codes and on output of the simulator's encoder. CodedBits writes DC and AC symbols; Decode runs
 * one decoder over luma, Cb, then Cr, as the coded planes follow one another; Planes reads a
 * sample back by block number. Further tests cover failure reporting, zero bits past the end,
 * agreement of every processor path with SSE2, unstuffing and quantiser reordering.
 */
#include "codec/cam_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "codec/cam_tables.h"
#include "codec/cam_transform.h"
#include "codec/picture_data.h"
#include "common/prompt_service.h"
#include "codec/cam_encoder.h"
#include "codec/test_scene.h"

namespace {

// Builds coded data bit by bit, most significant first, with the camera's codes.
class CodedBits {
public:
    CodedBits& Bits(uint32_t value, int count) {
        for (int i = count - 1; i >= 0; --i) bits_.push_back(value >> i & 1);
        return *this;
    }
    CodedBits& Ones(int count) {
        bits_.insert(bits_.end(), count, true);
        return *this;
    }
    // A DC difference with its category code; `luma` picks the table.
    CodedBits& Dc(int32_t diff, bool luma = true) {
        static const auto lumaCodes = CanonicalCodes(kCamLuminanceDcTable);
        static const auto chromaCodes = CanonicalCodes(kCamChrominanceDcTable);
        // The category is the bit length of |diff|, e.g. 2500 needs 12; its Huffman code precedes
        // that many raw bits.
        int size = Size(diff);
        Code((luma ? lumaCodes : chromaCodes)[size]);
        return Value(diff, size);
    }
    // A run of zeros and a value; (0, 0) is the end of block, (15, 0) sixteen zeros.
    CodedBits& Ac(int run, int32_t value, bool luma = true) {
        static const auto lumaCodes = CanonicalCodes(kLuminanceAcTable);
        static const auto chromaCodes = CanonicalCodes(kChrominanceAcTable);
        int size = Size(value);
        // The symbol holds the run in the high nibble and the category in the low one, so (15, 0)
        // is 0xF0 and the end of block 0x00.
        Code((luma ? lumaCodes : chromaCodes)[run << 4 | size]);
        return Value(value, size);
    }
    CodedBits& EndOfBlock(bool luma = true) { return Ac(0, 0, luma); }
    // Pads to a byte boundary with ones, as a plane ends.
    CodedBits& Align() { return Ones((8 - bits_.size() % 8) % 8); }

    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> out((bits_.size() + 7) / 8);
        for (size_t i = 0; i < bits_.size(); ++i)
            if (bits_[i]) out[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
        return out;
    }

private:
    static int Size(int32_t v) {
        int n = 0;
        // Bit length of |v|: 5 gives 3, and 0 gives 0, so it takes no value bits.
        for (uint32_t m = static_cast<uint32_t>(v < 0 ? -v : v); m; m >>= 1) ++n;
        return n;
    }
    CodedBits& Code(const HuffmanCode& code) {
        EXPECT_NE(code.length, 0);
        return Bits(code.bits, code.length);
    }
    CodedBits& Value(int32_t v, int size) {
        // Negative values are sent as v + 2^size - 1: -5 in category 3 becomes 2, binary 010,
        // whose leading 0 marks it negative.
        return size ? Bits(static_cast<uint32_t>(v >= 0 ? v : v + (1 << size) - 1), size) : *this;
    }
    std::vector<bool> bits_;
};

struct Planes {
    std::vector<uint8_t> y = std::vector<uint8_t>(kCamLumaBytes);
    std::vector<int8_t> cb = std::vector<int8_t>(kCamChromaBytes);
    std::vector<int8_t> cr = std::vector<int8_t>(kCamChromaBytes);
    // Sample (row, column) of block `b` of the Y plane.
    int Y(int b, int row, int column) const {
        // Blocks are numbered in raster order, 60 to a luma block row and 20 to a chroma block
        // row; block 61 starts at luma row 8, column 8.
        return y[(b / 60 * 8 + row) * kCamLumaWidth + b % 60 * 8 + column];
    }
    int Cb(int b, int row, int column) const {
        return cb[(b / 20 * 8 + row) * kCamChromaWidth + b % 20 * 8 + column];
    }
};

// One decoder reads the three planes in coded order, each starting where the previous ended; all
// three use the same quantiser table.
Planes Decode(const std::vector<uint8_t>& coded, const uint8_t quant[64],
              SimdPath path = FastestSimdPath()) {
    Planes p;
    CamPlaneDecoder decoder(coded.data(), coded.size(), path);
    decoder.DecodeLuminance(quant, p.y.data());
    decoder.DecodeChrominance(quant, p.cb.data());
    decoder.DecodeChrominance(quant, p.cr.data());
    return p;
}

std::vector<uint8_t> Quant(uint8_t value) {
    return std::vector<uint8_t>(64, value);
}

// Installs itself as the prompt service for its lifetime and records each notice as title|text.
struct RecordingPrompts : PromptService {
    RecordingPrompts() { SetPromptService(this); }
    ~RecordingPrompts() override { SetPromptService(nullptr); }
    void ShowNotice(std::string_view title, std::string_view text) override {
        notices.push_back(std::string(title) + "|" + std::string(text));
    }
    std::vector<std::string> notices;
};

}  // namespace

// With quant 16 the AC value becomes coefficient 320; block 0 places it at coded index 1, block 1
// after a run of one at index 2. DC is zero, so samples swing about 128.
TEST(CamPlaneDecoder, FirstCoefficientsVaryAcrossThenDown) {
    // Coded index 1 is horizontal frequency 1, coded index 2 vertical frequency 1.
    CodedBits bits;
    bits.Dc(0).Ac(0, 20).EndOfBlock();
    bits.Dc(0).Ac(1, 20).EndOfBlock();
    Planes p = Decode(bits.Bytes(), Quant(16).data());
    for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 8; ++column) {
            EXPECT_EQ(p.Y(0, row, column), p.Y(0, 0, column));
            EXPECT_EQ(p.Y(1, row, column), p.Y(1, row, 0));
        }
    }
    EXPECT_GT(p.Y(0, 0, 0), 128 + 40);
    EXPECT_LT(p.Y(0, 0, 7), 128 - 40);
    EXPECT_GT(p.Y(1, 0, 0), 128 + 40);
    EXPECT_LT(p.Y(1, 7, 0), 128 - 40);
}

TEST(CamPlaneDecoder, DcCategoriesTwelveToFifteenInBothTables) {
    // Large differences in turn with small ones back, so every predictor shows in a sample.
    const int32_t diffs[] = {2500, -2600, 5000, -4950, 10000, -10010, 20000, -20003, 32767, -32767};
    // Each block's sample is the predictor over 8 with halves rounded up, clamped to a signed
    // byte; predictors run 2500, -100, 4900, -50 and so on, so 2500 gives 127 and -100 gives
    // floor(-96 / 8) = -12.
    std::vector<int> expected;
    int32_t predictor = 0;
    for (int32_t d : diffs) {
        predictor += d;
        int s = predictor + 4 >= 0 ? (predictor + 4) / 8 : -((-(predictor + 4) + 7) / 8);
        expected.push_back(std::clamp(s, -128, 127));
    }
    CodedBits bits;
    for (int32_t d : diffs) bits.Dc(d).EndOfBlock();
    // Zero differences fill out the 1800 luma blocks (60 x 30), so after Align the chroma data
    // starts the Cb plane; the rest of Cb and all of Cr come from bits past the end.
    for (int b = std::size(diffs); b < 1800; ++b) bits.Dc(0).EndOfBlock();
    bits.Align();
    for (int32_t d : diffs) bits.Dc(d, false).EndOfBlock(false);
    Planes p = Decode(bits.Bytes(), Quant(1).data());
    for (size_t b = 0; b < std::size(diffs); ++b) {
        for (int i = 0; i < 64; ++i) {
            // Luma gains 128 from the decoder's sign flip; Cb samples stay signed.
            ASSERT_EQ(p.Y(b, i / 8, i % 8), expected[b] + 128) << "block " << b;
            ASSERT_EQ(p.Cb(b, i / 8, i % 8), expected[b]) << "block " << b;
        }
    }
}

TEST(CamPlaneDecoder, DecodesWhatTheSimulatorsEncoderCodes) {
    // Large DC steps need the extension categories; AC values span every size.
    CamCoefficients c{std::vector<CamBlock>(1800), std::vector<CamBlock>(300),
                      std::vector<CamBlock>(300)};
    // Steps such as 9000 to -20000 (-29000) and -20000 to 12000 (32000) need category 15; each
    // luma block also gets one AC value from -1023 to 1022 at coded index 1 + b % 63.
    const int32_t dcs[] = {3000, -3000, 9000, -20000, 12000, -12000, 100, 0};
    for (size_t b = 0; b < c.y.size(); ++b) {
        c.y[b][0] = dcs[b % std::size(dcs)];
        c.y[b][kZigzag[1 + b % 63]] = static_cast<int32_t>(b % 2047) - 1023;
    }
    for (size_t b = 0; b < c.cb.size(); ++b) {
        c.cb[b][0] = -dcs[b % std::size(dcs)];
        // Cr holds only a value at the last coded position, which the encoder sends with no
        // end-of-block symbol.
        c.cr[b][kZigzag[63]] = 5;
    }
    std::vector<uint8_t> quant = Quant(1);
    CamPicture picture = EncodeCamCoefficients(c, quant.data(), quant.data());
    std::vector<uint8_t> coded(picture.bytes.begin() + kPictureHeaderSize, picture.bytes.end());
    coded.resize(UnstuffCodedData(coded.data(), coded.size()));
    Planes p = Decode(coded, quant.data());

    // Each block's samples are the transform of the coefficients that were coded.
    auto expectBlock = [](const CamBlock& block, auto sample, int bias) {
        int64_t f[64];
        std::copy(block.begin(), block.end(), f);
        std::vector<uint8_t> expected(64);
        // The reference is the wide transform of the coefficients as given, with the same sign
        // flip: 0x80 for luma, 0 for chroma, whose signed samples are compared as bytes.
        InverseTransformWide(f, expected.data(), 8, static_cast<uint8_t>(bias));
        for (int i = 0; i < 64; ++i) ASSERT_EQ(sample(i / 8, i % 8), expected[i]);
    };
    for (int b : {0, 1, 2, 3, 4, 5, 6, 7, 100, 1799})
        expectBlock(
            c.y[b], [&](int r, int col) { return p.Y(b, r, col); }, 0x80);
    for (int b : {0, 3, 5, 299})
        expectBlock(
            c.cb[b], [&](int r, int col) { return static_cast<uint8_t>(p.Cb(b, r, col)); }, 0);
}

TEST(CamPlaneDecoder, ZeroRunPastTheLastCoefficientEndsTheBlock) {
    std::vector<uint8_t> quant = Quant(1);
    quant[63] = 255;  // a value wrongly kept at the last position would show
    CodedBits bits;
    // Three sixteen-zero runs bring the position to 49; the fourth run of 15 reaches 64, so the 3
    // is dropped and the block ends with no end of block.
    bits.Dc(8).Ac(15, 0).Ac(15, 0).Ac(15, 0).Ac(15, 3);  // the value would be coefficient 64
    bits.Dc(8).EndOfBlock();
    // This block likewise ends by running out, and the next Dc(8) must be read as the following
    // block's DC; the expected 132 shows the stream stayed in step.
    bits.Dc(8).Ac(15, 0).Ac(15, 0).Ac(15, 0).Ac(15, 0);  // 64 zeros: the block is full at 63
    bits.Dc(8).EndOfBlock();
    Planes p = Decode(bits.Bytes(), quant.data());
    const int expected[] = {129, 130, 131, 132};  // predictor 8, 16, 24, 32 over 8, plus 128
    for (int b = 0; b < 4; ++b)
        for (int i = 0; i < 64; ++i) ASSERT_EQ(p.Y(b, i / 8, i % 8), expected[b]) << b;
}

TEST(CamPlaneDecoder, FailedAcLookupEndsTheBlockAndIsReportedOncePerPicture) {
    RecordingPrompts prompts;
    CodedBits bits;
    // DC 16 gives 16 / 8 + 128 = 130. The reader does not advance on the failure, so every later
    // block meets the same ones: its DC adds 0 and its AC fails again, yet only one notice
    // appears.
    bits.Dc(16).Ones(16 * 8);  // no AC code is sixteen ones; nor is any DC code thirteen
    std::vector<uint8_t> coded = bits.Bytes();
    Planes p = Decode(coded, Quant(1).data());
    ASSERT_EQ(prompts.notices, std::vector<std::string>{"debug|\n*** Decode ERROR in AC ***"});
    // Nothing advances after the failure: every later block keeps the predictor.
    for (uint8_t v : p.y) ASSERT_EQ(v, 128 + 2);
    // A fresh decoder reports again: the once-only flag belongs to each CamPlaneDecoder.
    Decode(coded, Quant(1).data());
    EXPECT_EQ(prompts.notices.size(), 2u);
}

TEST(CamPlaneDecoder, BitsPastTheEndReadAsZeros) {
    CodedBits bits;
    for (int b = 0; b < 40; ++b) bits.Dc(b % 7 - 3).Ac(2, b % 5 - 7).Ac(0, 5).EndOfBlock();
    std::vector<uint8_t> coded = bits.Bytes();
    std::vector<uint8_t> padded = coded;
    padded.resize(coded.size() + 40000, 0);
    Planes short_ = Decode(coded, Quant(3).data());
    Planes long_ = Decode(padded, Quant(3).data());
    EXPECT_EQ(short_.y, long_.y);
    EXPECT_EQ(short_.cb, long_.cb);
    EXPECT_EQ(short_.cr, long_.cr);
}

TEST(CamPlaneDecoder, EveryPathTheProcessorHasDecodesAsTheSse2One) {
    // A natural picture, and random bytes: long runs, failed lookups, huge coefficients.
    std::vector<uint8_t> scene = EncodeCamPicture(MakeScene(320, 240, 4).data(), 90).bytes;
    scene.erase(scene.begin(), scene.begin() + kPictureHeaderSize);
    scene.resize(UnstuffCodedData(scene.data(), scene.size()));
    std::vector<uint8_t> noise(20000);
    std::mt19937 rng(8);
    for (auto& b : noise) b = static_cast<uint8_t>(rng());
    std::vector<uint8_t> quant(64);
    // Quantisers rise from 1 to 253 with position, so noise gives large coefficient products.
    for (int i = 0; i < 64; ++i) quant[i] = static_cast<uint8_t>(1 + i * 4);
    for (const auto* coded : {&scene, &noise}) {
        Planes sse2 = Decode(*coded, quant.data(), SimdPath::kSse2);
        for (SimdPath path : SimdPathsOfThisProcessor()) {
            Planes p = Decode(*coded, quant.data(), path);
            EXPECT_EQ(p.y, sse2.y) << static_cast<int>(path);
            EXPECT_EQ(p.cb, sse2.cb) << static_cast<int>(path);
            EXPECT_EQ(p.cr, sse2.cr) << static_cast<int>(path);
        }
    }
}

TEST(UnstuffCodedData, DropsTheByteAfterEachFF) {
    struct Case {
        std::vector<uint8_t> in, out;
    };
    // In {FF, FF, FF, 00} the second FF is the first's filler and the 00 the third's, leaving two
    // bytes; a trailing FF is kept with nothing after it to drop.
    for (const Case& c :
         {Case{{0x12, 0x34}, {0x12, 0x34}}, Case{{0xFF, 0x00, 0x12}, {0xFF, 0x12}},
          Case{{0xFF, 0x99, 0x12}, {0xFF, 0x12}}, Case{{0xFF, 0xFF, 0xFF, 0x00}, {0xFF, 0xFF}},
          Case{{0x12, 0xFF}, {0x12, 0xFF}}, Case{{}, {}}}) {
        std::vector<uint8_t> data = c.in;
        size_t kept = UnstuffCodedData(data.data(), data.size());
        data.resize(kept);
        EXPECT_EQ(data, c.out);
    }
}

TEST(QuantTableToNatural, ReordersInPlace) {
    uint8_t table[64];
    for (int i = 0; i < 64; ++i) table[i] = static_cast<uint8_t>(i);
    // Source and destination are the same array, which the function copies before reordering.
    QuantTableToNatural(table, table);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(table[kZigzag[i]], i);
}
