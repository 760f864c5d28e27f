/*
 * Exercises the numbered names and NewFile in a real directory from TempDir, counting its entries
 * with std::filesystem to prove no temporary file is left behind.
 */
#include "ui/new_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "docfile/test_peers.h"
#include "platform/file.h"

namespace {

// Every entry, hidden ones and links that lead nowhere included.
std::vector<std::string> Contents(const TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path("")))
        names.push_back(e.path().filename());
    return names;
}

TEST(NumberedFileName, FiveDigitsAfterThePrefix) {
    // The folder is used verbatim, whichever separator it ends with.
    EXPECT_EQ(NumberedFileName("C:\\ZT\\", "DSC", 1, "jpg"), "C:\\ZT\\DSC00001.jpg");
    EXPECT_EQ(NumberedFileName("/p/", "ZTC", 99998, "bmp"), "/p/ZTC99998.bmp");
}

TEST(NewFile, PublishedUnderTheFirstFreeNumber) {
    TempDir dir;
    WriteBytes(dir.Path("ZTC00001.bmp"), {1});
    WriteBytes(dir.Path("ZTC00003.bmp"), {3});
    // A link that leads nowhere still takes its name.
    ASSERT_EQ(symlink("nowhere", dir.Path("ZTC00002.bmp").c_str()), 0);
    // The lookup does not see the link, so number 2 reads as free here.
    EXPECT_EQ(FreeNumberedFileName(dir.Path(""), "ZTC", "bmp", 99998), dir.Path("ZTC00002.bmp"));

    NewFile file;
    ASSERT_EQ(file.Create(dir.Path("")), 0);
    ASSERT_EQ(WriteFile(file.Descriptor(), "new", 3), 3);
    std::string name;
    // Publishing onto 2 fails with EEXIST because of the link, and 3 exists, so the file takes 4.
    ASSERT_EQ(file.PublishNumbered("ZTC", "bmp", 99998, name), 0);
    EXPECT_EQ(name, dir.Path("ZTC00004.bmp"));
    EXPECT_EQ(ReadBytes(name), (std::vector<uint8_t>{'n', 'e', 'w'}));
    EXPECT_EQ(ReadBytes(dir.Path("ZTC00003.bmp")), std::vector<uint8_t>{3});
    // The entries are 1, the link at 2, 3 and the new 4.
    EXPECT_EQ(Contents(dir).size(), 4u) << "no temporary file left";
}

TEST(NewFile, NumbersOfARunAreFreeForEveryExtensionItWrites) {
    TempDir dir;
    WriteBytes(dir.Path("ZTC00001.jpg"), {1});
    WriteBytes(dir.Path("ZTC00003.bmp"), {3});
    const std::vector<std::string> kinds = {"bmp", "jpg"};
    std::vector<std::string> names;
    int next = 1;
    for (const char* extension : {"bmp", "jpg", "bmp"}) {
        NewFile file;
        ASSERT_EQ(file.Create(dir.Path("")), 0);
        std::string name;
        int number = 0;
        ASSERT_EQ(file.PublishNumberedFreeFor("ZTC", extension, kinds, next, 99998, name, number),
                  0);
        next = number + 1;
        names.push_back(name);
    }
    // Numbers 1 and 3 are taken in one kind or the other; the run keeps its order.
    EXPECT_EQ(names, (std::vector<std::string>{dir.Path("ZTC00002.bmp"), dir.Path("ZTC00004.jpg"),
                                               dir.Path("ZTC00005.bmp")}));
}

TEST(NewFile, UnpublishedFilesAreRemoved) {
    TempDir dir;
    {
        NewFile file;
        ASSERT_EQ(file.Create(dir.Path("")), 0);
        ASSERT_EQ(WriteFile(file.Descriptor(), "half", 4), 4);
        EXPECT_EQ(Contents(dir).size(), 1u);
    }
    EXPECT_TRUE(Contents(dir).empty());

    WriteBytes(dir.Path("DSC00001.jpg"), {1});
    NewFile file;
    ASSERT_EQ(file.Create(dir.Path("")), 0);
    std::string name = "unchanged";
    // With lastNumber 1 and DSC00001 taken, no number is left.
    EXPECT_EQ(file.PublishNumbered("DSC", "jpg", 1, name), EEXIST);
    EXPECT_EQ(name, "unchanged");

    NewFile nowhere;
    // Create in a folder that does not exist reports the platform's ENOENT.
    EXPECT_EQ(nowhere.Create(dir.Path("missing")), ENOENT);
}

}  // namespace
