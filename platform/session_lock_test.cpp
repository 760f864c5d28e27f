/*
 * Tests the single-session lock. It checks one holder at a time within a process, release when the
 * holder is killed, where the lock file's path comes from, and refusal of anything but a plain
 * file under the lock's name. Attempts that could block run in a forked child under an alarm, so a
 * hang shows as a signal rather than a stuck test run.
 */
#include "platform/session_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

#include "platform/scoped_temp_dir.h"

namespace {

class SessionLockTest : public ::testing::Test {
protected:
    ScopedTempDir dir_;
    // Each test has its own scratch folder, so its lock file is apart from any real session and
    // from other tests.
    std::string path_ = dir_.Path("session.lock");
};

TEST_F(SessionLockTest, OneHolderAtATimeWithinAProcess) {
    SessionLock first(path_);
    SessionLock second(path_);
    ASSERT_TRUE(first.TryAcquire());
    // A holder that tries again is refused rather than counted twice.
    EXPECT_FALSE(first.TryAcquire());
    // A second object opens the file anew, and flock conflicts between separate opens even within
    // one process, so it is refused too.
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
    // The child's lock refuses this process while the child lives. After SIGKILL and waitpid its
    // descriptor is closed and the kernel drops the lock, so the same object then succeeds.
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
    // The fallback depends on whether this user may write /run/lock, so the expectation repeats
    // the same access check.
    EXPECT_EQ(SessionLockPath(), access("/run/lock", W_OK | X_OK) == 0
                                     ? "/run/lock/dorvelt32-ds.lock"
                                     : "/tmp/dorvelt32-ds.lock");
}

TEST_F(SessionLockTest, UnreachableLockFileRefuses) {
    // The parent folder does not exist, so the create fails with an error other than EEXIST and no
    // existing file is tried.
    SessionLock lock(dir_.Path("missing/session.lock"));
    EXPECT_FALSE(lock.TryAcquire());
    EXPECT_FALSE(lock.IsHeld());
}

enum class Outcome { kHeld, kRefused, kHung };

// Tries the lock in a child process, so a lock that blocks shows as a hang, not a stuck test.
Outcome AcquireInChild(const std::string& path) {
    pid_t child = fork();
    if (child == 0) {
        // If TryAcquire blocks, SIGALRM kills the child after three seconds and WIFSIGNALED
        // reports kHung.
        alarm(3);
        SessionLock lock(path);
        _exit(lock.TryAcquire() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFSIGNALED(status)) return Outcome::kHung;
    // Exit status 0 means the child acquired the lock, 1 means it was refused.
    return WEXITSTATUS(status) == 0 ? Outcome::kHeld : Outcome::kRefused;
}

mode_t ModeOf(const std::string& path) {
    struct stat st;
    // Masks to permission, set-id and sticky bits, so the result compares directly with 0600 or
    // 0666. 0 means stat failed.
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// What another local user can leave under the lock's name in a folder everyone writes to.
struct PlantedCase {
    const char* what;
    std::function<void(const std::string& lock, const std::string& victim)> plant;
};

TEST_F(SessionLockTest, AnythingButAPlainFileUnderTheNameRefusesAtOnce) {
    const PlantedCase cases[] = {
        {"fifo", [](auto& lock, auto&) { ASSERT_EQ(mkfifo(lock.c_str(), 0666), 0); }},
        {"directory", [](auto& lock, auto&) { ASSERT_EQ(mkdir(lock.c_str(), 0777), 0); }},
        {"hard link", [](auto& lock, auto& victim) { ASSERT_EQ(link(victim.c_str(), lock.c_str()), 0); }},
        {"symbolic link",
         [](auto& lock, auto& victim) { ASSERT_EQ(symlink(victim.c_str(), lock.c_str()), 0); }},
    };
    for (const PlantedCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedTempDir dir;
        std::string lock = dir.Path("session.lock");
        std::string victim = dir.Path("private.txt");
        int fd = open(victim.c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        close(fd);
        ASSERT_EQ(chmod(victim.c_str(), 0600), 0);
        c.plant(lock, victim);
        // Every planted kind must refuse at once, not hang.
        EXPECT_EQ(AcquireInChild(lock), Outcome::kRefused);
        // The victim keeps mode 0600, which shows that no chmod reached it through a link.
        EXPECT_EQ(ModeOf(victim), 0600u);
    }
}

TEST_F(SessionLockTest, OnlyALockFileThisProcessCreatedIsOpenedUpToEveryone) {
    // A file already present with mode 0644 stands for one another user made. Locking it must work
    // and must leave its mode alone.
    int fd = open(path_.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    close(fd);
    ASSERT_EQ(chmod(path_.c_str(), 0644), 0);
    EXPECT_EQ(AcquireInChild(path_), Outcome::kHeld);
    EXPECT_EQ(ModeOf(path_), 0644u);

    std::string fresh = dir_.Path("fresh.lock");
    EXPECT_EQ(AcquireInChild(fresh), Outcome::kHeld);
    // A file the child creates itself is set to 0666 whatever its umask, so every user can lock it
    // later.
    EXPECT_EQ(ModeOf(fresh), 0666u);
}

}  // namespace
