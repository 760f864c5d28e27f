/*
 * Drives the source through the fixture's triplet calls and checks the picture layout, the memory
 * buffer sizes, the pending-transfer count and the file setup, including its refusals. Each test
 * starts with the source already opened by SetUp. The layout test sets ICAP_UNITS back to inches
 * when it ends.
 */
#include "twain/np_data_source.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "twain/twain_test_fixture.h"

namespace {

class DataSourceTest : public SourceFixture {
protected:
    void SetUp() override { ASSERT_EQ(Open(), TWRC_SUCCESS); }

    TW_UINT16 SetUnits(TW_UINT16 units) {
        // The one-value container is allocated for this call and freed afterwards, whatever the
        // call returns.
        TW_CAPABILITY cap{ICAP_UNITS, TWON_ONEVALUE, AllocateBlock(sizeof(TW_ONEVALUE))};
        auto* value = static_cast<TW_ONEVALUE*>(cap.hContainer);
        value->ItemType = TWTY_UINT16;
        value->Item = units;
        TW_UINT16 rc = Call(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &cap);
        FreeBlock(cap.hContainer);
        return rc;
    }
    TW_UINT16 SetupFile(TW_UINT16 msg, TW_SETUPFILEXFER& setup) {
        return Call(DG_CONTROL, DAT_SETUPFILEXFER, msg, &setup);
    }
};

TEST_F(DataSourceTest, LayoutIsTheNominalFrameInTheCurrentUnits) {
    // Expected frames for the nominal 1024 by 768 pixels at 256 per inch: 4 by 3 inches, and in
    // centimetres 10.16 by 7.62, whose fractions of 65536 are 10486 and 40632.
    struct {
        TW_UINT16 units;
        TW_FIX32 right, bottom;
    } cases[] = {
        {TWUN_INCHES, {4, 0}, {3, 0}},
        {TWUN_CENTIMETERS, {10, 10486}, {7, 40632}},
        {TWUN_PIXELS, {1024, 0}, {768, 0}},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(SetUnits(c.units), TWRC_SUCCESS);
        // Every reading message must give the same frame.
        for (TW_UINT16 msg : {MSG_GET, MSG_GETDEFAULT, MSG_RESET}) {
            SCOPED_TRACE(::testing::Message() << "units " << c.units << " msg " << msg);
            alignas(4) TW_IMAGELAYOUT layout;
            // The marker fill makes any field the source leaves unwritten fail the checks.
            std::memset(&layout, 0xEE, sizeof layout);
            ASSERT_EQ(Call(DG_IMAGE, DAT_IMAGELAYOUT, msg, &layout), TWRC_SUCCESS);
            EXPECT_EQ(layout.Frame.Left.Whole, 0);
            EXPECT_EQ(layout.Frame.Left.Frac, 0);
            EXPECT_EQ(layout.Frame.Top.Whole, 0);
            EXPECT_EQ(layout.Frame.Top.Frac, 0);
            EXPECT_EQ(layout.Frame.Right.Whole, c.right.Whole);
            EXPECT_EQ(layout.Frame.Right.Frac, c.right.Frac);
            EXPECT_EQ(layout.Frame.Bottom.Whole, c.bottom.Whole);
            EXPECT_EQ(layout.Frame.Bottom.Frac, c.bottom.Frac);
            EXPECT_EQ(layout.DocumentNumber, 1u);
            EXPECT_EQ(layout.PageNumber, 1u);
            EXPECT_EQ(layout.FrameNumber, 1u);
        }
    }
    // Restores the units for whatever runs later on the same source.
    ASSERT_EQ(SetUnits(TWUN_INCHES), TWRC_SUCCESS);
}

TEST_F(DataSourceTest, MemoryTransfersUseSixtyFourKilobyteBuffers) {
    alignas(4) TW_SETUPMEMXFER setup{};
    ASSERT_EQ(Call(DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &setup), TWRC_SUCCESS);
    EXPECT_EQ(setup.MinBufSize, 65536u);
    EXPECT_EQ(setup.MaxBufSize, 65536u);
    EXPECT_EQ(setup.Preferred, 65536u);
}

TEST_F(DataSourceTest, PendingTransfersAreNeverCounted) {
    TW_PENDINGXFERS pending{7, 0};
    ASSERT_EQ(Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_GET, &pending), TWRC_SUCCESS);
    // The count is answered before enabling too, with no transfer under way.
    EXPECT_EQ(pending.Count, 0xFFFF);
    ASSERT_EQ(Enable(TWTRUE), TWRC_SUCCESS);
    pending.Count = 7;
    ASSERT_EQ(Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_GET, &pending), TWRC_SUCCESS);
    EXPECT_EQ(pending.Count, 0xFFFF);
}

