// Pictures reaching the application: the transfer request, image information, palettes, the
// native, memory and file transfers and DAT_PENDINGXFERS with the states they leave.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "docfile/doc_file_types.h"
#include "docfile/standard_formats.h"
#include "docfile/test_peers.h"
#include "twain/twain_test_fixture.h"

namespace {

class TransferTest : public SourceFixture {
protected:
    void SetUp() override {
        setenv("DORVELT_DSM", "/nonexistent/libtwaindsm.so", 1);
        ASSERT_EQ(Open(), TWRC_SUCCESS);
        host_.loader = [this](DibRaster* image) {
            if (loads_ >= pictures_.size()) return 1;
            return image->CopyFrom(*pictures_[loads_++]);
        };
        ASSERT_EQ(Enable(TWTRUE), TWRC_SUCCESS);
    }
    void AddPictures(int n, PixelKind kind = kKindRgb, int width = 64, int height = 48) {
        for (int i = 0; i < n; ++i) {
            pictures_.push_back(MakePicture(kind, width + i, height, kind == kKindPalette ? 16 : 0));
        }
    }
    TW_UINT16 SetXferCount(TW_INT16 count) {
        TW_CAPABILITY cap{CAP_XFERCOUNT, TWON_ONEVALUE, AllocateBlock(sizeof(TW_ONEVALUE))};
        auto* value = static_cast<TW_ONEVALUE*>(cap.hContainer);
        value->ItemType = TWTY_INT16;
        value->Item = static_cast<TW_UINT16>(count);
        TW_UINT16 rc = Call(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &cap);
        FreeBlock(cap.hContainer);
        return rc;
    }
    TW_UINT16 Pending(TW_UINT16 msg, TW_UINT16* count = nullptr) {
        TW_PENDINGXFERS pending{0x1234, 0};
        TW_UINT16 rc = Call(DG_CONTROL, DAT_PENDINGXFERS, msg, &pending);
        if (count) *count = pending.Count;
        return rc;
    }
    std::vector<uint8_t> Native() {
        TW_HANDLE bitmap = nullptr;
        EXPECT_EQ(Call(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &bitmap), TWRC_XFERDONE);
        if (!bitmap) return {};
        std::vector<uint8_t> bytes = BlockBytes(bitmap);
        std::free(bitmap);
        return bytes;
    }
    static std::vector<uint8_t> BlockBytes(MemoryBlock block) {
        const auto* p = static_cast<const uint8_t*>(block);
        return {p, p + BlockSize(block)};
    }
    static std::vector<uint8_t> DibOf(DibRaster& image) {
        DibRaster copy;
        EXPECT_EQ(copy.CopyFrom(image), 0);
        return BlockBytes(copy.dib.get());
    }

    std::vector<std::unique_ptr<DibRaster>> pictures_;
    size_t loads_ = 0;
};

TEST_F(TransferTest, ThreePhotosEndWithCountZeroInState500) {
    AddPictures(3);
    EXPECT_EQ(source_.TransferPhotos(3), 0);
    EXPECT_EQ(State(), kStateXferReady);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Native(), DibOf(*pictures_[size_t(i)]));
        TW_UINT16 count = 0;
        ASSERT_EQ(Pending(MSG_ENDXFER, &count), TWRC_SUCCESS);
        EXPECT_EQ(count, i < 2 ? 0xFFFF : 0);
        EXPECT_EQ(State(), i < 2 ? kStateXferReady : kStateEnabled);
    }
    EXPECT_EQ(host_.calls.back(), "FinishTransfer");
    EXPECT_EQ(source_.TransferImage().dib, nullptr);
    EXPECT_EQ(Pending(MSG_ENDXFER), TWRC_FAILURE);
    EXPECT_EQ(Status(), TWCC_SEQERROR);
}

// A user as quick as the window's first show still gets the picture to the application.
TEST_F(TransferTest, TransferStartedAsTheWindowShows) {
    AddPictures(1);
    ASSERT_EQ(Disable(TWTRUE), TWRC_SUCCESS);
    host_.onShow = [this] { source_.TransferPhotos(1); };
    ASSERT_EQ(Enable(TWTRUE), TWRC_SUCCESS);
    EXPECT_EQ(State(), kStateXferReady);
    EXPECT_EQ(Native(), DibOf(*pictures_[0]));
}

