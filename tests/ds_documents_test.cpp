// The document factories as the library exports them, and the format list it fills.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "codec/all_formats.h"
#include "codec/cam_file_builder.h"
#include "docfile/disk_file.h"
#include "docfile/bmp_doc_file.h"
#include "docfile/disk_file.h"
#include "docfile/doc_file_types.h"
#include "docfile/jpeg_doc_file.h"
#include "docfile/memory_file.h"
#include "docfile/test_peers.h"
#include "docfile/standard_formats.h"
#include "docfile/tiff_doc_file.h"
#include "tests/loaded_source.h"

namespace {

using Factory = NPXDocumentFile* (*)();

// A small BMP and TIFF from Pillow and a small JPEG from cjpeg.
struct PeerFiles {
    // Writes a 7 by 5 BMP first, because both the JPEG and the LZW TIFF are made from that BMP.
    // Only the BMP and JPEG bytes are read into memory; the TIFF stays on disk for the disk-file
    // path. The steps use EXPECT rather than ASSERT, so a failed tool leaves an empty vector, and
    // the later AttachFile assertion fails instead.
    PeerFiles() {
        EXPECT_TRUE(RunPython("import sys\nfrom PIL import Image\n"
                              "Image.new('RGB', (7, 5), (10, 200, 30)).save(sys.argv[1])\n",
                              dir.Path("p.bmp")));
        EXPECT_TRUE(RunCommand("cjpeg -outfile " + dir.Path("c.jpg") + " " + dir.Path("p.bmp")));
        EXPECT_TRUE(RunPython("import sys\nfrom PIL import Image\n"
                              "Image.open(sys.argv[1]).save(sys.argv[2], compression='tiff_lzw')\n",
                              dir.Path("p.bmp") + " " + dir.Path("p.tif")));
        bmp = ReadBytes(dir.Path("p.bmp"));
        jpeg = ReadBytes(dir.Path("c.jpg"));
    }
    // Declared before the byte vectors, so the directory exists by the time the constructor body
    // writes into it.
    TempDir dir;
    std::vector<uint8_t> bmp, jpeg;
};

}  // namespace

TEST(DsDocuments, ExportedFactoriesMakeWorkingDocuments) {
    PrivateSessionLock();
    // Kept loaded until the process ends, as an application keeps its source.
    void* library = dlopen(DORVELT_DS_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    PeerFiles files;
    // Pairs each exported factory name with the type code it must report and the in-memory file it
    // must accept. SCOPED_TRACE makes a failure name the factory.
    struct Case { const char* name; uint32_t typeCode; const std::vector<uint8_t>* file; };
    for (Case c : {Case{"CreateNPXBMPImageDocFile", kBmpTypeCode, &files.bmp},
                   {"CreateNPXJPEGImageDocFile", kJpegTypeCode, &files.jpeg}}) {
        SCOPED_TRACE(c.name);
        auto factory = reinterpret_cast<Factory>(dlsym(library, c.name));
        ASSERT_NE(factory, nullptr);
        // The document from the export is owned here and deleted when each iteration ends.
        std::unique_ptr<NPXDocumentFile> doc(factory());
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->GetTypeCode(), c.typeCode);
        NPXMemoryFile file = MemoryFileOf(*c.file);
        ASSERT_TRUE(doc->AttachFile(&file));
        // Relies on both factories returning image documents; the cast is not checked at run time.
        auto* image = static_cast<NPXImageDocFile*>(doc.get());
        // Seven and five are the size the peer files were written with, so a match shows the
        // header was parsed.
        EXPECT_EQ(image->GetWidth(), 7);
        EXPECT_EQ(image->GetHeight(), 5);
        EXPECT_EQ(image->GetState(), ImageOK);
    }
    // A TIFF lives on disk: the codec reads through the file's descriptor.
    auto factory = reinterpret_cast<Factory>(dlsym(library, "CreateNPXTiffImageDocFile"));
    ASSERT_NE(factory, nullptr);
    std::unique_ptr<NPXDocumentFile> doc(factory());
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetTypeCode(), kTiffTypeCode);
    NPXDiskFile file(files.dir.Path("p.tif"));
    ASSERT_TRUE(doc->AttachFile(&file));
    auto* image = static_cast<NPXImageDocFile*>(doc.get());
    EXPECT_EQ(image->GetWidth(), 7);
    EXPECT_EQ(image->GetHeight(), 5);
    EXPECT_EQ(image->GetState(), ImageOK);
    // The document is declared before the disk file, so it would otherwise be destroyed after it.
    // Resetting here releases the document while the file it attached is still alive.
    doc.reset();
}

