/*
 * Exercises the two file objects. For files on disk it covers open modes, read, write and seek,
 * extension parsing, rename, remove and clone, and file times, in a scoped temporary directory.
 * For files in a memory block it covers behaviour without a block, growth in 1024-byte steps, seek
 * clamping, zero-filled gaps, clone and detach, and a growth failure that writes nothing.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "docfile/disk_file.h"
#include "docfile/memory_file.h"
#include "platform/file.h"
#include "platform/scoped_temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Gives each disk test a fresh temporary directory. `dir` is declared after `temp`, so it is
// initialised from the already-created directory.
class DiskFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An empty path means the directory could not be made; the test stops before touching the
        // disk.
        ASSERT_FALSE(temp.Dir().empty());
    }
    ScopedTempDir temp{"dorvelt-disk"};
    std::string dir = temp.Dir() + "/";
};

}  // namespace

// Open returns 1 or 0 and the handle is -1 while closed. On the 10-byte file, seeking 4 back from
// the end gives position 6, and a read of 8 then returns only the 4 remaining bytes.
TEST_F(DiskFileTest, CreateWriteReadSeek) {
    NPXDiskFile f(dir + "a.bmp");
    EXPECT_EQ(f.Exists(), 0);
    EXPECT_EQ(f.Open(modeRead), 0) << "without modeCreate the file must exist";
    EXPECT_EQ(f.GetHandle(), -1);
    ASSERT_EQ(f.Open(modeCreate | modeReadWrite), 1);
    EXPECT_GE(f.GetHandle(), 0);
    EXPECT_EQ(f.Write("0123456789", 10), 10);
    EXPECT_EQ(f.Write("x", 0), 0);
    EXPECT_EQ(f.Seek(kSeekEnd, -4), 6);
    char buf[8] = {};
    EXPECT_EQ(f.Read(buf, 8), 4);
    // buf was zero-filled, so the 4 bytes read are followed by a terminator.
    EXPECT_STREQ(buf, "6789");
    EXPECT_EQ(f.Read(buf, 8), 0);
    f.Close();
    EXPECT_EQ(f.GetHandle(), -1);
    EXPECT_EQ(f.Read(buf, 8), 0) << "a closed file reads nothing";
    // Size and existence are answered from the path even while the file is closed.
    EXPECT_EQ(f.GetSize(), 10u);
    EXPECT_EQ(f.Exists(), 1);

    // Opening without modeCreate keeps the contents; only modeCreate empties the file, as the last
    // check shows.
    ASSERT_EQ(f.Open(modeWrite), 1);
    EXPECT_EQ(f.Read(buf, 1), 0) << "opened for writing only";
    f.Close();
    ASSERT_EQ(f.Open(modeCreate | modeWrite), 1);
    f.Close();
    EXPECT_EQ(f.GetSize(), 0u) << "modeCreate empties an existing file";
}

// The extension starts at the last dot of the final name component, so a dot in a directory does
// not count. As the cases show, ".jpeg" comes back as ".jpe", four characters including the dot.
TEST_F(DiskFileTest, ExtensionIsTheTextFromTheLastDotOfTheName) {
    struct Case { const char* path; const char* extension; };
    for (Case c : {Case{"/a/b/DSC00001.JPG", ".JPG"}, {"/a/b/x.jpeg", ".jpe"}, {"/a/b/x.", "."},
                   {"/a/b/noext", ""}, {"/a/b.d/noext", ""}, {"pic.tar.bmp", ".bmp"}})
        EXPECT_EQ(NPXDiskFile(c.path).GetExtension(), c.extension) << c.path;
}

// A clone copies the path but not the open handle. After the rename the clone's old path no longer
// exists. A rename into a missing directory returns 0 and keeps the current name.
TEST_F(DiskFileTest, RenameRemoveAndClone) {
    NPXDiskFile f(dir + "old.jpg");
    ASSERT_EQ(f.Open(modeCreate | modeWrite), 1);
    EXPECT_EQ(f.Write("abc", 3), 3);

    auto copy = f.Clone();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetName(), dir + "old.jpg");
    EXPECT_EQ(copy->GetHandle(), -1) << "a copy opens its file itself";

    EXPECT_EQ(f.Rename(dir + "new.jpg"), 1);
    EXPECT_EQ(f.GetHandle(), -1) << "renaming closes the file first";
    EXPECT_EQ(f.GetName(), dir + "new.jpg");
    EXPECT_EQ(copy->Exists(), 0);
    EXPECT_EQ(f.Rename(dir + "missing/x.jpg"), 0);
    EXPECT_EQ(f.GetName(), dir + "new.jpg") << "a failed rename keeps the path";
    EXPECT_EQ(f.GetSize(), 3u);
    EXPECT_EQ(f.Remove(), 1);
    EXPECT_EQ(f.Exists(), 0);
    EXPECT_EQ(f.Remove(), 0);
}

// A missing file reports 0 for all three times. After access and modification are set to fixed
// epoch seconds, the getters return them through LocalSeconds; the creation time is only bounded
// from below.
TEST_F(DiskFileTest, TimesOnALocalClockAndZeroForAMissingFile) {
    NPXDiskFile f(dir + "t.tif");
    EXPECT_EQ(f.GetModifyTime(), 0);
    EXPECT_EQ(f.GetCreateTime(), 0);
    EXPECT_EQ(f.GetAccessTime(), 0);
    ASSERT_EQ(f.Open(modeCreate | modeWrite), 1);
    f.Close();
    struct timespec times[2] = {{1000000000, 0}, {1200000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (dir + "t.tif").c_str(), times, 0), 0);
    EXPECT_EQ(f.GetAccessTime(), LocalSeconds(1000000000));
    EXPECT_EQ(f.GetModifyTime(), LocalSeconds(1200000000));
    EXPECT_GE(f.GetCreateTime(), LocalSeconds(1200000000));
}

TEST(MemoryFile, WithoutABlockNothingMoves) {
    NPXMemoryFile f;
    char buf[4];
    EXPECT_EQ(f.Open(modeRead), 0);
    EXPECT_EQ(f.Read(buf, 4), -1);
    EXPECT_EQ(f.Write(buf, 4), -1);
    EXPECT_EQ(f.GetExtension(), ".???");
    EXPECT_EQ(f.GetHandle(), -1);
    EXPECT_EQ(f.Exists(), 0);
    EXPECT_EQ(f.GetSize(), 0u);
}

// The block grows in 1024-byte steps: 1500 bytes need 2048. Seeking from the end counts backwards,
// so +10 from 1500 is 1490. From 1500, current -1495 gives 5, a larger step back clamps at 0, and
// an unknown origin counts from the start.
TEST(MemoryFile, GrowsInSteps_AndSeeksFromTheEndBackwards) {
    NPXMemoryFile f;
    ASSERT_EQ(f.Open(modeCreate | modeReadWrite), 1);
    EXPECT_EQ(BlockSize(f.GetBlock()), 1024u);
    std::vector<uint8_t> data(1500);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
    EXPECT_EQ(f.Write(data.data(), 1500), 1500);
    EXPECT_EQ(f.GetSize(), 1500u);
    EXPECT_EQ(BlockSize(f.GetBlock()), 2048u);

    EXPECT_EQ(f.Seek(kSeekEnd, 10), 1490);
    uint8_t buf[32];
    EXPECT_EQ(f.Read(buf, 32), 10);
    EXPECT_EQ(0, std::memcmp(buf, data.data() + 1490, 10));
    EXPECT_EQ(f.Read(buf, 32), 0);
    EXPECT_EQ(f.Seek(kSeekCurrent, -1495), 5);
    EXPECT_EQ(f.Seek(kSeekCurrent, -100), 0) << "no position before the start";
    EXPECT_EQ(f.Seek(9, 20), 20) << "an unknown origin counts from the start";

    // Writing past the end leaves a gap of zeros.
    EXPECT_EQ(f.Seek(kSeekStart, 3000), 3000);
    // Writing one byte at 3000 makes the size 3001 and the block 3072, leaving 1500..2999 as
    // zeros.
    EXPECT_EQ(f.Write("z", 1), 1);
    EXPECT_EQ(f.GetSize(), 3001u);
    EXPECT_EQ(BlockSize(f.GetBlock()), 3072u);
    EXPECT_EQ(f.Seek(kSeekStart, 1500), 1500);
    EXPECT_EQ(f.Read(buf, 4), 4);
    EXPECT_EQ(buf[0] | buf[1] | buf[2] | buf[3], 0);

    // Opening again keeps the data; opening with modeCreate starts over.
    ASSERT_EQ(f.Open(modeRead), 1);
    EXPECT_EQ(f.Read(buf, 2), 2);
    EXPECT_EQ(buf[1], data[1]);
    ASSERT_EQ(f.Open(modeCreate | modeWrite), 1);
    EXPECT_EQ(f.GetSize(), 0u);
}

// An 8-byte block holding a 6-byte file: the clone copies the bytes, so writing "ab" into the
// original leaves the copy at "ABCDEF". DetachBlock hands back the same block, after which the
// file has nothing to open.
TEST(MemoryFile, CloneCopiesTheBlockAndDetachHandsItOver) {
    UniqueBlock block(AllocateBlock(8));
    std::memcpy(BlockLock(block).Address(), "ABCDEFGH", 8);
    const MemoryBlock original = block.get();
    NPXMemoryFile f(std::move(block), 6);
    EXPECT_EQ(f.GetSize(), 6u);
    auto copy = f.Clone();
    ASSERT_TRUE(copy);
    ASSERT_EQ(f.Open(modeReadWrite), 1);
    EXPECT_EQ(f.Write("ab", 2), 2);

    ASSERT_EQ(copy->Open(modeRead), 1);
    char buf[8] = {};
    EXPECT_EQ(copy->Read(buf, 8), 6);
    EXPECT_STREQ(buf, "ABCDEF") << "the copy has its own bytes";

    UniqueBlock detached = f.DetachBlock();
    EXPECT_EQ(detached.get(), original);
    EXPECT_EQ(f.Open(modeRead), 0);
    EXPECT_EQ(0, std::memcmp(BlockLock(detached).Address(), "abCDEF", 6));
}

// With allocation capped at 4096, growing to 5000 fails, so nothing is written and the size stays
// 0. The cap is lifted again before the retry, which then writes everything.
TEST(MemoryFile, AFailedGrowthWritesNothing) {
    NPXMemoryFile f;
    ASSERT_EQ(f.Open(modeCreate | modeWrite), 1);
    std::vector<uint8_t> big(5000, 1);
    SetBlockAllocationLimit(4096);
    EXPECT_EQ(f.Write(big.data(), 5000), 0);
    SetBlockAllocationLimit(SIZE_MAX);
    EXPECT_EQ(f.GetSize(), 0u);
    EXPECT_EQ(f.Write(big.data(), 5000), 5000);
}