TEST_F(TransferTest, PictureThatCannotBeLoadedEndsTheTransfers) {
    AddPictures(1);
    ASSERT_EQ(source_.TransferPhotos(2), 0);
    TW_UINT16 count = 0;
    ASSERT_EQ(Pending(MSG_ENDXFER, &count), TWRC_SUCCESS);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(State(), kStateEnabled);

    // Nothing loaded at all: no notification, the session stays at 500.
    EXPECT_EQ(source_.TransferPhotos(1), 0);
    EXPECT_EQ(State(), kStateEnabled);
}

TEST_F(TransferTest, ResetEndsEverything) {
    AddPictures(3);
    ASSERT_EQ(source_.TransferPhotos(3), 0);
    TW_UINT16 count = 0;
    ASSERT_EQ(Pending(MSG_RESET, &count), TWRC_SUCCESS);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(State(), kStateEnabled);
    EXPECT_EQ(host_.calls.back(), "FinishTransfer");
    EXPECT_EQ(source_.TransferImage().dib, nullptr);
}

TEST_F(TransferTest, TransferLimitQuestion) {
    struct Case {
        TW_INT16 limit;
        int chosen;
        int answer;
        int expectedNumber;  // the limit shown in the question
        int delivered;       // photos the application receives; -1 declined
    } cases[] = {{2, 5, 0, 2, 2}, {2, 5, 1, 2, -1}, {1, 2, 0, 1, 1}, {-1, 10000, 0, 9999, 1},
                 {3, 3, 0, 0, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "limit " << c.limit << " answer " << c.answer);
        pictures_.clear();
        loads_ = 0;
        host_.questions.clear();
        AddPictures(c.delivered > 1 ? c.delivered : 1);
        host_.answer = c.answer;
        ASSERT_EQ(SetXferCount(c.limit), TWRC_SUCCESS);
        EXPECT_EQ(source_.TransferPhotos(c.chosen), c.delivered < 0 ? kTransferDeclined : 0);
        if (c.expectedNumber) {
            ASSERT_EQ(host_.questions.size(), 1u);
            EXPECT_EQ(host_.questions[0], (std::vector<int>{5, 1, 5, c.expectedNumber}));
        } else {
            EXPECT_TRUE(host_.questions.empty());
        }
        if (c.delivered < 0) {
            EXPECT_EQ(State(), kStateEnabled);
            EXPECT_EQ(host_.calls.back(), "FinishTransfer");
            continue;
        }
        EXPECT_EQ(source_.PendingCount(), c.limit == -1 ? 9999 : c.delivered);
        if (c.limit == -1) {
            ASSERT_EQ(Pending(MSG_RESET), TWRC_SUCCESS);
            continue;
        }
        int delivered = 0;
        for (TW_UINT16 count = 0xFFFF; count == 0xFFFF; ++delivered) {
            Native();
            ASSERT_EQ(Pending(MSG_ENDXFER, &count), TWRC_SUCCESS);
        }
        EXPECT_EQ(delivered, c.delivered);
        EXPECT_EQ(State(), kStateEnabled);
    }
}

TEST_F(TransferTest, ImageInfoDescribesThePicture) {
    EXPECT_EQ(Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, nullptr), TWRC_FAILURE);
    EXPECT_EQ(Status(), TWCC_SEQERROR);
    struct Case {
        PixelKind kind;
        TW_INT16 pixelType, samples, bits, bitsPerPixel;
    } cases[] = {{kKindRgb, TWPT_RGB, 3, 8, 24},
                 {kKindPalette, TWPT_PALETTE, 1, 8, 8},
                 {kKindGray, TWPT_GRAY, 1, 8, 8},
                 {kKindBilevel, TWPT_BW, 1, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        pictures_.clear();
        loads_ = 0;
        AddPictures(1, c.kind, 75, 40);
        pictures_[0]->resolution = 75;
        ASSERT_EQ(source_.TransferPhotos(1), 0);
        TW_IMAGEINFO info;
        std::memset(&info, 0xEE, sizeof info);
        ASSERT_EQ(Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS);
        EXPECT_EQ(+info.ImageWidth, 75);
        EXPECT_EQ(+info.ImageLength, 40);
        EXPECT_EQ(+info.PixelType, c.pixelType);
        EXPECT_EQ(+info.SamplesPerPixel, c.samples);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(+info.BitsPerSample[i], i < c.samples ? c.bits : 0);
        EXPECT_EQ(+info.BitsPerPixel, c.bitsPerPixel);
        EXPECT_EQ(+info.Planar, TWFALSE);
        EXPECT_EQ(+info.Compression, TWCP_NONE);
        EXPECT_EQ(+info.XResolution.Whole, 75);
        EXPECT_EQ(+info.YResolution.Frac, 0);

        TW_PALETTE8 palette{};
        TW_UINT16 rc = Call(DG_IMAGE, DAT_PALETTE8, MSG_GET, &palette);
        if (c.kind == kKindRgb || c.kind == kKindBilevel) {
            EXPECT_EQ(rc, TWRC_FAILURE);
            EXPECT_EQ(Status(), TWCC_BADCAP);
        } else if (c.kind == kKindGray) {
            ASSERT_EQ(rc, TWRC_SUCCESS);
            EXPECT_EQ(palette.NumColors, 256);
            EXPECT_EQ(palette.PaletteType, TWPA_GRAY);
            EXPECT_EQ(palette.Colors[200].Channel2, 200);
        } else {
            ASSERT_EQ(rc, TWRC_SUCCESS);
            EXPECT_EQ(palette.NumColors, 16);
            EXPECT_EQ(palette.PaletteType, TWPA_RGB);
            const RgbTriple& e = pictures_[0]->palette->entries[5];
            EXPECT_EQ(palette.Colors[5].Index, 5);
            EXPECT_EQ(palette.Colors[5].Channel1, e.red);
            EXPECT_EQ(palette.Colors[5].Channel3, e.blue);
        }
        ASSERT_EQ(Pending(MSG_RESET), TWRC_SUCCESS);
    }
}

