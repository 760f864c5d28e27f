#include "tools/dorvelt/picture_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "docfile/bmp_doc_file.h"
#include "docfile/memory_file.h"
#include "docfile/standard_formats.h"
#include "docfile/test_peers.h"
#include "platform/scoped_temp_dir.h"

namespace {

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A converted picture goes only into the temporary file that was created for it, even when
// its name has been pointed at someone else's file since.
TEST(PictureFiles, AConversionWritesOnlyThroughItsOwnDescriptor) {
    RegisterDocumentFormats();
    auto image = MakePicture(kKindRgb, 8, 6);
    NPXMemoryFile picture;
    NPXBMPImageDocFile source;
    source.BorrowFile(&picture);
    source.SetInfoFromImage(image.get());
    ASSERT_EQ(source.Write(image.get(), nullptr), 0);
    source.ReleaseFile();

    for (SaveFormat format : {SaveFormat::Bmp, SaveFormat::Jpg}) {
        ScopedTempDir dir;
        const std::string victim = dir.Path("precious.txt");
        std::ofstream(victim) << "precious";
        NewFile out;
        ASSERT_EQ(out.Create(dir.Dir()), 0);
        ASSERT_EQ(unlink(out.TemporaryPath().c_str()), 0);
        ASSERT_EQ(symlink(victim.c_str(), out.TemporaryPath().c_str()), 0);

        std::string extension, error;
        EXPECT_TRUE(WritePictureFile(picture, format, TiffCompression::None, 1, out, extension, error)) << error;
        EXPECT_EQ(Contents(victim), "precious");
        // What was written sits in the descriptor's own file.
        off_t size = lseek(out.Descriptor(), 0, SEEK_END);
        EXPECT_GT(size, 100);
    }
}

}  // namespace
