#pragma once
// The machine-wide single session: an advisory lock on a lock file that every process can
// reach. The kernel drops the lock when its holder dies, so a crashed application cannot keep
// everyone else out.
#include <string>

// The lock file: $DORVELT_SESSION_LOCK when set (tests keep their sessions apart with it),
// otherwise a fixed name in /run/lock where this user may write there, else in /tmp.
std::string SessionLockPath();

class SessionLock {
public:
    explicit SessionLock(std::string path);
    ~SessionLock();
    SessionLock(const SessionLock&) = delete;
    SessionLock& operator=(const SessionLock&) = delete;

    // Takes the session; false when any holder, in this process or another, has it.
    bool TryAcquire();
    void Release();
    bool IsHeld() const { return fd_ >= 0; }

private:
    std::string path_;
    int fd_ = -1;
};