TEST_F(TransferTest, ResolutionFollowsTheUnits) {
    AddPictures(1);
    pictures_[0]->resolution = 75;
    ASSERT_EQ(source_.TransferPhotos(1), 0);
    struct Case {
        TW_UINT16 units;
        int x, y;
    } cases[] = {{TWUN_CENTIMETERS, 30, 30}, {TWUN_PIXELS, 64, 48}, {TWUN_INCHES, 75, 75}};
    for (const Case& c : cases) {
        TW_CAPABILITY cap{ICAP_UNITS, TWON_ONEVALUE, AllocateBlock(sizeof(TW_ONEVALUE))};
        auto* value = static_cast<TW_ONEVALUE*>(cap.hContainer);
        value->ItemType = TWTY_UINT16;
        value->Item = c.units;
        // Capabilities are set before a transfer; the units still count for the picture.
        session_->state = kStateOpen;
        ASSERT_EQ(Call(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &cap), TWRC_SUCCESS);
        session_->state = kStateXferReady;
        FreeBlock(cap.hContainer);
        TW_IMAGEINFO info{};
        ASSERT_EQ(Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS);
        EXPECT_EQ(+info.XResolution.Whole, c.x);
        EXPECT_EQ(+info.YResolution.Whole, c.y);
    }
}

TEST_F(TransferTest, MemoryStripsOfAWidePicture) {
    AddPictures(1, kKindRgb, 640, 480);
    ASSERT_EQ(source_.TransferPhotos(1), 0);
    const RgbPicture expected = ToRgb(*pictures_[0]);

    // Source-owned blocks: 34 rows of 1920 bytes each, the last strip 4 rows.
    std::vector<uint8_t> assembled;
    TW_UINT16 rc = TWRC_SUCCESS;
    int strips = 0;
    while (rc == TWRC_SUCCESS) {
        TW_IMAGEMEMXFER strip{};
        rc = Call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &strip);
        ASSERT_TRUE(rc == TWRC_SUCCESS || rc == TWRC_XFERDONE);
        EXPECT_EQ(+strip.BytesPerRow, 1920u);
        EXPECT_EQ(+strip.Columns, 640u);
        EXPECT_EQ(+strip.YOffset, 34u * strips);
        EXPECT_EQ(+strip.Memory.Flags, TWMF_DSOWNS | TWMF_HANDLE);
        EXPECT_EQ(+strip.Memory.Length, 65280u);
        EXPECT_EQ(+strip.Rows, rc == TWRC_XFERDONE ? 4u : 34u);
        EXPECT_EQ(+strip.BytesWritten, strip.Rows * 1920);
        const auto* p = static_cast<const uint8_t*>(strip.Memory.TheMem);
        assembled.insert(assembled.end(), p, p + strip.BytesWritten);
        ++strips;
    }
    EXPECT_EQ(strips, 15);
    EXPECT_TRUE(assembled == expected.rgb);

    // Application buffers: a handle of 20 rows, a pointer too small for one row.
    std::vector<uint8_t> again;
    UniqueBlock buffer(AllocateBlock(20 * 1920));
    for (rc = TWRC_SUCCESS; rc == TWRC_SUCCESS;) {
        TW_IMAGEMEMXFER strip{};
        strip.Memory = {TWMF_APPOWNS | TWMF_HANDLE, 20 * 1920, buffer.get()};
        rc = Call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &strip);
        const auto* p = static_cast<const uint8_t*>(buffer.get());
        again.insert(again.end(), p, p + strip.BytesWritten);
    }
    EXPECT_EQ(rc, TWRC_XFERDONE);
    EXPECT_TRUE(again == expected.rgb);

    std::vector<uint8_t> small(1000);
    TW_IMAGEMEMXFER tooSmall{};
    tooSmall.Memory = {TWMF_APPOWNS, 1000, small.data()};
    EXPECT_EQ(Call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &tooSmall), TWRC_FAILURE);
    EXPECT_EQ(Status(), TWCC_BADVALUE);
    TW_IMAGEMEMXFER noMemory{};
    noMemory.Memory = {TWMF_APPOWNS, 65536, nullptr};
    EXPECT_EQ(Call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &noMemory), TWRC_FAILURE);
    EXPECT_EQ(Status(), TWCC_BADVALUE);

    // A refused strip starts the picture over from its top row.
    TW_IMAGEMEMXFER first{};
    ASSERT_EQ(Call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &first), TWRC_SUCCESS);
    EXPECT_EQ(+first.YOffset, 0u);
    ASSERT_EQ(Pending(MSG_ENDXFER), TWRC_SUCCESS);
    // Without a picture there is nothing to strip.
    TW_IMAGEMEMXFER none{};
    EXPECT_EQ(Call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &none), TWRC_FAILURE);
    EXPECT_EQ(Status(), TWCC_SEQERROR);
}

