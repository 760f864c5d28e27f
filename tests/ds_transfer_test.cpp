// Whole transfers through DS_Entry of the loaded library, as an application meets them, with
// a window side that chooses photos of the camera simulator or of a folder and loads them.
// Notifications go to the recording source manager, whose log the test reads.
#include <gtest/gtest.h>
#include <malloc.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "docfile/test_peers.h"
#include "platform/scoped_config_home.h"
#include "platform/scoped_temp_dir.h"
#include "raster/dib_header.h"
#include "tests/camsim_process.h"
#include "tests/loaded_source.h"

namespace {

// Set before the library is loaded: it takes its window side when it loads.
const bool kWindowSide = [] {
    // Overwriting both variables at static initialisation runs before any test constructs
    // LoadedSource; the lambda's value lets SetUp assert that this happened.
    setenv("DORVELT_WINDOW_HOST", TEST_WINDOW_HOST_PATH, 1);
    setenv("DORVELT_DSM", DSM_RECORDER_PATH, 1);
    return true;
}();

// Binary read of the whole file; a file that does not exist yet gives an empty string, so WaitFor
// just keeps polling.
std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

int CountOf(const std::string& text, const std::string& what) {
    int n = 0;
    // Searching again from one past each match counts overlapping matches: "aaa" holds "aa" twice.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class DsTransferTest : public ::testing::Test {
protected:
    // The log paths are read by the window side and the recording manager; the answer is unset so
    // a "no" from TransferLimitQuestion cannot carry into another test.
    void SetUp() override {
        ASSERT_TRUE(kWindowSide && source_.Loaded());
        setenv("DORVELT_DSM_LOG", dsmLog_.c_str(), 1);
        setenv("DORVELT_TEST_HOST_LOG", hostLog_.c_str(), 1);
        unsetenv("DORVELT_TEST_ANSWER");
        // Id 21 is the application the recording manager must log as the notification's
        // destination ("to 21").
        app_.Id = 21;
        std::strcpy(app_.ProductName, "ds_transfer_test");
    }
    void TearDown() override {
        // Runs after every test, even one stopped by a failed ASSERT, so the next test starts with
        // the source closed and the transfer count reset.
        CloseSession();
        unsetenv("DORVELT_DSM_LOG");
        unsetenv("DORVELT_TEST_HOST_LOG");
    }
    // Leaves the library as it was found: closed, the transfer count as it starts.
    void CloseSession() {
        // Return codes are not checked, so this works the same whether or not the test got as far
        // as opening or enabling the source.
        TW_USERINTERFACE ui{TWTRUE, TWFALSE, nullptr};
        Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
        TW_IDENTITY unused{};
        Call(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &unused);
        // MSG_RESET on CAP_XFERCOUNT undoes the limit TransferLimitQuestion sets; whatever
        // container comes back in hContainer is released with std::free.
        TW_CAPABILITY reset{CAP_XFERCOUNT, 0, nullptr};
        Call(DG_CONTROL, DAT_CAPABILITY, MSG_RESET, &reset);
        std::free(reset.hContainer);
    }

    TW_UINT16 Call(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data) {
        return source_.Call(&app_, dg, dat, msg, data);
    }
    // Gives the condition code of the last failed call, as TWCC_SEQERROR after an image call with
    // nothing pending.
    TW_UINT16 Status() {
        TW_STATUS status{};
        EXPECT_EQ(Call(DG_CONTROL, DAT_STATUS, MSG_GET, &status), TWRC_SUCCESS);
        return status.ConditionCode;
    }
    // Opens and enables the source with its window; the window side then chooses `select`
    // photos of `pictures` and presses "Get Picture".
    void OpenAndEnable(const std::string& pictures, int select, TW_INT16 limit = -1) {
        setenv("DORVELT_TEST_PICTURES", pictures.c_str(), 1);
        // A select of 0 unsets the variable, so the window side presses nothing and the close path
        // of DORVELT_TEST_CLOSE can run instead.
        if (select > 0) {
            setenv("DORVELT_TEST_SELECT", std::to_string(select).c_str(), 1);
        } else {
            unsetenv("DORVELT_TEST_SELECT");
        }
        TW_IDENTITY identity{};
        ASSERT_EQ(Call(DG_CONTROL, DAT_IDENTITY, MSG_GET, &identity), TWRC_SUCCESS);
        // The source's own identity is reused with Id 88, the number the recording manager must
        // log as "from 88".
        identity.Id = 88;
        ASSERT_EQ(Call(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &identity), TWRC_SUCCESS);
        // -1 leaves the source's transfer count alone; any other value, such as 2, is set as a
        // one-value TWTY_INT16 before MSG_ENABLEDS, and its container is freed once MSG_SET
        // returns.
        if (limit != -1) {
            auto* one = static_cast<TW_ONEVALUE*>(std::calloc(1, sizeof(TW_ONEVALUE)));
            *one = {TWTY_INT16, static_cast<TW_UINT16>(limit)};
            TW_CAPABILITY cap{CAP_XFERCOUNT, TWON_ONEVALUE, one};
            ASSERT_EQ(Call(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &cap), TWRC_SUCCESS);
            std::free(one);
        }
        // ShowUI true and ModalUI false: showing the window is what makes the window side start
        // its simulated user thread.
        TW_USERINTERFACE ui{TWTRUE, TWFALSE, nullptr};
        ASSERT_EQ(Call(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_SUCCESS);
    }
    // Waits until `log` holds `what`, as an application waits for the callback.
    static bool WaitFor(const std::string& log, const std::string& what) {
        // 600 polls of 100 ms give about a minute before the wait counts as failed.
        for (int i = 0; i < 600; ++i) {
            if (FileText(log).find(what) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    std::vector<uint8_t> Native() {
        TW_HANDLE bitmap = nullptr;
        EXPECT_EQ(Call(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &bitmap), TWRC_XFERDONE);
        if (!bitmap) return {};
        TW_IMAGEINFO info{};
        // Image info is asked while the picture is still current, before EndTransfer moves on.
        EXPECT_EQ(Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS);
        // The header says how much the application may read, within what the allocator holds.
        const auto* p = static_cast<const uint8_t*>(bitmap);
        // The span given to ReadPackedDib is what the allocator reports for the handle; the copy
        // below then takes dib->size bytes, or none if the header did not parse.
        std::optional<PackedDib> dib = ReadPackedDib({p, malloc_usable_size(bitmap)});
        EXPECT_TRUE(dib);
        std::vector<uint8_t> bytes(p, p + (dib ? dib->size : 0));
        std::free(bitmap);
        return bytes;
    }
    // The count after MSG_ENDXFER: 0xFFFF means more pictures are pending, 0 means none are left.
    TW_UINT16 EndTransfer() {
        TW_PENDINGXFERS pending{};
        EXPECT_EQ(Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
        return pending.Count;
    }
    // The DIB goes to a BMP in the temporary folder and is decoded back; if writing fails, an
    // empty picture is returned.
    RgbPicture ReadDib(const std::vector<uint8_t>& dib, const std::string& name) {
        RgbPicture picture;
        if (!WritePackedDibAsBmp(dir_.Path(name), dib)) return picture;
        EXPECT_TRUE(PillowRead(dir_.Path(name), &picture));
        return picture;
    }

    // Members are built in order: dir_ must exist before dsmLog_ and hostLog_ take paths inside
    // it.
    ScopedTempDir dir_;
    ScopedConfigHome config_;
    std::string dsmLog_ = dir_.Path("dsm.log");
    std::string hostLog_ = dir_.Path("host.log");
    LoadedSource source_;
    TW_IDENTITY app_{};
};

TEST_F(DsTransferTest, CameraPicturesByEveryMechanism) {
    CamsimProcess camera;
    ASSERT_TRUE(camera.Start({"--pictures", "3", "--form", "mixed", "--no-pace"}));
    const std::string port = camera.DevicePath();
    // What the command-line program fetches of the same pictures.
    ASSERT_TRUE(RunCommand(std::string(DORVELT_PROGRAM) + " get 1-3 --format bmp --port " + port +
                           " --out " + dir_.Dir() + " > /dev/null"));
    // The command-line program saved the three pictures as ZTC00001.bmp to ZTC00003.bmp.
    RgbPicture fetched[3];
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(PillowRead(dir_.Path("ZTC0000" + std::to_string(i + 1) + ".bmp"), &fetched[i]));
    }

    // The window side's camera settings use port 1, and this variable points that port at the
    // simulator's device.
    setenv("DORVELT_COM1", port.c_str(), 1);
    OpenAndEnable("camera", 3);
    ASSERT_TRUE(WaitFor(dsmLog_, "MSG_XFERREADY")) << FileText(hostLog_);
    EXPECT_NE(FileText(dsmLog_).find("from 88 \"VARNO Digital Camera v3.1\" to 21"),
              std::string::npos);

    // Picture 1, the camera's own format: a native transfer.
    RgbPicture native = ReadDib(Native(), "native1.bmp");
    EXPECT_EQ(native.width, 320);
    EXPECT_TRUE(native.rgb == fetched[0].rgb);
    // 0xFFFF: two of the three chosen pictures are still pending.
    ASSERT_EQ(EndTransfer(), 0xFFFF);

    // Picture 2, a JPEG scan: memory strips from source-owned blocks, then native.
    std::vector<uint8_t> strips;
    int count = 0;
    // Each call adds to count, the final XFERDONE one too: 1920 bytes per row is 640 pixels times
    // 3, 65280 bytes hold 34 rows, and 14 full strips of 34 rows plus one of 4 make 480 rows in 15
    // calls.
    for (TW_UINT16 rc = TWRC_SUCCESS; rc == TWRC_SUCCESS; ++count) {
        TW_IMAGEMEMXFER strip{};
        rc = Call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &strip);
        ASSERT_TRUE(rc == TWRC_SUCCESS || rc == TWRC_XFERDONE);
        // Unary plus hands EXPECT_EQ a value instead of a reference to the struct's field.
        EXPECT_EQ(+strip.BytesPerRow, 1920u);
        EXPECT_EQ(+strip.Memory.Length, 65280u);
        EXPECT_EQ(+strip.Rows, rc == TWRC_XFERDONE ? 4u : 34u);
        EXPECT_EQ(+strip.BytesWritten, strip.Rows * 1920u);
        const auto* p = static_cast<const uint8_t*>(strip.Memory.TheMem);
        strips.insert(strips.end(), p, p + strip.BytesWritten);
    }
    EXPECT_EQ(count, 15);
    // The same picture, fetched natively after its strips, must match them byte for byte.
    native = ReadDib(Native(), "native2.bmp");
    EXPECT_EQ(native.width, 640);
    EXPECT_TRUE(strips == native.rgb);
    EXPECT_TRUE(native.rgb == fetched[1].rgb);
    ASSERT_EQ(EndTransfer(), 0xFFFF);

    // Picture 3: written as each file format the source writes.
    struct Case {
        TW_UINT16 format;
        const char* name;
    } cases[] = {{TWFF_BMP, "file.bmp"}, {TWFF_JFIF, "file.jpg"}};
    // Both formats are written from picture 3 with no MSG_ENDXFER in between, so the one picture
    // is transferred twice.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TW_SETUPFILEXFER setup{};
        std::strcpy(setup.FileName, dir_.Path(c.name).c_str());
        setup.Format = c.format;
        ASSERT_EQ(Call(DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &setup), TWRC_SUCCESS);
        ASSERT_EQ(Call(DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, nullptr), TWRC_XFERDONE);
        RgbPicture written;
        ASSERT_TRUE(PillowRead(dir_.Path(c.name), &written));
        // BMP is lossless and must match the program's BMP exactly; JPEG only has to stay above 30
        // dB PSNR.
        if (c.format == TWFF_BMP) {
            EXPECT_TRUE(written.rgb == fetched[2].rgb);
        } else {
            EXPECT_GT(Psnr(written, fetched[2]), 30);
        }
    }
    EXPECT_EQ(EndTransfer(), 0);
    TW_IMAGEINFO info{};
    // With nothing pending, image info fails and the status gives the sequence error.
    EXPECT_EQ(Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_FAILURE);
    EXPECT_EQ(Status(), TWCC_SEQERROR);
    // The window side hears FinishTransfer once for the whole session.
    EXPECT_EQ(CountOf(FileText(hostLog_), "FinishTransfer"), 1);
    unsetenv("DORVELT_COM1");
}

TEST_F(DsTransferTest, TransferLimitQuestion) {
    const std::string folder = dir_.Path("photos");
    std::filesystem::create_directory(folder);
    // Five pictures 20 rows high, 30 to 34 pixels wide, saved by Pillow as DSC00000.bmp to
    // DSC00004.bmp through one reused PPM file.
    for (int i = 0; i < 5; ++i) {
        std::unique_ptr<DibRaster> picture = MakePicture(kKindRgb, 30 + i, 20);
        RgbPicture rgb = ToRgb(*picture);
        WritePnm(folder + "/p.ppm", rgb);
        ASSERT_TRUE(RunPython("import sys\nfrom PIL import Image\nImage.open(sys.argv[1]).save(sys.argv[2])\n",
                              folder + "/p.ppm " + folder + "/DSC0000" + std::to_string(i) + ".bmp"));
    }
    std::filesystem::remove(folder + "/p.ppm");

    for (const char* answer : {"yes", "no"}) {
        SCOPED_TRACE(answer);
        // Both logs are emptied each round so the second round's waits do not find the first
        // round's lines.
        std::filesystem::remove(dsmLog_);
        std::filesystem::remove(hostLog_);
        setenv("DORVELT_TEST_ANSWER", answer, 1);
        OpenAndEnable(folder, 5, 2);
        ASSERT_TRUE(WaitFor(hostLog_, "TransferPhotos")) << FileText(hostLog_);
        // The window side logs the four MessageBox arguments in order.
        EXPECT_NE(FileText(hostLog_).find("MessageBox 5 1 5 2\n"), std::string::npos);
        // Declined: TransferPhotos returned 5 and no transfer was announced to the application.
        if (std::string(answer) == "no") {
            EXPECT_NE(FileText(hostLog_).find("TransferPhotos 5\n"), std::string::npos);
            EXPECT_EQ(FileText(dsmLog_).find("MSG_XFERREADY"), std::string::npos);
            CloseSession();
            continue;
        }
        ASSERT_TRUE(WaitFor(dsmLog_, "MSG_XFERREADY")) << FileText(hostLog_);
        int delivered = 0;
        // Stops at the first count that is not 0xFFFF; with a limit of 2 the first EndTransfer
        // gives 0xFFFF and the second 0, so delivered ends at 2 and widths are 30 then 31.
        for (TW_UINT16 count = 0xFFFF; count == 0xFFFF; ++delivered) {
            RgbPicture got = ReadDib(Native(), "got.bmp");
            EXPECT_EQ(got.width, 30 + delivered);
            count = EndTransfer();
        }
        EXPECT_EQ(delivered, 2);
        CloseSession();
    }
}

TEST_F(DsTransferTest, ClosingTheWindowAsksTheApplicationToClose) {
    const std::string folder = dir_.Path("empty");
    std::filesystem::create_directory(folder);
    // The user closes the window; the window's timer fires twice before the application acts.
    setenv("DORVELT_TEST_CLOSE", "3", 1);
    // An empty folder and no selection: the window lists nothing and the close thread runs.
    OpenAndEnable(folder, 0);
    // "closed" is logged after the thread's last close request.
    ASSERT_TRUE(WaitFor(hostLog_, "closed"));
    unsetenv("DORVELT_TEST_CLOSE");
    EXPECT_EQ(CountOf(FileText(dsmLog_), "DSM_Entry DG_CONTROL DAT_NULL MSG_CLOSEDSREQ from 88"), 3);
}

}  // namespace
