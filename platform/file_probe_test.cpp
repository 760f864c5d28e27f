#include "platform/file_probe.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

class FileProbeTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/file_probe_test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(FileProbeTest, ExistingFileKeepsItsContent) {
    fs::path file = dir_ / "picture.bmp";
    std::ofstream(file) << "keep me";
    EXPECT_TRUE(OpenOrCreateFile(file.c_str()));
    std::ifstream in(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep me");
}

TEST_F(FileProbeTest, MissingFileIsCreatedEmpty) {
    fs::path file = dir_ / "new.tif";
    EXPECT_TRUE(OpenOrCreateFile(file.c_str()));
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(fs::file_size(file), 0u);
}

TEST_F(FileProbeTest, UnreachablePathFails) {
    EXPECT_FALSE(OpenOrCreateFile((dir_ / "no" / "such" / "dir.bmp").c_str()));
    EXPECT_FALSE(OpenOrCreateFile(""));
}

}  // namespace