TEST_F(TransferTest, FileTransfersWriteTheApplicationsFile) {
    ClearDocFileTypes();
    RegisterDocumentFormats();
    AddPictures(1, kKindRgb, 40, 30);
    ASSERT_EQ(source_.TransferPhotos(1), 0);
    const RgbPicture expected = ToRgb(*pictures_[0]);
    struct Case {
        TW_UINT16 format;
        const char* name;
        double minimumPsnr;  // 0: exact
    } cases[] = {{TWFF_BMP, "out.bmp", 0}, {TWFF_JFIF, "out.jpg", 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TW_SETUPFILEXFER setup{};
        std::string path = dir_ + "/" + c.name;
        std::strcpy(setup.FileName, path.c_str());
        setup.Format = c.format;
        ASSERT_EQ(Call(DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &setup), TWRC_SUCCESS);
        ASSERT_EQ(Call(DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, nullptr), TWRC_XFERDONE);
        RgbPicture written;
        ASSERT_TRUE(PillowRead(path, &written));
        EXPECT_EQ(written.width, 40);
        EXPECT_EQ(written.height, 30);
        if (c.minimumPsnr == 0) {
            EXPECT_TRUE(written.rgb == expected.rgb);
        } else {
            EXPECT_GT(Psnr(written, expected), c.minimumPsnr);
        }
    }

    // A write that fails leaves the application's file as it was, and nothing beside it.
    ASSERT_EQ(Pending(MSG_RESET), TWRC_SUCCESS);
    pictures_.clear();
    loads_ = 0;
    AddPictures(1, kKindPalette, 20, 10);
    ASSERT_EQ(source_.TransferPhotos(1), 0);
    const std::string kept = dir_ + "/out.jpg";
    const std::vector<uint8_t> before = ReadBytes(kept);
    EXPECT_EQ(Call(DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, nullptr), TWRC_FAILURE);
    EXPECT_EQ(Status(), TWCC_LOWMEMORY);
    EXPECT_EQ(ReadBytes(kept), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_),
                            std::filesystem::directory_iterator()),
              3);  // the lock file and the two pictures
    ClearDocFileTypes();
}

TEST_F(TransferTest, CloseRequestIsRepeatedUntilTheNextOpen) {
    EXPECT_FALSE(source_.RepeatCloseRequest());
    source_.RequestClose();
    EXPECT_TRUE(source_.CloseRequested());
    EXPECT_TRUE(source_.RepeatCloseRequest());
    ASSERT_EQ(Disable(TWTRUE), TWRC_SUCCESS);
    ASSERT_EQ(Close(), TWRC_SUCCESS);
    EXPECT_TRUE(source_.CloseRequested());
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    EXPECT_FALSE(source_.CloseRequested());
    EXPECT_FALSE(source_.RepeatCloseRequest());
}

}  // namespace
