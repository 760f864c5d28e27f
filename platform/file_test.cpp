/*
 * Exercises the file layer in a fresh temporary folder per test, checking byte counts, positions,
 * names, times and the error number each failure leaves for TakeFileError. The fixture's Touch
 * helper writes a small file through OpenFile and WriteFile, so the renaming, deleting, publishing
 * and listing tests also depend on those two calls. The LocalSeconds test sets its own TZ rule, so
 * it needs no zone files, and it puts the previous setting back afterwards.
 */
#include "platform/file.h"
#include "platform/scoped_temp_dir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

class FileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(temp.Dir().empty());
        // Clears an error number that an earlier test on this thread may have left, so each test's
        // first TakeFileError sees only its own calls.
        TakeFileError();
    }

    void Touch(const std::string& name, const std::string& content = "x") {
        // Access 2 with create opens the file read-write and truncates it, so Touch always leaves
        // exactly `content` in the file.
        int fd = OpenFile(dir + name, 2, true);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(WriteFile(fd, content.data(), content.size()),
                  static_cast<int64_t>(content.size()));
        CloseFile(fd);
    }

    ScopedTempDir temp{"dorvelt-file"};
    std::string dir = temp.Dir() + "/";
};

}  // namespace

TEST_F(FileTest, CreateWriteSeekRead) {
    int fd = OpenFile(dir + "a.bin", 2, true);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(WriteFile(fd, "hello world", 11), 11);
    EXPECT_EQ(SeekFile(fd, 6, 0), 6);
    char buf[16] = {};
    // Eleven bytes are written and the position is 6: the read asks for 16, but the file ends
    // after five, so MoveAll stops on a zero read and returns 5.
    EXPECT_EQ(ReadFile(fd, buf, sizeof buf), 5);
    EXPECT_STREQ(buf, "world");
    EXPECT_EQ(SeekFile(fd, -5, 2), 6);
    EXPECT_EQ(SeekFile(fd, 2, 1), 8);
    EXPECT_EQ(SeekFile(fd, 0, 7), 0) << "an unknown origin counts from the start";
    // At a position: the file's own position stays where it was.
    EXPECT_EQ(WriteFileAt(fd, 6, "W", 1), 1);
    // From offset 4 of "hello World" (11 bytes), seven bytes remain, "o World"; the capital W
    // confirms that the positioned write landed.
    EXPECT_EQ(ReadFileAt(fd, 4, buf, sizeof buf), 7);
    EXPECT_EQ(std::string(buf, 7), "o World");
    EXPECT_EQ(ReadFileAt(fd, 11, buf, 4), 0) << "at the end";
    EXPECT_EQ(SeekFile(fd, 0, 1), 0);
    CloseFile(fd);

    // Creating again empties the file; opening without create keeps it.
    fd = OpenFile(dir + "a.bin", 0, false);
    ASSERT_GE(fd, 0);
    // The descriptor is read-only, so the first write fails and MoveAll returns -1 rather than a
    // count.
    EXPECT_EQ(WriteFile(fd, "x", 1), -1) << "opened for reading only";
    EXPECT_EQ(WriteFileAt(fd, 0, "x", 1), -1);
    CloseFile(fd);
    fd = OpenFile(dir + "a.bin", 1, true);
    CloseFile(fd);
    PathInfo info;
    ASSERT_TRUE(LookUpPath(dir + "a.bin", &info));
    EXPECT_EQ(info.size, 0u);
    EXPECT_EQ(info.name, "a.bin");
    EXPECT_FALSE(info.isDirectory);
}

TEST_F(FileTest, FailuresKeepTheErrorNumberOnce) {
    EXPECT_EQ(OpenFile(dir + "missing", 0, false), -1);
    EXPECT_EQ(TakeFileError(), ENOENT);
    EXPECT_EQ(TakeFileError(), 0);
    EXPECT_FALSE(DeletePath(dir + "missing"));
    EXPECT_EQ(TakeFileError(), ENOENT);
    PathInfo info;
    EXPECT_FALSE(LookUpPath(dir + "missing", &info));
    EXPECT_EQ(TakeFileError(), ENOENT);
}

TEST_F(FileTest, RenameAndDelete) {
    Touch("old.txt");
    EXPECT_TRUE(RenamePath(dir + "old.txt", dir + "new.txt"));
    PathInfo info;
    EXPECT_FALSE(LookUpPath(dir + "old.txt", &info));
    EXPECT_TRUE(LookUpPath(dir + "new.txt", &info));
    EXPECT_TRUE(DeletePath(dir + "new.txt"));
    EXPECT_FALSE(LookUpPath(dir + "new.txt", &info));
}

TEST_F(FileTest, ReadOnlyFilesAreNotDeleted) {
    Touch("locked.jpg");
    // 0444 clears the owner write bit, which is the bit DeletePath checks; restoring 0644 lets the
    // same call delete the file.
    ASSERT_EQ(chmod((dir + "locked.jpg").c_str(), 0444), 0);
    EXPECT_FALSE(DeletePath(dir + "locked.jpg"));
    EXPECT_EQ(TakeFileError(), EACCES);
    PathInfo info;
    EXPECT_TRUE(LookUpPath(dir + "locked.jpg", &info));
    ASSERT_EQ(chmod((dir + "locked.jpg").c_str(), 0644), 0);
    EXPECT_TRUE(DeletePath(dir + "locked.jpg"));
}

