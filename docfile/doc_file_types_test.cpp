/*
 * Tests the format list and the search that makes documents for files. Each test starts from a
 * list holding a format that refuses every file and claims ".jpg", followed by the bitmap format.
 * A 3 by 2 bitmap is written to a file named x.JPG, so its extension matches neither format's.
 */
#include "docfile/doc_file_types.h"

#include <gtest/gtest.h>

#include "docfile/bmp_doc_file.h"
#include "docfile/disk_file.h"
#include "docfile/memory_file.h"
#include "docfile/test_peers.h"

namespace {

// A format that never recognises a file.
class RefusingDoc : public NPXBMPImageDocFile {
public:
    int ReadInfo() override { return SetState(ImageBadFile); }
};

NPXDocumentFile* CreateRefusing() { return new RefusingDoc; }
NPXDocumentFile* CreateBmp() { return new NPXBMPImageDocFile; }
NPXDocumentFile* CreateNothing() { return nullptr; }

class FormatList : public ::testing::Test {
protected:
    void SetUp() override {
        ClearDocFileTypes();
        // 0x1000c shares the image bit 0x10000 with the masks used below.
        ASSERT_EQ(RegisterDocFileType(CreateRefusing, 0x1000c, "Refusing (*.jpg)", ".jpg"), 1);
        ASSERT_EQ(RegisterDocFileType(CreateBmp, kBmpTypeCode, kBmpDescription, kBmpExtension), 1);
        // A small bitmap in a file whose name says JPEG in capitals.
        auto image = MakePicture(kKindRgb, 3, 2);
        NPXBMPImageDocFile doc;
        NPXDiskFile file(dir.Path("x.JPG"));
        doc.AttachFile(&file);
        doc.SetInfoFromImage(image.get());
        ASSERT_EQ(doc.Write(image.get(), nullptr), 0);
    }
    void TearDown() override { ClearDocFileTypes(); }
    TempDir dir;
};

}  // namespace

TEST_F(FormatList, KeepsTheRecordsInOrder) {
    auto types = DocFileTypes();
    ASSERT_EQ(types.size(), 2u);
    EXPECT_EQ(types[1].typeCode, kBmpTypeCode);
    EXPECT_EQ(types[1].description, "Windows Bitmap (*.bmp)");
    EXPECT_EQ(types[1].extension, ".bmp");
    // ".toolong12" has ten characters, over the limit of eight.
    EXPECT_EQ(RegisterDocFileType(CreateRefusing, 1, "long", ".toolong12"), 0);
    EXPECT_EQ(RegisterDocFileType(nullptr, 1, "none", ".x"), 0);
    EXPECT_EQ(DocFileTypes().size(), 2u);
    ClearDocFileTypes();
    EXPECT_TRUE(DocFileTypes().empty());
}

TEST_F(FormatList, ExtensionsMatchWithLetterCaseThenEveryFormatInOrder) {
    NPXDiskFile upper(dir.Path("x.JPG"));
    // ".JPG" differs from ".jpg", so pass 1 finds nothing and, without tryAll, nothing is
    // returned, whether or not the header is verified.
    EXPECT_FALSE(CreateDocFileFor(&upper, 0x10000, 0, 1)) << "JPG is not .jpg";
    EXPECT_FALSE(CreateDocFileFor(&upper, 0x10000, 0, 0));

    // Trying every format: without verifying, the first in the list; verifying, the one
    // that reads the header.
    auto doc = CreateDocFileFor(&upper, 0x10000, 1, 0);
    ASSERT_TRUE(doc);
    EXPECT_TRUE(dynamic_cast<RefusingDoc*>(doc.get()));
    // The refusing format reports a bad file when verified, so the search goes on to the bitmap
    // format, which reads the 3-pixel width from the header.
    doc = CreateDocFileFor(&upper, 0x10000, 1, 1);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->GetTypeCode(), kBmpTypeCode);
    ASSERT_NE(doc->GetFile(), nullptr);
    EXPECT_NE(doc->GetFile(), &upper) << "the document has a copy of the file object";
    EXPECT_EQ(static_cast<NPXImageDocFile*>(doc.get())->GetWidth(), 3);

    // The mask selects formats by their type bits.
    EXPECT_FALSE(CreateDocFileFor(&upper, 0x4, 1, 1));
}

TEST_F(FormatList, MatchingExtensionWins_AndAFailingFactoryEndsTheSearch) {
    NPXDiskFile lower(dir.Path("y.bmp"));
    // The extension matches the bitmap format, so a document is made without touching the file.
    // Verifying fails because there is no file to read.
    auto doc = CreateDocFileFor(&lower, 0x10000, 0, 0);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->GetTypeCode(), kBmpTypeCode);
    EXPECT_FALSE(CreateDocFileFor(&lower, 0x10000, 0, 1)) << "y.bmp does not exist";

    // Memory files have the extension ".???": only the second pass finds their format.
    NPXMemoryFile memory;
    EXPECT_FALSE(CreateDocFileFor(&memory, 0x10000, 0, 0));

    ClearDocFileTypes();
    RegisterDocFileType(CreateNothing, 0x10008, "Nothing", ".bmp");
    RegisterDocFileType(CreateBmp, kBmpTypeCode, kBmpDescription, kBmpExtension);
    // The null factory matches ".bmp" first and ends the search, although the bitmap format
    // follows it.
    EXPECT_FALSE(CreateDocFileFor(&lower, 0x10000, 1, 0));
}
