/*
 * Checks the folder source against a real temporary directory with only the JPEG and BMP formats
 * registered: scan order and filtering, settings handling, connect errors, index checks, and how
 * adding and erasing pictures change the folder. The fixture gives each test a fresh registry and
 * a source pointed at the empty directory; its helpers write real pictures, list a fresh scan by
 * file name and list the raw folder.
 */
#include "ui/folder_photo_source.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "docfile/bmp_doc_file.h"
#include "docfile/disk_file.h"
#include "docfile/doc_file_types.h"
#include "docfile/jpeg_doc_file.h"
#include "docfile/memory_file.h"
#include "docfile/test_peers.h"
#include "platform/file.h"

namespace {

NPXDocumentFile* CreateBmp() {
    return new NPXBMPImageDocFile;
}
NPXDocumentFile* CreateJpeg() {
    return new NPXJPEGImageDocFile;
}

class FolderSourceTest : public testing::Test {
protected:
    void SetUp() override {
        // Cleared first so formats registered elsewhere cannot decide which files count as
        // pictures.
        ClearDocFileTypes();
        // The formats built so far, in the order the library registers them.
        ASSERT_EQ(RegisterDocFileType(CreateJpeg, kJpegTypeCode, kJpegDescription, kJpegExtension),
                  1);
        ASSERT_EQ(RegisterDocFileType(CreateBmp, kBmpTypeCode, kBmpDescription, kBmpExtension), 1);
        UseFolder(dir.Path(""));
    }
    void TearDown() override { ClearDocFileTypes(); }

    void UseFolder(const std::string& folder) {
        FolderSettings settings;
        // The size check keeps the strcpy below inside the array.
        ASSERT_LT(folder.size(), sizeof settings.folder);
        std::strcpy(settings.folder, folder.c_str());
        ASSERT_EQ(source.SetConnection(&settings, sizeof settings), kSourceOk);
    }

    // A small picture in the given document's format under `name`.
    void WritePicture(const std::string& name, NPXImageDocFile&& doc) {
        // An 8 by 6 RGB image is enough for the format to write a readable file.
        auto image = MakePicture(kKindRgb, 8, 6);
        NPXDiskFile file(dir.Path(name));
        doc.AttachFile(&file);
        doc.SetInfoFromImage(image.get());
        ASSERT_EQ(doc.Write(image.get(), nullptr), 0) << name;
    }

    // The pictures a fresh scan lists, by file name.
    std::vector<std::string> Listed() {
        uint16_t count = 0;
        EXPECT_EQ(source.GetPictureCount(count), kSourceOk);
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i) {
            std::unique_ptr<NPXFile> file;
            EXPECT_EQ(source.GetPicture(file, i, nullptr), kSourceOk);
            // GetName returns the full path, so the folder prefix is cut off; a missing file shows
            // as ?.
            names.push_back(file ? file->GetName().substr(dir.Path("").size()) : "?");
        }
        return names;
    }

    std::vector<std::string> FolderContents() {
        std::vector<std::string> names;
        for (const PathInfo& e : ListFolder(dir.Path("*"))) names.push_back(e.name);
        return names;
    }

    TempDir dir;
    FolderPhotoSource source;
};

TEST(FolderSettings, StartsWithTheFourExtensions) {
    FolderPhotoSource source;
    FolderSettings settings;
    // Filling with 0x55 first shows that the values below come from GetConnection, not from the
    // struct's own initializers.
    std::memset(static_cast<void*>(&settings), 0x55, sizeof settings);
    ASSERT_EQ(source.GetConnection(&settings, sizeof settings), kSourceOk);
    EXPECT_EQ(settings.extensionCount, 4);
    EXPECT_STREQ(settings.folder, "C:\\");
    EXPECT_STREQ(settings.extensions[0], "jpg");
    EXPECT_STREQ(settings.extensions[1], "bmp");
    EXPECT_STREQ(settings.extensions[2], "tif");
    EXPECT_STREQ(settings.extensions[3], "cam");
    EXPECT_EQ(source.SetConnection(&settings, 8), kSourceFailed) << "a camera's record";
    EXPECT_EQ(source.GetConnection(&settings, 343), kSourceFailed);
    EXPECT_FALSE(source.IsCamera());
}

