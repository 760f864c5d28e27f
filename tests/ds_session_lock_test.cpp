// One session on the whole machine: a second process cannot open the source while the first
// has it open, and a holder that dies releases it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "tests/loaded_source.h"

namespace {

class DsSessionLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(source_.Loaded());
        app_.Id = 21;
    }
    TW_UINT16 Open() {
        TW_IDENTITY identity{};
        source_.Call(&app_, DG_CONTROL, DAT_IDENTITY, MSG_GET, &identity);
        identity.Id = 5;
        return source_.Call(&app_, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &identity);
    }
    TW_UINT16 Close() {
        TW_IDENTITY unused{};
        return source_.Call(&app_, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &unused);
    }
    TW_UINT16 Status() {
        TW_STATUS status{};
        source_.Call(&app_, DG_CONTROL, DAT_STATUS, MSG_GET, &status);
        return status.ConditionCode;
    }

    LoadedSource source_;
    TW_IDENTITY app_{};
};

TEST_F(DsSessionLockTest, SecondProcessWaitsForTheFirstToClose) {
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    std::string refused = RunTwainhost({"open"});
    EXPECT_NE(refused.find("MSG_OPENDS -> TWRC_FAILURE TWCC_MAXCONNECTIONS"), std::string::npos)
        << refused;
    ASSERT_EQ(Close(), TWRC_SUCCESS);
    std::string opened = RunTwainhost({"open", "close"});
    EXPECT_NE(opened.find("MSG_OPENDS -> TWRC_SUCCESS"), std::string::npos) << opened;
}

TEST_F(DsSessionLockTest, KilledHolderDoesNotLockEveryoneOut) {
    ChildProcess holder({TWAINHOST_PATH, DORVELT_DS_PATH});
    ASSERT_TRUE(holder.Started());
    holder.Write("open\n");
    ASSERT_TRUE(holder.WaitFor("MSG_OPENDS -> TWRC_SUCCESS")) << holder.Output();

    EXPECT_EQ(Open(), TWRC_FAILURE);
    EXPECT_EQ(Status(), TWCC_MAXCONNECTIONS);
    holder.Kill();
    EXPECT_EQ(Open(), TWRC_SUCCESS);
    EXPECT_EQ(Close(), TWRC_SUCCESS);
}

TEST_F(DsSessionLockTest, AFifoUnderTheLocksNameRefusesAtOnceInsteadOfHanging) {
    // Another local user can leave one in the shared folder; opening it blocking would wait
    // for a writer that never comes.
    const std::string& lock = PrivateSessionLock();
    std::remove(lock.c_str());
    ASSERT_EQ(mkfifo(lock.c_str(), 0666), 0);
    alarm(20);
    std::string refused = RunTwainhost({"open"});
    EXPECT_NE(refused.find("MSG_OPENDS -> TWRC_FAILURE TWCC_MAXCONNECTIONS"), std::string::npos)
        << refused;
    EXPECT_EQ(Open(), TWRC_FAILURE);
    EXPECT_EQ(Status(), TWCC_MAXCONNECTIONS);
    alarm(0);
    std::remove(lock.c_str());
    EXPECT_EQ(Open(), TWRC_SUCCESS);
    EXPECT_EQ(Close(), TWRC_SUCCESS);
}

}  // namespace
