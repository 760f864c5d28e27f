// twainhost as people and tests use it: scripted sessions, and the recording source manager.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "docfile/test_peers.h"
#include "tests/loaded_source.h"

namespace {

// Expected output pins every line: each triplet with its return code and any condition code, then
// indented details; "open" gives two lines, identity get and open.
TEST(Twainhost, PrintsEachTripletWithItsCodes) {
    int status = -1;
    std::string out = RunTwainhost({"open", "cap get units", "cap set pixeltype 0",
                                    "layout get", "enable", "close"},
                                   &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out,
              "DG_CONTROL DAT_IDENTITY MSG_GET -> TWRC_SUCCESS\n"
              "DG_CONTROL DAT_IDENTITY MSG_OPENDS -> TWRC_SUCCESS\n"
              "DG_CONTROL DAT_CAPABILITY MSG_GET -> TWRC_SUCCESS\n"
              "  ICAP_UNITS TWON_ENUMERATION TWTY_UINT16 current 0 default 0 items 0 1 5\n"
              "DG_CONTROL DAT_CAPABILITY MSG_SET -> TWRC_FAILURE TWCC_BADCAP\n"
              "DG_IMAGE DAT_IMAGELAYOUT MSG_GET -> TWRC_SUCCESS\n"
              "  Frame 0.0000 (0 0) 0.0000 (0 0) 4.0000 (4 0) 3.0000 (3 0) Document 1 Page 1 "
              "Frame 1\n"
              "DG_CONTROL DAT_USERINTERFACE MSG_ENABLEDS -> TWRC_FAILURE TWCC_NODS\n"
              "DG_CONTROL DAT_IDENTITY MSG_CLOSEDS -> TWRC_SUCCESS\n");
}

TEST(Twainhost, ReadsCommandsFromStandardInput) {
    PrivateSessionLock();
    ChildProcess host({TWAINHOST_PATH, DORVELT_DS_PATH});
    ASSERT_TRUE(host.Started());
    // The comment line is sent along with two commands; only the commands' output is checked.
    host.Write("# a comment\nidentity\nstatus\n");
    // Finish closes standard input, so twainhost reaches end of input and exits.
    EXPECT_EQ(host.Finish(), 0);
    EXPECT_NE(host.Output().find("\"VARNO Digital Camera v3.1\""), std::string::npos);
    EXPECT_NE(host.Output().find("DAT_STATUS MSG_GET -> TWRC_SUCCESS\n  TWCC_SUCCESS\n"),
              std::string::npos);
}

TEST(Twainhost, RejectsWhatIsNotACommand) {
    int status = -1;
    // Both an unknown command and an unknown capability name are given; only the exit status 2 is
    // checked.
    RunTwainhost({"frobnicate", "cap get NO_SUCH_CAP"}, &status);
    EXPECT_EQ(status, 2);
}

TEST(DsmRecorder, LogsEachNotification) {
    char path[] = "/tmp/dsm_recorder_log.XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    // The log path is set before dlopen and the calls, and unset afterwards so later tests are not
    // logged here.
    setenv("DORVELT_DSM_LOG", path, 1);
    void* library = dlopen(DSM_RECORDER_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto dsmEntry = reinterpret_cast<DSMENTRYPROC>(dlsym(library, "DSM_Entry"));
    ASSERT_NE(dsmEntry, nullptr);
    TW_IDENTITY source{};
    source.Id = 2;
    std::strcpy(source.ProductName, "VARNO Digital Camera v3.1");
    TW_IDENTITY app{};
    app.Id = 1;
    // Both notifications go straight to the recorder; each must come back as one log line naming
    // source Id and product, destination Id, and null data.
    EXPECT_EQ(dsmEntry(&source, &app, DG_CONTROL, DAT_NULL, MSG_XFERREADY, nullptr),
              TWRC_SUCCESS);
    EXPECT_EQ(dsmEntry(&source, &app, DG_CONTROL, DAT_NULL, MSG_CLOSEDSREQ, nullptr),
              TWRC_SUCCESS);
    dlclose(library);
    unsetenv("DORVELT_DSM_LOG");

    std::ifstream in(path);
    // The log is read only after both calls returned and the library was closed, then the
    // temporary file is removed.
    std::string log(std::istreambuf_iterator<char>(in), {});
    std::remove(path);
    EXPECT_EQ(log,
              "DSM_Entry DG_CONTROL DAT_NULL MSG_XFERREADY from 2 \"VARNO Digital Camera v3.1\" "
              "to 1 data null\n"
              "DSM_Entry DG_CONTROL DAT_NULL MSG_CLOSEDSREQ from 2 \"VARNO Digital Camera v3.1\" "
              "to 1 data null\n");
}

}  // namespace

// A whole transfer as an application runs it: the window side (the test module) chooses the
// pictures of a folder, twainhost waits for the relayed MSG_XFERREADY and saves what it gets.
TEST(Twainhost, TransfersPicturesByEveryMechanism) {
    TempDir dir;
    const std::string folder = dir.Path("photos");
    // Two pictures: 40x30 RGB in one colour, and 21x9 grayscale at 77.
    ASSERT_TRUE(RunPython("import sys\nfrom PIL import Image\n"
                          "Image.new('RGB', (40, 30), (10, 200, 30)).save(sys.argv[1] + '/DSC00001.bmp')\n"
                          "Image.new('L', (21, 9), 77).save(sys.argv[1] + '/DSC00002.bmp')\n",
                          "'" + (std::filesystem::create_directory(folder), folder) + "'"));
    // Set in this process, these reach twainhost through the environment posix_spawn passes on.
    setenv("DORVELT_WINDOW_HOST", TEST_WINDOW_HOST_PATH, 1);
    setenv("DORVELT_TEST_PICTURES", folder.c_str(), 1);
    setenv("DORVELT_TEST_SELECT", "2", 1);
    setenv("DORVELT_DSM_LOG", dir.Path("dsm.log").c_str(), 1);
    const std::string out = dir.Path("");
    int status = -1;
    // The first picture is saved natively and by memory transfer, the second by memory on source
    // blocks and as JPEG, and the final one-second wait must see no third notification.
    std::string output = RunTwainhost(
        {"open", "enable", "wait", "info", "native " + out + "native.bmp",
         "memory " + out + "memory.bmp 1000", "end", "palette", "memory " + out + "strips.bmp ds",
         "file " + out + "file.jpg jpg", "end", "wait MSG_XFERREADY 1", "close"},
        &status);
    unsetenv("DORVELT_WINDOW_HOST");
    unsetenv("DORVELT_TEST_SELECT");
    unsetenv("DORVELT_DSM_LOG");
    EXPECT_EQ(status, 0);
    // The test window side presses "Get Picture" from a thread of its own, so the notification
    // may be printed before or after the enable's own line.
    EXPECT_NE(output.find("DAT_USERINTERFACE MSG_ENABLEDS -> TWRC_SUCCESS\n"), std::string::npos)
        << output;
    EXPECT_NE(output.find("notified MSG_XFERREADY\n"), std::string::npos) << output;
    EXPECT_NE(output.find("  40x30 resolution"), std::string::npos);
    // Count -1 after the first picture, 0 after the second.
    EXPECT_NE(output.find("MSG_ENDXFER -> TWRC_SUCCESS\n  Count -1\n"), std::string::npos);
    // The grayscale picture is reported with a 256-entry palette.
    EXPECT_NE(output.find("NumColors 256 PaletteType 1"), std::string::npos);
    EXPECT_NE(output.find("MSG_ENDXFER -> TWRC_SUCCESS\n  Count 0\n"), std::string::npos);
    EXPECT_NE(output.find("  no MSG_XFERREADY within 1 s\n"), std::string::npos);

    struct Case {
        const char* file;
        int width, height;
        std::vector<uint8_t> pixel;
    } cases[] = {{"native.bmp", 40, 30, {10, 200, 30}},
                 {"memory.bmp", 40, 30, {10, 200, 30}},
                 {"strips.bmp", 21, 9, {77, 77, 77}},
                 {"file.jpg", 21, 9, {77, 77, 77}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        RgbPicture picture;
        ASSERT_TRUE(PillowRead(out + c.file, &picture));
        EXPECT_EQ(picture.width, c.width);
        EXPECT_EQ(picture.height, c.height);
        // Every pixel must equal the single colour it was made with, in all four files.
        for (size_t i = 0; i < picture.rgb.size(); i += 3) {
            ASSERT_EQ(std::vector<uint8_t>(picture.rgb.begin() + long(i), picture.rgb.begin() + long(i) + 3),
                      c.pixel);
        }
    }
}

// The user closes the window: the close request, and the timer's repetition, reach twainhost.
TEST(Twainhost, PrintsTheCloseRequests) {
    TempDir dir;
    setenv("DORVELT_WINDOW_HOST", TEST_WINDOW_HOST_PATH, 1);
    // An empty folder as the pictures, so the window side lists nothing.
    setenv("DORVELT_TEST_PICTURES", dir.Path("").c_str(), 1);
    setenv("DORVELT_TEST_CLOSE", "2", 1);
    setenv("DORVELT_DSM_LOG", dir.Path("dsm.log").c_str(), 1);
    int status = -1;
    // Two waits consume the two requests that DORVELT_TEST_CLOSE set to 2 sends.
    std::string output = RunTwainhost(
        {"open", "enable", "wait MSG_CLOSEDSREQ", "wait MSG_CLOSEDSREQ", "disable", "close"},
        &status);
    unsetenv("DORVELT_WINDOW_HOST");
    unsetenv("DORVELT_TEST_CLOSE");
    unsetenv("DORVELT_DSM_LOG");
    EXPECT_EQ(status, 0);
    const std::string notified = "notified MSG_CLOSEDSREQ\n";
    const size_t first = output.find(notified);
    ASSERT_NE(first, std::string::npos) << output;
    EXPECT_NE(output.find(notified, first + 1), std::string::npos) << output;
    // Neither wait timed out without a request.
    EXPECT_EQ(output.find(" no MSG_CLOSEDSREQ"), std::string::npos) << output;
}