TEST_F(FolderSourceTest, ListsByExtensionOrderThenName) {
    WritePicture("a.bmp", NPXBMPImageDocFile());
    WritePicture("b.jpg", NPXJPEGImageDocFile());
    WritePicture("C.JPG", NPXJPEGImageDocFile());
    WritePicture("d.Bmp", NPXBMPImageDocFile());
    WritePicture("f.jpg", NPXBMPImageDocFile());  // a bitmap under a JPEG name is a picture
    // Text under a picture name, an empty file, a real bitmap under .txt and a directory named
    // .jpg must all stay out of the list.
    WriteBytes(dir.Path("x.jpg"), {'t', 'e', 'x', 't'});
    WriteBytes(dir.Path("empty.bmp"), {});
    WritePicture("notes.txt", NPXBMPImageDocFile());
    ASSERT_EQ(mkdir(dir.Path("folder.jpg").c_str(), 0755), 0);
    // JPEG names come first because jpg leads the default table, then bmp; upper- and mixed-case
    // extensions are expected to match too.
    EXPECT_EQ(Listed(), (std::vector<std::string>{"C.JPG", "b.jpg", "f.jpg", "a.bmp", "d.Bmp"}));
    EXPECT_EQ(source.TakeLastError(), 0u);
}

TEST_F(FolderSourceTest, ExtensionTableComesFromTheSettings) {
    WritePicture("a.bmp", NPXBMPImageDocFile());
    WritePicture("b.jpg", NPXJPEGImageDocFile());
    FolderSettings settings;
    source.GetConnection(&settings, sizeof settings);
    // Narrowing the table to bmp alone drops b.jpg from the scan.
    settings.extensionCount = 1;
    std::strcpy(settings.extensions[0], "bmp");
    source.SetConnection(&settings, sizeof settings);
    EXPECT_EQ(Listed(), std::vector<std::string>{"a.bmp"});

    // A damaged record: a count beyond the table and texts without their ends.
    settings.extensionCount = 99;
    // With the count clamped to 4 and three entries run through with x and no terminator, only the
    // second entry, jpg, can match.
    std::memset(settings.extensions, 'x', sizeof settings.extensions);
    std::memcpy(settings.extensions[1], "jpg", 4);
    source.SetConnection(&settings, sizeof settings);
    EXPECT_EQ(Listed(), std::vector<std::string>{"b.jpg"});
    // A folder of 260 y's with no terminator names nothing that exists.
    std::memset(settings.folder, 'y', sizeof settings.folder);
    source.SetConnection(&settings, sizeof settings);
    EXPECT_EQ(source.Connect(), kSourceFailed);
    // The failed Connect cleared the list and the rescan finds nothing.
    EXPECT_TRUE(Listed().empty());
}

