#include "platform/session_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/scoped_temp_dir.h"

namespace {

class SessionLockTest : public ::testing::Test {
protected:
    ScopedTempDir dir_;
    std::string path_ = dir_.Path("session.lock");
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
    SessionLock lock(dir_.Path("missing/session.lock"));
    EXPECT_FALSE(lock.TryAcquire());
    EXPECT_FALSE(lock.IsHeld());
}

}  // namespace
