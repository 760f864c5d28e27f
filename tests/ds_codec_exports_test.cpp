// The codec's exports as an application calls them: from the loaded library, with blocks the
// application allocated itself with malloc, the results released with free.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "codec/picture_codec.h"
#include "codec/thumbnail.h"
#include "tests/loaded_source.h"
#include "codec/cam_encoder.h"
#include "codec/test_scene.h"

namespace {

using Convert = void* (*)(void*);
using Decode = void* (*)(void*, void*);

class DsCodecExportsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Loaded once and kept until the process ends, as an application keeps its source.
        static void* library = dlopen(DORVELT_DS_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        decode_ = reinterpret_cast<Decode>(dlsym(library, "GetCodeBmpM"));
        convert_ = reinterpret_cast<Convert>(dlsym(library, "ConvertThumbnailRGBToDIB"));
        ASSERT_NE(decode_, nullptr);
        ASSERT_NE(convert_, nullptr);
    }

    // A block as an application makes one.
    static void* Malloced(const std::vector<uint8_t>& bytes) {
        void* block = std::malloc(bytes.size());
        std::memcpy(block, bytes.data(), bytes.size());
        return block;
    }
    // The same bytes in a block of this process's own, for its own codec.
    static UniqueBlock Ours(const std::vector<uint8_t>& bytes) {
        UniqueBlock block(AllocateBlock(bytes.size()));
        std::memcpy(BlockLock(block).Address(), bytes.data(), bytes.size());
        return block;
    }
    // The bytes of a block from this process's own codec, for comparison.
    static std::vector<uint8_t> Expected(const UniqueBlock& block) {
        BlockLock lock(block);
        const uint8_t* p = lock.Bytes();
        return std::vector<uint8_t>(p, p + BlockSize(block.get()));
    }

    Decode decode_ = nullptr;
    Convert convert_ = nullptr;
};

}  // namespace

TEST_F(DsCodecExportsTest, GetCodeBmpMDecodesAnApplicationsBlock) {
    std::vector<uint8_t> picture = EncodeCamPicture(MakeScene(320, 240, 40).data(), 80).bytes;
    void* in = Malloced(picture);
    void* dib = decode_(in, nullptr);
    ASSERT_NE(dib, nullptr);
    UniqueBlock ours = Ours(picture);
    std::vector<uint8_t> expected = Expected(DecodeCamPicture(ours.get()));
    ASSERT_EQ(expected.size(), 230440u);
    EXPECT_EQ(std::memcmp(dib, expected.data(), expected.size()), 0);
    EXPECT_EQ(std::memcmp(in, picture.data(), picture.size()), 0);
    std::free(dib);
    std::free(in);

    // Memory that no allocator handed out, as a static record, is read by its header alone.
    static uint8_t record[70000];
    ASSERT_LE(picture.size(), sizeof record);
    std::memcpy(record, picture.data(), picture.size());
    dib = decode_(record, nullptr);
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(std::memcmp(dib, expected.data(), expected.size()), 0);
    std::free(dib);

    void* notCam = Malloced({0xFF, 0xD8, 0xFF, 0xD9});
    EXPECT_EQ(decode_(notCam, nullptr), nullptr);
    std::free(notCam);
}

TEST_F(DsCodecExportsTest, ConvertThumbnailRGBToDIBConvertsAnApplicationsBlock) {
    std::vector<uint8_t> rgb = MakeScene(52, 36, 41);
    void* in = Malloced(rgb);
    void* dib = convert_(in);
    ASSERT_NE(dib, nullptr);
    UniqueBlock ours = Ours(rgb);
    std::vector<uint8_t> expected = Expected(ThumbnailRgbToDib(ours.get()));
    ASSERT_EQ(expected.size(), 5656u);
    EXPECT_EQ(std::memcmp(dib, expected.data(), expected.size()), 0);
    std::free(dib);
    std::free(in);

    static uint8_t record[kThumbnailRgbBytes];
    std::memcpy(record, rgb.data(), rgb.size());
    dib = convert_(record);
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(std::memcmp(dib, expected.data(), expected.size()), 0);
    std::free(dib);
}
