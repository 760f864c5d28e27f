#include "platform/session_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>

std::string SessionLockPath() {
    const char* path = std::getenv("DORVELT_SESSION_LOCK");
    return path && *path ? path : "/tmp/dorvelt32-ds.lock";
}

SessionLock::SessionLock(std::string path) : path_(std::move(path)) {}

SessionLock::~SessionLock() { Release(); }

bool SessionLock::TryAcquire() {
    if (IsHeld()) return false;
    // Another user's file in a sticky directory cannot be opened with O_CREAT; a read-only
    // descriptor is enough for flock.
    int fd = open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
        fchmod(fd, 0666);  // whoever creates it, every user must be able to lock it
    } else {
        fd = open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (fd < 0) return false;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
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
