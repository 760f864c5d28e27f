// twainhost as people and tests use it: scripted sessions, and the recording source manager.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "tests/loaded_source.h"

namespace {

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
    host.Write("# a comment\nidentity\nstatus\n");
    EXPECT_EQ(host.Finish(), 0);
    EXPECT_NE(host.Output().find("\"VARNO Digital Camera v3.1\""), std::string::npos);
    EXPECT_NE(host.Output().find("DAT_STATUS MSG_GET -> TWRC_SUCCESS\n  TWCC_SUCCESS\n"),
              std::string::npos);
}

TEST(Twainhost, RejectsWhatIsNotACommand) {
    int status = -1;
    RunTwainhost({"frobnicate", "cap get NO_SUCH_CAP"}, &status);
    EXPECT_EQ(status, 2);
}

TEST(DsmRecorder, LogsEachNotification) {
    char path[] = "/tmp/dsm_recorder_log.XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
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
    EXPECT_EQ(dsmEntry(&source, &app, DG_CONTROL, DAT_NULL, MSG_XFERREADY, nullptr),
              TWRC_SUCCESS);
    EXPECT_EQ(dsmEntry(&source, &app, DG_CONTROL, DAT_NULL, MSG_CLOSEDSREQ, nullptr),
              TWRC_SUCCESS);
    dlclose(library);
    unsetenv("DORVELT_DSM_LOG");

    std::ifstream in(path);
    std::string log(std::istreambuf_iterator<char>(in), {});
    std::remove(path);
    EXPECT_EQ(log,
              "DSM_Entry DG_CONTROL DAT_NULL MSG_XFERREADY from 2 \"VARNO Digital Camera v3.1\" "
              "to 1 data null\n"
              "DSM_Entry DG_CONTROL DAT_NULL MSG_CLOSEDSREQ from 2 \"VARNO Digital Camera v3.1\" "
              "to 1 data null\n");
}

}  // namespace
