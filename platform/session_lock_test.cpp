#include "platform/session_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace {

class SessionLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/session_lock_test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        path_ = dir_ + "/session.lock";
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string dir_;
    std::string path_;
};

TEST_F(SessionLockTest, OneHolderAtATimeWithinAProcess) {
    SessionLock first(path_);
    SessionLock second(path_);
    ASSERT_TRUE(first.TryAcquire());
    EXPECT_FALSE(first.TryAcquire());
    EXPECT_FALSE(second.TryAcquire());
    first.Release();
    EXPECT_TRUE(second.TryAcquire());
}

TEST_F(SessionLockTest, DeadHolderReleasesTheSession) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SessionLock held(path_);
        char ok = held.TryAcquire() ? '1' : '0';
        (void)!write(ready[1], &ok, 1);
        pause();
        _exit(0);
    }
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, '1');

    SessionLock mine(path_);
    EXPECT_FALSE(mine.TryAcquire());
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_TRUE(mine.TryAcquire());
    close(ready[0]);
    close(ready[1]);
}

TEST_F(SessionLockTest, PathComesFromTheEnvironment) {
    setenv("DORVELT_SESSION_LOCK", path_.c_str(), 1);
    EXPECT_EQ(SessionLockPath(), path_);
    unsetenv("DORVELT_SESSION_LOCK");
    EXPECT_EQ(SessionLockPath(), "/tmp/dorvelt32-ds.lock");
}

TEST_F(SessionLockTest, UnreachableLockFileRefuses) {
    SessionLock lock(dir_ + "/missing/session.lock");
    EXPECT_FALSE(lock.TryAcquire());
    EXPECT_FALSE(lock.IsHeld());
}

}  // namespace