TEST_F(DataSourceTest, FileSetupStoresNameAndFormatAndCreatesTheFile) {
    std::string path = dir_ + "/picture.bmp";
    TW_SETUPFILEXFER setup{};
    std::strcpy(setup.FileName, path.c_str());
    setup.Format = TWFF_BMP;
    ASSERT_EQ(SetupFile(MSG_SET, setup), TWRC_SUCCESS);
    EXPECT_STREQ(source_.FileName(), path.c_str());
    EXPECT_EQ(source_.Caps().CurrentFileFormat(), TWFF_BMP);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // MSG_SET created the missing file empty.
    EXPECT_EQ(st.st_size, 0);

    // An existing file is kept as it is.
    std::ofstream(path) << "data";
    setup.Format = TWFF_JFIF;
    ASSERT_EQ(SetupFile(MSG_SET, setup), TWRC_SUCCESS);
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 4);
    EXPECT_EQ(source_.Caps().CurrentFileFormat(), TWFF_JFIF);

    // Reading the setting back gives what was set and changes nothing: the picture still
    // goes to the application's file.
    TW_SETUPFILEXFER got{};
    // A nonzero value shows that the read clears it.
    got.VRefNum = 9;
    ASSERT_EQ(SetupFile(MSG_GET, got), TWRC_SUCCESS);
    EXPECT_STREQ(got.FileName, path.c_str());
    EXPECT_EQ(got.Format, TWFF_JFIF);
    EXPECT_EQ(got.VRefNum, 0);
    EXPECT_STREQ(source_.FileName(), path.c_str());
    ASSERT_EQ(SetupFile(MSG_GETDEFAULT, got), TWRC_SUCCESS);
    EXPECT_STREQ(got.FileName, "TWAINXXX.TMP");
    // The default format differs from the current JFIF, and reading the default must not change
    // the stored name.
    EXPECT_EQ(got.Format, TWFF_TIFF);
    EXPECT_STREQ(source_.FileName(), path.c_str());
    EXPECT_EQ(SetupFile(MSG_GETCURRENT, got), TWRC_FAILURE);
    EXPECT_EQ(Status(), TWCC_BADCAP);
}

TEST_F(DataSourceTest, FileSetupRefusals) {
    // A format outside the list is refused, yet the file is still made.
    std::string path = dir_ + "/picture.pct";
    TW_SETUPFILEXFER setup{};
    std::strcpy(setup.FileName, path.c_str());
    setup.Format = TWFF_PICT;
    EXPECT_EQ(SetupFile(MSG_SET, setup), TWRC_FAILURE);
    EXPECT_EQ(Status(), TWCC_BADCAP);
    EXPECT_TRUE(std::filesystem::exists(path));
    // The refused format leaves the current format at TIFF.
    EXPECT_EQ(source_.Caps().CurrentFileFormat(), TWFF_TIFF);

    std::strcpy(setup.FileName, (dir_ + "/missing/picture.bmp").c_str());
    setup.Format = TWFF_BMP;
    // The parent folder does not exist, so the file cannot be created.
    EXPECT_EQ(SetupFile(MSG_SET, setup), TWRC_FAILURE);
    EXPECT_EQ(Status(), TWCC_BADDEST);
    std::strcpy(setup.FileName, dir_.c_str());  // a folder is no file
    EXPECT_EQ(SetupFile(MSG_SET, setup), TWRC_FAILURE);
    EXPECT_EQ(Status(), TWCC_BADDEST);

    // A name that fills the field without a terminator is cut, not overrun.
    std::memset(setup.FileName, 'a', sizeof setup.FileName);
    setup.Format = TWFF_TIFF;
    EXPECT_EQ(SetupFile(MSG_SET, setup), TWRC_FAILURE);  // longer than any file name
    EXPECT_EQ(Status(), TWCC_BADDEST);
    // The stored name keeps every byte of the unterminated field, which fits because the source's
    // name buffer is larger than the field.
    EXPECT_EQ(std::strlen(source_.FileName()), sizeof setup.FileName);
}

}  // namespace