TEST_F(FileTest, TemporaryFilesArePublishedWithoutReplacingAnything) {
    std::string temp;
    int fd = CreateTemporaryFile(dir.substr(0, dir.size() - 1), &temp);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(temp.rfind(dir + ".", 0), 0u) << temp << ": hidden, in the folder";
    EXPECT_TRUE(ListFolder(dir + "*.jpg").empty());
    ASSERT_EQ(WriteFile(fd, "new", 3), 3);
    CloseFile(fd);

    Touch("taken.jpg", "old");
    // The no-replace rename, or the link used in its place, refuses the existing name. Both files
    // hold three bytes, so the size alone would not tell them apart; the content read below shows
    // that the old file is untouched.
    EXPECT_FALSE(PublishFile(temp, dir + "taken.jpg"));
    EXPECT_EQ(TakeFileError(), EEXIST);
    PathInfo info;
    ASSERT_TRUE(LookUpPath(dir + "taken.jpg", &info));
    EXPECT_EQ(info.size, 3u);
    char old[4] = {};
    int oldFd = OpenFile(dir + "taken.jpg", 0, false);
    ASSERT_EQ(ReadFile(oldFd, old, 3), 3);
    CloseFile(oldFd);
    EXPECT_STREQ(old, "old");

    EXPECT_TRUE(PublishFile(temp, dir + "free.jpg"));
    EXPECT_FALSE(LookUpPath(temp, &info));
    ASSERT_TRUE(LookUpPath(dir + "free.jpg", &info));
    EXPECT_EQ(info.size, 3u);
    // The open fails with ENOENT rather than EEXIST, so no retry is made and that error is the one
    // kept.
    EXPECT_EQ(CreateTemporaryFile(dir + "missing/", &temp), -1);
    EXPECT_EQ(TakeFileError(), ENOENT);
}

TEST_F(FileTest, ListingMatchesExtensionsWithoutRegardToCase) {
    for (const char* name : {"DSC00002.JPG", "dsc00001.jpg", "a.bmp", "b.jpeg", "c.Jpg"})
        Touch(name);
    fs::create_directory(dir + "folder.jpg");
    std::vector<std::string> names;
    for (const PathInfo& e : ListFolder(dir + "*.jpg")) names.push_back(e.name);
    // Names are sorted by plain byte comparison, so upper-case names come before lower-case ones.
    // b.jpeg and a.bmp do not match, while the directory does.
    EXPECT_EQ(names,
              (std::vector<std::string>{"DSC00002.JPG", "c.Jpg", "dsc00001.jpg", "folder.jpg"}));
    auto all = ListFolder(dir + "*");
    EXPECT_EQ(all.size(), 6u);
    for (const PathInfo& e : all) EXPECT_EQ(e.isDirectory, e.name == "folder.jpg") << e.name;
    EXPECT_TRUE(ListFolder(dir + "missing/*.jpg").empty());
    // Without the trailing separator the folder name becomes part of the pattern.
    EXPECT_TRUE(ListFolder(dir.substr(0, dir.size() - 1) + "*.jpg").empty());
}

TEST_F(FileTest, AFifoNeitherStallsTheOpenNorTheRead) {
    ASSERT_EQ(mkfifo((dir + "pipe.jpg").c_str(), 0600), 0);
    // If the open blocked, the default action of SIGALRM would end the test program instead of
    // leaving it hanging.
    alarm(20);  // a blocking open waits for a writer that never comes
    int fd = OpenFile(dir + "pipe.jpg", 0, false);
    ASSERT_GE(fd, 0);
    // With a writer open and nothing written, the non-blocking read fails with EAGAIN instead of
    // reporting end of file.
    int writer = open((dir + "pipe.jpg").c_str(), O_WRONLY | O_CLOEXEC);  // silent, kept open
    char byte;
    EXPECT_EQ(ReadFile(fd, &byte, 1), -1);
    EXPECT_EQ(TakeFileError(), EAGAIN);
    alarm(0);
    close(writer);
    CloseFile(fd);
    std::vector<PathInfo> found = ListFolder(dir + "*.jpg");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_FALSE(found[0].isRegular);
}

TEST_F(FileTest, TimesAndSizeFromLookUp) {
    Touch("t.txt", "12345");
    struct timespec times[2] = {{1000000000, 0}, {1200000000, 0}};  // access, modify
    ASSERT_EQ(utimensat(AT_FDCWD, (dir + "t.txt").c_str(), times, 0), 0);
    PathInfo info;
    ASSERT_TRUE(LookUpPath(dir + "t.txt", &info));
    EXPECT_EQ(info.size, 5u);
    EXPECT_EQ(info.accessTime, 1000000000);
    EXPECT_EQ(info.modifyTime, 1200000000);
    // This is the birth time, or otherwise the status change time that utimensat itself sets to
    // now; either one exceeds the modify stamp.
    EXPECT_GT(info.createTime, 1200000000) << "created now, after the stamps set above";
}

TEST(LocalSeconds, AddsTheZoneOffsetWithDaylightSaving) {
    const char* old = std::getenv("TZ");
    std::string saved = old ? old : "";
    // A POSIX rule string: one hour east of UTC, with summer time adding one more hour between the
    // last Sundays of March and October.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);  // needs no zone files
    tzset();
    EXPECT_EQ(LocalSeconds(1700000000), 1700000000 + 3600);  // November: winter time
    EXPECT_EQ(LocalSeconds(1690000000), 1690000000 + 7200);  // July: summer time
    // Restores the earlier TZ, or its absence, and tzset makes the library reload it for later
    // tests.
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}
