#include "platform/thread_priority.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

namespace {

// On Linux a nice value set for a thread id applies to that thread only. The thread's own
// priority is read once; a transfer raises and restores it many times a second.
thread_local bool tRaised = false;
thread_local bool tKnown = false;
thread_local int tNormalNice = 0;

}  // namespace

void RaiseThreadPriority() {
    if (tRaised) return;
    id_t self = static_cast<id_t>(gettid());
    if (!tKnown) {
        errno = 0;
        int current = getpriority(PRIO_PROCESS, self);
        if (current == -1 && errno != 0) return;
        tNormalNice = current;
        tKnown = true;
    }
    tRaised = setpriority(PRIO_PROCESS, self, -20) == 0;
}

void RestoreThreadPriority() {
    if (!tRaised) return;
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), tNormalNice);
    tRaised = false;
}