TEST(DsDocuments, FormatsAreRegisteredInTheListsOrder) {
    // Empties the list first, so that registrations from earlier tests cannot raise the count of
    // four or shift the order checked below.
    ClearDocFileTypes();
    RegisterAllDocumentFormats();
    std::vector<DocFileType> types = DocFileTypes();
    ASSERT_EQ(types.size(), 4u);
    EXPECT_EQ(types[0].typeCode, 0x10015u);
    EXPECT_EQ(types[0].description, "VARNO Cam File Format (*.cam)");
    EXPECT_EQ(types[0].extension, ".cam");
    EXPECT_EQ(types[1].typeCode, 0x1000cu);
    EXPECT_EQ(types[1].description, "JPEG File Interchange Format (*.jpg)");
    EXPECT_EQ(types[1].extension, ".jpg");
    EXPECT_EQ(types[2].typeCode, 0x10001u);
    EXPECT_EQ(types[2].description, "Tagged Image File Format (*.tif)");
    EXPECT_EQ(types[2].extension, ".tif");
    EXPECT_EQ(types[3].typeCode, 0x10008u);
    EXPECT_EQ(types[3].description, "Windows Bitmap (*.bmp)");
    EXPECT_EQ(types[3].extension, ".bmp");

    // A memory file names no extension: its format is found by trying each in list order.
    PeerFiles files;
    for (const auto* bytes : {&files.bmp, &files.jpeg}) {
        NPXMemoryFile file = MemoryFileOf(*bytes);
        auto doc = CreateDocFileFor(&file, 0x10000, 1, 1);
        ASSERT_TRUE(doc);
        // The BMP resolves to BMP even though JPEG is tried earlier in the list, so the JPEG probe
        // must reject BMP bytes.
        EXPECT_EQ(doc->GetTypeCode(), bytes == &files.bmp ? kBmpTypeCode : kJpegTypeCode);
    }
    // Cleared again so that later tests start with no registered formats.
    ClearDocFileTypes();
}

// Camera files through the library's own exports: the document factory, and LoadImageData
// feeding GetCodeBmpM as an application would.
TEST(DsDocuments, CameraFilesThroughTheExports) {
    PrivateSessionLock();
    void* library = dlopen(DORVELT_DS_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto create = reinterpret_cast<Factory>(dlsym(library, "CreateNPXCamImageDocFile"));
    auto load = reinterpret_cast<MemoryBlock (*)(const char*)>(dlsym(library, "LoadImageData"));
    auto decode = reinterpret_cast<MemoryBlock (*)(MemoryBlock, void*)>(dlsym(library, "GetCodeBmpM"));
    // All three exports must resolve before any is called through its cast signature.
    ASSERT_TRUE(create && load && decode);

    TempDir dir;
    // Builds a camera file holding a thumbnail entry and a picture entry, on disk, for both the
    // document path and LoadImageData.
    WriteBytes(dir.Path("p.cam"),
               BuildCamFile({{2, ThumbnailEntry()}, {3, CamPictureEntry(true)}}, true));
    std::unique_ptr<NPXDocumentFile> doc(create());
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetTypeCode(), 0x10015u);
    NPXDiskFile file(dir.Path("p.cam"));
    ASSERT_TRUE(doc->AttachFile(&file));
    auto* image = static_cast<NPXImageDocFile*>(doc.get());
    // Zero is success for EnsureInfo, Create and Read alike.
    ASSERT_EQ(image->EnsureInfo(0), 0);
    DibRaster picture;
    // The raster is created at the picture's 320 by 240 size before Read fills it.
    ASSERT_EQ(picture.Create(kKindRgb, 320, 240, nullptr), 0);
    ASSERT_EQ(image->Read(&picture, nullptr), 0);

    // The application frees both blocks with free().
    void* data = load(dir.Path("p.cam").c_str());
    ASSERT_NE(data, nullptr);
    void* dib = decode(data, nullptr);
    // The input is freed before the result is inspected, so the decoded block must not depend on
    // it.
    free(data);
    ASSERT_NE(dib, nullptr);
    const auto* bytes = static_cast<const uint8_t*>(dib);
    RgbPicture expected = ToRgb(picture);
    bool same = true;
    for (int y = 0; y < 240 && same; ++y) {
        for (int x = 0; x < 320 && same; ++x) {
            // The block is a 40-byte header, then bottom-up rows of 320 × 3 = 960 bytes in BGR
            // order. For example, y = 0 reads row 239, at offset 40 + 239 × 960 = 229480.
            const uint8_t* bgr = bytes + 40 + (239 - y) * 960 + x * 3;
            const uint8_t* rgb = expected.rgb.data() + (y * 320 + x) * 3;
            same = bgr[0] == rgb[2] && bgr[1] == rgb[1] && bgr[2] == rgb[0];
        }
    }
    EXPECT_TRUE(same);
    free(dib);
    // A path that does not exist yields a null block rather than a failure that stops the caller.
    EXPECT_EQ(load(dir.Path("missing.cam").c_str()), nullptr);
}