TEST_F(FolderSourceTest, OnlyRegularFilesAreProbed) {
    WritePicture("b.jpg", NPXJPEGImageDocFile());
    ASSERT_EQ(mkfifo(dir.Path("a.jpg").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(dir.Path("c.jpg").c_str(), 0700), 0);
    // A FIFO, a directory and a link to a device all carry the .jpg extension; only the real
    // picture may be listed.
    ASSERT_EQ(symlink("/dev/zero", dir.Path("d.jpg").c_str()), 0);
    // A scan that opens the FIFO waits for a writer forever; the alarm turns that into a failure.
    alarm(20);
    EXPECT_EQ(Listed(), std::vector<std::string>{"b.jpg"});
    alarm(0);
}

TEST_F(FolderSourceTest, ConnectNeedsAnExistingFolder) {
    WriteBytes(dir.Path("file"), {1});
    // Each case sets a folder, then checks Connect, the error it leaves, that taking the error
    // clears it, and that Reopen agrees; a plain file, the default and an empty name are not
    // folders here.
    struct Case {
        std::string folder;
        SourceResult result;
        uint32_t error;
    } cases[] = {
        {dir.Path(""), kSourceOk, 0},
        {dir.Path("missing/"), kSourceFailed, 1},
        {dir.Path("file"), kSourceFailed, 1},
        {"C:\\", kSourceFailed, 1},
        {"", kSourceFailed, 1},
    };
    for (const Case& c : cases) {
        UseFolder(c.folder);
        EXPECT_EQ(source.Connect(), c.result) << c.folder;
        EXPECT_EQ(source.TakeLastError(), c.error) << c.folder;
        EXPECT_EQ(source.TakeLastError(), 0u) << "taken once";
        EXPECT_EQ(source.Reopen(), c.result) << c.folder;
        // Cleared so a failed Reopen's error does not leak into the next case.
        source.TakeLastError();
    }
}

TEST_F(FolderSourceTest, FolderWithoutItsSeparatorFindsNothing) {
    WritePicture("b.jpg", NPXJPEGImageDocFile());
    std::string folder = dir.Path("");
    // Dropping the trailing separator leaves a folder that exists, so Connect succeeds, but the
    // scan pattern then names files beside it.
    folder.pop_back();
    UseFolder(folder);
    EXPECT_EQ(source.Connect(), kSourceOk);
    EXPECT_TRUE(Listed().empty());
}

TEST_F(FolderSourceTest, PicturesAndThumbnailsAreTheFilesThemselves) {
    WritePicture("a.bmp", NPXBMPImageDocFile());
    uint16_t count = 0;
    ASSERT_EQ(source.GetPictureCount(count), kSourceOk);
    ASSERT_EQ(count, 1);
    std::unique_ptr<NPXFile> picture, thumbnail;
    ASSERT_EQ(source.GetPicture(picture, 0, nullptr), kSourceOk);
    ASSERT_EQ(source.GetThumbnail(thumbnail, 0), kSourceOk);
    EXPECT_EQ(picture->GetName(), dir.Path("a.bmp"));
    EXPECT_EQ(thumbnail->GetName(), dir.Path("a.bmp"));
    EXPECT_EQ(picture->GetSize(), ReadBytes(dir.Path("a.bmp")).size());

    // With one picture listed, 1 is past the end, -1 below it and 65536 beyond the 16-bit range;
    // each call fails with error 2 and leaves the pointer empty.
    for (int32_t index : {1, -1, 65536}) {
        std::unique_ptr<NPXFile> none;
        EXPECT_EQ(source.GetPicture(none, index, nullptr), kSourceFailed) << index;
        EXPECT_EQ(source.TakeLastError(), 2u);
        EXPECT_EQ(source.GetThumbnail(none, index), kSourceFailed) << index;
        EXPECT_EQ(source.TakeLastError(), 2u);
        EXPECT_EQ(source.ErasePicture(index), kSourceFailed) << index;
        EXPECT_EQ(source.TakeLastError(), 2u);
        EXPECT_FALSE(none);
    }
    ASSERT_EQ(source.Disconnect(), kSourceOk);
    EXPECT_EQ(source.GetPicture(picture, 0, nullptr), kSourceFailed) << "the list is gone";
}

TEST_F(FolderSourceTest, AddedPictureTakesTheFirstFreeName) {
    WriteBytes(dir.Path("DSC00001.jpg"), {1});
    WriteBytes(dir.Path("DSC00003.jpg"), {3});
    // Numbers 1 and 3 are taken, so the first free one is 2, returned as a full path with the
    // first extension, jpg.
    EXPECT_EQ(source.NewFileName(), dir.Path("DSC00002.jpg"));
    std::vector<uint8_t> data = {'B', 'M', 0, 1, 2, 3, 4, 5};
    // Bitmap-like bytes under a .jpg name: the data is stored unchanged, whatever the extension.
    NPXMemoryFile picture = MemoryFileOf(data);
    ASSERT_EQ(source.AddPicture(0, picture), kSourceOk);
    EXPECT_EQ(source.TakeLastError(), 0u);
    EXPECT_EQ(ReadBytes(dir.Path("DSC00002.jpg")), data)
        << "the first extension, the data as it is";
    EXPECT_EQ(FolderContents(),
              (std::vector<std::string>{"DSC00001.jpg", "DSC00002.jpg", "DSC00003.jpg"}));
    // With 1 to 3 now taken, the second add lands on 4.
    ASSERT_EQ(source.AddPicture(0, picture), kSourceOk);
    EXPECT_EQ(ReadBytes(dir.Path("DSC00004.jpg")), data);
}

TEST_F(FolderSourceTest, FailedAddLeavesNothing) {
    NPXDiskFile missing(dir.Path("missing.bmp"));
    // The source file is absent, so the add fails and reports ENOENT.
    EXPECT_EQ(source.AddPicture(0, missing), kSourceSystemError);
    EXPECT_EQ(source.TakeLastError(), static_cast<uint32_t>(ENOENT));

    WriteBytes(dir.Path("big.bmp"), std::vector<uint8_t>(5000, 7));
    NPXDiskFile big(dir.Path("big.bmp"));
    // A 4000-byte cap below the 5000-byte file makes the buffer allocation fail; the cap is lifted
    // at once so later steps allocate normally.
    SetBlockAllocationLimit(4000);
    EXPECT_EQ(source.AddPicture(0, big), kSourceNoMemory);
    SetBlockAllocationLimit(SIZE_MAX);
    // No temporary or numbered file remains from either failed add.
    EXPECT_EQ(FolderContents(), std::vector<std::string>{"big.bmp"});

    UseFolder(dir.Path("missing/"));
    EXPECT_EQ(source.AddPicture(0, big), kSourceSystemError);
    EXPECT_EQ(source.TakeLastError(), static_cast<uint32_t>(ENOENT));
}

TEST_F(FolderSourceTest, AddFailsWithoutWritingWhenEveryNameIsTaken) {
    // Fills every number from 1 to 9998, the last one NewFileName may use.
    for (int n = 1; n <= 9998; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "DSC%05d.jpg", n);
        close(creat(dir.Path(name).c_str(), 0644));
    }
    EXPECT_EQ(source.NewFileName(), "");
    WriteBytes(dir.Path("x.bmp"), {1, 2});
    NPXDiskFile data(dir.Path("x.bmp"));
    EXPECT_EQ(source.AddPicture(0, data), kSourceSystemError);
    EXPECT_EQ(source.TakeLastError(), static_cast<uint32_t>(EEXIST));
    // 9998 numbered files plus x.bmp: the failed add wrote nothing.
    EXPECT_EQ(FolderContents().size(), 9999u);
}

