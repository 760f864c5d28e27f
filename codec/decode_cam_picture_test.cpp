/*
 * Tests the camera picture decoder, which turns a coded picture block into a 320 x 240, 24-bit,
 * bottom-up bitmap behind a 40-byte header, and the probe that reports a picture block's kind and
 * size. Pictures come from the camera encoder, either from made-up coefficient planes with unit
 * quantisation tables or from generated scenes at a given quality. The Decode helper runs them
 * through the decoder and gives an empty vector when it returns no block. The cases cover tone
 * mapping, row order, kind words, byte stuffing, plane alignment, 16-bit length sums, short or
 * random data, error notices and allocation failure.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "codec/cam_decoder.h"
#include "codec/picture_codec.h"
#include "codec/picture_data.h"
#include "codec/test_support.h"
#include "codec/tone_tables.h"
#include "common/byte_order.h"
#include "raster/dib_header.h"
#include "common/prompt_service.h"
#include "codec/cam_encoder.h"
#include "codec/test_scene.h"

namespace {

// The bitmap is a 40-byte header plus 320 x 240 pixels of 3 bytes each: 320 * 240 * 3 = 230400.
constexpr size_t kDibBytes = 40 + 230400;
// Bytes per stored row, 320 * 3; since 960 is a multiple of 4 the rows carry no padding, so stored
// row r starts at byte 40 + r * 960.
constexpr int kRow = 960;

// Wraps the bytes in a block, decodes it and copies the bitmap out; a null result becomes an empty
// vector, so a size check tells failure from success.
std::vector<uint8_t> Decode(const std::vector<uint8_t>& picture) {
    UniqueBlock in = MakeBlock(picture);
    UniqueBlock dib(DecodeCamPicture(in.get()));
    return dib ? BlockBytes(dib.get()) : std::vector<uint8_t>{};
}

// Coefficients of flat blocks: every block of a plane holds one DC value.
CamCoefficients Flat(int32_t y, int32_t cb, int32_t cr) {
    // Y gets 1800 blocks and each chroma plane 300; only coefficient 0 of each block is set and
    // the rest stay zero.
    CamCoefficients c{std::vector<CamBlock>(1800), std::vector<CamBlock>(300),
                      std::vector<CamBlock>(300)};
    for (auto& b : c.y) b[0] = y;
    for (auto& b : c.cb) b[0] = cb;
    for (auto& b : c.cr) b[0] = cr;
    return c;
}

// Sixty-four ones, passed as both quantisation tables, so the coefficients given to the encoder
// reach the decoder unscaled; the static keeps the returned pointer valid after the call.
const uint8_t* Ones() {
    static const std::vector<uint8_t> ones(64, 1);
    return ones.data();
}

// A generated RGB scene of the camera picture size, seeded so each test names its own scene.
std::vector<uint8_t> Scene(uint32_t seed) {
    return MakeScene(kCamPictureWidth, kCamPictureHeight, seed);
}

}  // namespace

// All-zero coefficients decode to sample 128 everywhere, which the tone table maps to 168; the
// test checks the header fields and every byte past the 40-byte header.
TEST(DecodeCamPicture, FlatPictureIsToneOf128EverywhereInABottomUpBitmap) {
    std::vector<uint8_t> dib = Decode(EncodeCamCoefficients(Flat(0, 0, 0), Ones(), Ones()).bytes);
    ASSERT_EQ(dib.size(), kDibBytes);
    std::optional<DibHeader> header = ReadDibHeader(dib);
    ASSERT_TRUE(header);
    // 40 bytes, one plane, uncompressed, no resolution, no table.
    EXPECT_EQ(*header,
              (DibHeader{.width = 320, .height = 240, .bitCount = 24, .imageSize = 230400}));
    // Pins the table entry so that a table change fails here and not as 230400 failures in the
    // loop below.
    ASSERT_EQ(PictureToneTable[128], 168);
    for (size_t i = 40; i < dib.size(); ++i) ASSERT_EQ(dib[i], 168) << i;
}

TEST(DecodeCamPicture, FirstStoredRowIsTheBottomOfThePicture) {
    // Only the top block row of Y is bright: 8 * 40 is a sample of 40 above the middle.
    CamCoefficients c = Flat(0, 0, 0);
    // Blocks 0..59 are taken as the top block row of Y; a DC of 320 under unit quantisation gives
    // 128 + 40 = 168 before tone mapping.
    for (int b = 0; b < 60; ++b) c.y[b][0] = 8 * 40;
    std::vector<uint8_t> dib = Decode(EncodeCamCoefficients(c, Ones(), Ones()).bytes);
    ASSERT_EQ(dib.size(), kDibBytes);
    // Rows are stored bottom first, so picture rows 0..7 land in stored rows 232..239; every other
    // stored row holds the tone of 128.
    for (int stored = 0; stored < 240; ++stored) {
        uint8_t expected = stored >= 232 ? PictureToneTable[168] : PictureToneTable[128];
        for (int i = 0; i < kRow; ++i) ASSERT_EQ(dib[40 + stored * kRow + i], expected) << stored;
    }
}

// Encodes three scenes at qualities 75 and 90 and requires at least 30 dB PSNR against the source
// passed through the tone table, because the decoder's output is tone-mapped.
TEST(DecodeCamPicture, DecodesNaturalPicturesCloseToTheToneMappedSource) {
    for (uint32_t seed : {1u, 2u, 3u}) {
        for (int quality : {75, 90}) {
            std::vector<uint8_t> rgb = Scene(seed);
            std::vector<uint8_t> dib = Decode(EncodeCamPicture(rgb.data(), quality).bytes);
            ASSERT_EQ(dib.size(), kDibBytes);
            double squares = 0;
            for (int y = 0; y < 240; ++y)
                for (int x = 0; x < 320; ++x)
                    for (int c = 0; c < 3; ++c) {
                        int want = PictureToneTable[rgb[(y * 320 + x) * 3 + c]];
                        // Stored row 239 - y holds picture row y, and each pixel's bytes run blue,
                        // green, red, so source channel c sits at offset 2 - c.
                        int got = dib[40 + (239 - y) * kRow + 3 * x + 2 - c];
                        squares += (want - got) * (want - got);
                    }
            // PSNR in dB from the mean square error over 320 * 240 * 3 samples; for example, a
            // mean square error of 65 gives 10 * log10(65025 / 65) ≈ 30.0.
            double psnr = 10 * std::log10(255.0 * 255.0 / (squares / (320 * 240 * 3)));
            EXPECT_GE(psnr, 30.0) << "seed " << seed << " quality " << quality;
        }
    }
}

// The kind word is accepted in either byte order: 0x0003 written little-endian gives bytes 03 00
// and 0x0300 gives 00 03. Both must decode to the same bitmap, and the decode must leave the input
// block unchanged.
TEST(DecodeCamPicture, EitherKindWordDecodesAndTheInputStaysAsItWas) {
    std::vector<uint8_t> rgb = Scene(4);
    CamPicture a = EncodeCamPicture(rgb.data(), 80, {.kindWord = 0x0003});
    CamPicture b = EncodeCamPicture(rgb.data(), 80, {.kindWord = 0x0300});
    EXPECT_EQ(a.bytes[0], 0x03);
    EXPECT_EQ(b.bytes[1], 0x03);
    UniqueBlock in = MakeBlock(a.bytes);
    UniqueBlock dib(DecodeCamPicture(in.get()));
    ASSERT_TRUE(dib);
    EXPECT_EQ(BlockBytes(in.get()), a.bytes);
    EXPECT_EQ(BlockBytes(dib.get()), Decode(b.bytes));
}

TEST(DecodeCamPicture, RefusesOtherKindsOfData) {
    std::vector<uint8_t> picture = EncodeCamPicture(Scene(5).data(), 80).bytes;
    // Each word overwrites the first two bytes little-endian: the first three give 01 01, FF D8
    // and D8 FF, which the probe counts as kind 4, and the last two name no kind; the decoder
    // refuses every one.
    for (uint16_t word : {0x0101, 0xD8FF, 0xFFD8, 0x0004, 0x0000}) {
        WriteLe16(picture.data(), word);
        EXPECT_TRUE(Decode(picture).empty()) << word;
    }
    EXPECT_EQ(DecodeCamPicture(nullptr), nullptr);
    // A single byte holds only half of the kind word, so it decodes to nothing.
    EXPECT_TRUE(Decode({0x03}).empty());
}

// Each 0xFF in the coded data is followed by a stuffed byte that the decoder skips. Quality 98
// yields many 0xFF bytes, and filling with 0x00 or with 0xD9 must give the same bitmap.
TEST(DecodeCamPicture, StuffedBytesAreDroppedWhateverTheyHold) {
    std::vector<uint8_t> rgb = Scene(6);
    CamPicture zero = EncodeCamPicture(rgb.data(), 98, {.filler = 0x00});
    CamPicture other = EncodeCamPicture(rgb.data(), 98, {.filler = 0xD9});
    size_t stuffed = 0;
    // Steps over the byte after each 0xFF, so a stuffed byte is never counted as a 0xFF itself.
    for (size_t i = kPictureHeaderSize; i + 1 < zero.bytes.size(); ++i)
        if (zero.bytes[i] == 0xFF) ++stuffed, ++i;
    ASSERT_GT(stuffed, 10u);
    EXPECT_EQ(Decode(zero.bytes), Decode(other.bytes));
}

// Bits between a plane's end and the next byte are ignored. The first two planes end mid-byte, and
// padding them with ones or with zeros must decode alike.
TEST(DecodeCamPicture, PlanesStartOnByteBoundaries) {
    std::vector<uint8_t> rgb = Scene(7);
    CamPicture ones = EncodeCamPicture(rgb.data(), 70, {.padWithOnes = true});
    CamPicture zeros = EncodeCamPicture(rgb.data(), 70, {.padWithOnes = false});
    ASSERT_NE(ones.planeBits[0] % 8, 0u);
    ASSERT_NE(ones.planeBits[1] % 8, 0u);
    // Confirms that the two paddings really differ in the bytes, so the equality below is not
    // trivial.
    ASSERT_NE(ones.bytes, zeros.bytes);
    EXPECT_EQ(Decode(ones.bytes), Decode(zeros.bytes));
}

// The three big-endian segment lengths at bytes 2, 4 and 6 are summed in 16 bits by the decoder,
// while the probe reports the unwrapped sum.
TEST(DecodeCamPicture, SegmentLengthsAreSummedInSixteenBits) {
    std::vector<uint8_t> picture = EncodeCamPicture(Scene(8).data(), 85).bytes;
    // The whole coded length is written back below as one 16-bit length, so this picture's coded
    // data must stay under 65536 bytes.
    const size_t coded = picture.size() - kPictureHeaderSize;
    const size_t cut = coded - 700;  // the Cr plane loses its end
    // The same cut as an explicit length, the rest of the data zero.
    std::vector<uint8_t> truncated = picture;
    // Zeros past the cut make the reference read nothing beyond it, since data shorter than its
    // lengths decodes as if zeros followed.
    std::fill(truncated.begin() + kPictureHeaderSize + cut, truncated.end(), 0);
    WriteBe16(&truncated[2], static_cast<uint16_t>(cut));
    WriteBe16(&truncated[4], 0);
    WriteBe16(&truncated[6], 0);
    // 65535 + (cut + 1) + 0 wraps to cut.
    WriteBe16(&picture[2], 0xFFFF);
    WriteBe16(&picture[4], static_cast<uint16_t>(cut + 1));
    WriteBe16(&picture[6], 0);

    UniqueBlock block = MakeBlock(picture);
    size_t size = 0;
    int kind = 0;
    ASSERT_TRUE(ProbePictureData(block.get(), &size, &kind));
    // The probe does not wrap: kPictureHeaderSize + 65535 + cut + 1.
    EXPECT_EQ(size, kPictureHeaderSize + 0x10000 + cut);
    std::vector<uint8_t> wrapped = Decode(picture);
    EXPECT_EQ(wrapped, Decode(truncated));
    std::vector<uint8_t> whole = picture;
    WriteBe16(&whole[2], static_cast<uint16_t>(coded));
    WriteBe16(&whole[4], 0);
    // The true full length decodes differently, showing that the wrapped sum really cut the last
    // plane short.
    EXPECT_NE(wrapped, Decode(whole));
}

// Cutting 2000 bytes off the end decodes exactly like keeping them as zeros, and it still yields a
// full bitmap.
TEST(DecodeCamPicture, DataShorterThanItsLengthsDecodesAsIfZeroFollowed) {
    std::vector<uint8_t> picture = EncodeCamPicture(Scene(9).data(), 80).bytes;
    std::vector<uint8_t> padded = picture;
    std::fill(padded.end() - 2000, padded.end(), 0);
    picture.resize(picture.size() - 2000);
    std::vector<uint8_t> dib = Decode(picture);
    EXPECT_EQ(dib.size(), kDibBytes);
    EXPECT_EQ(dib, Decode(padded));
}

TEST(DecodeCamPicture, RandomDataAlwaysGivesAPicture) {
    // Whatever the bytes and lengths say, the decode stays inside its buffers (the sanitizer
    // build checks) and returns a picture.
    std::mt19937 rng(17);
    // Thirty inputs of 0 to 69999 bytes. Where rng() % 4 is 0 (a quarter of the bytes) the byte is
    // 0xFF, which forces stuffing and marker-like pairs; the rest are random. The kind word
    // alternates between both byte orders.
    for (int round = 0; round < 30; ++round) {
        std::vector<uint8_t> bytes(rng() % 70000);
        for (auto& b : bytes) b = static_cast<uint8_t>(rng() % 4 ? rng() : 0xFF);
        // Inputs shorter than two bytes are grown so that WriteLe16 stays in bounds.
        if (bytes.size() < 2) bytes.resize(2);
        WriteLe16(bytes.data(), round % 2 ? 0x0003 : 0x0300);
        EXPECT_EQ(Decode(bytes).size(), kDibBytes) << round;
    }
}

// A corrupt code in the AC data raises a notice through the prompt service. One decode raises one
// notice even with two corrupt spots, so two decodes give exactly two.
TEST(DecodeCamPicture, CorruptCodesRaiseOneNoticePerPicture) {
    struct Recorder : PromptService {
        void ShowNotice(std::string_view title, std::string_view text) override {
            notices.push_back(std::string(title) + "|" + std::string(text));
        }
        std::vector<std::string> notices;
    } recorder;
    // Installs the recorder for this test only; it is unset before the comparison so later code
    // never writes to this stack object.
    SetPromptService(&recorder);
    std::vector<uint8_t> picture = EncodeCamPicture(Scene(10).data(), 80).bytes;
    // Runs of ones in the middle of the luminance data, each stuffed as the camera would.
    for (size_t at : {1000u, 3000u}) {
        // Each 0xFF 0x00 pair is a stuffed 0xFF, so each spot puts 24 one bits in a row into the
        // luminance data.
        const uint8_t ones[] = {0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00};
        std::copy(std::begin(ones), std::end(ones), picture.begin() + at);
    }
    EXPECT_EQ(Decode(picture).size(), kDibBytes);
    EXPECT_EQ(Decode(picture).size(), kDibBytes);
    SetPromptService(nullptr);
    EXPECT_EQ(recorder.notices,
              (std::vector<std::string>(2, "debug|\n*** Decode ERROR in AC ***")));
}

// Each limit stops a different allocation: one byte under the picture copy, one under the
// 153600-byte plane block, and one under the 230440-byte bitmap. Each time the result must be
// null.
TEST(DecodeCamPicture, ShortMemoryReturnsNothingAndLeaksNothing) {
    std::vector<uint8_t> picture = EncodeCamPicture(Scene(11).data(), 80).bytes;
    // Keeping the picture under the plane block's size lets the second limit admit the copy and
    // fail only the plane block.
    ASSERT_LT(picture.size(), 153600u);
    // Below the copy, below the plane block, below the bitmap.
    for (size_t limit : {picture.size() - 1, size_t{153599}, size_t{230439}}) {
        UniqueBlock in = MakeBlock(picture);
        SetBlockAllocationLimit(limit);
        UniqueBlock dib = DecodeCamPicture(in.get());
        // The limit is lifted right after the call, so the check and later allocations run
        // unlimited.
        SetBlockAllocationLimit(SIZE_MAX);
        EXPECT_EQ(dib, nullptr) << limit;
    }
}

// Kind 3 is a camera picture in either byte order of its kind word, with size equal to the header
// plus three 16-bit lengths, not checked against the data. Kind 4 covers headed scans and JPEG
// starts, with the block's own size. A failure leaves both outputs untouched.
TEST(ProbePictureData, TellsKindAndSize) {
    struct Case {
        std::vector<uint8_t> bytes;
        bool ok;
        size_t size;
        int kind;
    };
    std::vector<uint8_t> cam = {0x03, 0x00, 0x12, 0x34, 0xFF, 0xFF, 0x00, 0x02};
    std::vector<uint8_t> camSwapped = cam;
    std::swap(camSwapped[0], camSwapped[1]);
    // The camera size works out as 136 + 4660 + 65535 + 2 = 70333, from eight bytes of data.
    const Case cases[] = {
        {cam, true, 136 + 0x1234 + 0xFFFF + 2, 3},
        {camSwapped, true, 136 + 0x1234 + 0xFFFF + 2, 3},
        {{0x01, 0x01, 0, 0, 0, 0}, true, 6, 4},
        {{0xFF, 0xD8, 0xFF, 0xE0, 0x00}, true, 5, 4},
        {{0xD8, 0xFF, 0x00}, true, 3, 4},
        {{0x03, 0x00, 0x00, 0x10}, false, 0, 0},  // too short for its lengths
        {{0x02, 0x00, 0, 0, 0, 0, 0, 0}, false, 0, 0},
        {{0x03}, false, 0, 0},
    };
    for (const Case& c : cases) {
        UniqueBlock block = MakeBlock(c.bytes);
        size_t size = 0;
        int kind = 0;
        EXPECT_EQ(ProbePictureData(block.get(), &size, &kind), c.ok) << c.bytes.size();
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(kind, c.kind);
    }
    // The outputs are preset to 7 to show that a null block leaves them as they were.
    size_t size = 7;
    int kind = 7;
    EXPECT_FALSE(ProbePictureData(nullptr, &size, &kind));
    EXPECT_EQ(size, 7u);
    EXPECT_EQ(kind, 7);
}
