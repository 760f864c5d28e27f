#include "platform/session_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

namespace {

// The lock file lives in a folder every user can write, so anyone may have put something else
// under its name: a link, a FIFO, a device or a directory. Nothing is followed, nothing waits.
constexpr int kOpenFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

// Opens what is already there; another user's file in a sticky folder opens read-only, which
// is enough for flock.
int OpenExisting(const char* path) {
    int fd = open(path, O_RDWR | kOpenFlags);
    if (fd < 0 && (errno == EACCES || errno == EPERM)) fd = open(path, O_RDONLY | kOpenFlags);
    return fd;
}

// Only a plain file with no other names is safe to lock: a hard link would let the lock's
// holder stand in for one of someone's own files.
bool IsPlainLockFile(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1;
}

}  // namespace

std::string SessionLockPath() {
    const char* path = std::getenv("DORVELT_SESSION_LOCK");
    if (path && *path) return path;
    // /run/lock is meant for exactly this and, unlike /tmp, is not cleaned under our feet.
    if (access("/run/lock", W_OK | X_OK) == 0) return "/run/lock/dorvelt32-ds.lock";
    return "/tmp/dorvelt32-ds.lock";
}

SessionLock::SessionLock(std::string path) : path_(std::move(path)) {}

SessionLock::~SessionLock() { Release(); }

bool SessionLock::TryAcquire() {
    if (IsHeld()) return false;
    int fd = open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | kOpenFlags, 0666);
    if (fd >= 0) {
        // Only a file this process made is re-permissioned: every user must be able to lock it,
        // whatever the creator's umask.
        fchmod(fd, 0666);
    } else if (errno == EEXIST) {
        fd = OpenExisting(path_.c_str());
    }
    if (fd < 0) return false;
    if (!IsPlainLockFile(fd) || flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

void SessionLock::Release() {
    if (!IsHeld()) return;
    close(fd_);  // closing the descriptor drops the lock
    fd_ = -1;
}
