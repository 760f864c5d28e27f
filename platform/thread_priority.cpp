#include "platform/thread_priority.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

namespace {

// On Linux a nice value set for a thread id applies to that thread only.
thread_local bool tRaised = false;
thread_local int tSavedNice = 0;

}  // namespace

void RaiseThreadPriority() {
    if (tRaised) return;
    id_t self = static_cast<id_t>(gettid());
    errno = 0;
    int current = getpriority(PRIO_PROCESS, self);
    if (current == -1 && errno != 0) return;
    if (setpriority(PRIO_PROCESS, self, -20) == 0) {
        tSavedNice = current;
        tRaised = true;
    }
}

void RestoreThreadPriority() {
    if (!tRaised) return;
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), tSavedNice);
    tRaised = false;
}