TEST_F(FolderSourceTest, EraseDeletesTheFileButKeepsTheList) {
    WritePicture("a.bmp", NPXBMPImageDocFile());
    WritePicture("b.bmp", NPXBMPImageDocFile());
    // Only a.bmp is made read-only, so the two erases below end differently.
    ASSERT_EQ(chmod(dir.Path("a.bmp").c_str(), 0444), 0);
    uint16_t count = 0;
    ASSERT_EQ(source.GetPictureCount(count), kSourceOk);
    ASSERT_EQ(count, 2);

    EXPECT_EQ(source.ErasePicture(0), kSourceSystemError) << "a read-only file";
    EXPECT_EQ(source.TakeLastError(), static_cast<uint32_t>(EACCES));
    EXPECT_EQ(source.ErasePicture(1), kSourceOk);
    EXPECT_EQ(source.TakeLastError(), 0u);
    EXPECT_EQ(FolderContents(), std::vector<std::string>{"a.bmp"});

    std::unique_ptr<NPXFile> stale;
    // The list still holds b.bmp at index 1, so its path resolves though the file is gone, and
    // erasing it again fails with ENOENT.
    EXPECT_EQ(source.GetPicture(stale, 1, nullptr), kSourceOk) << "until the caller rescans";
    EXPECT_EQ(source.ErasePicture(1), kSourceSystemError);
    EXPECT_EQ(source.TakeLastError(), static_cast<uint32_t>(ENOENT));
    EXPECT_EQ(Listed(), std::vector<std::string>{"a.bmp"});
}

}  // namespace
