/*
 * Tests OpenOrCreateFile in a fresh temporary folder per test, covering an existing file, a
 * missing one and paths it cannot reach.
 */
#include "platform/file_probe.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/scoped_temp_dir.h"

namespace {

namespace fs = std::filesystem;

class FileProbeTest : public ::testing::Test {
protected:
    ScopedTempDir temp_;
    // Declared after temp_, so it is initialised from a folder that already exists, because
    // members are built in declaration order.
    fs::path dir_ = temp_.Dir();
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
    // The missing parent folders make both the open and the create fail.
    EXPECT_FALSE(OpenOrCreateFile((dir_ / "no" / "such" / "dir.bmp").c_str()));
    EXPECT_FALSE(OpenOrCreateFile(""));
}

}  // namespace
