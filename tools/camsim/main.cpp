// dorvelt-camsim: a camera on a pseudo-terminal. It prints the path of the device a host
// opens as its serial port, then plays the camera until it is told to stop.
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/camsim/camera_protocol.h"
#include "tools/camsim/event_log.h"
#include "tools/camsim/sim_line.h"
#include "tools/camsim/sim_options.h"

namespace {

volatile sig_atomic_t gStop = 0;

void OnStopSignal(int) {
    gStop = 1;
}

// Replaces only a symbolic link, never a file someone keeps there.
bool MakeLink(const std::string& device, const std::string& link) {
    struct stat st;
    if (lstat(link.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode) || unlink(link.c_str()) != 0) return false;
    }
    return symlink(device.c_str(), link.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    SimOptions options;
    if (int status = ParseSimOptions(argc, argv, &options); status >= 0) return status;

    std::FILE* logFile = nullptr;
    if (!options.logPath.empty() && !(logFile = std::fopen(options.logPath.c_str(), "w"))) {
        std::fprintf(stderr, "dorvelt-camsim: cannot write %s\n", options.logPath.c_str());
        return 1;
    }
    EventLog log(logFile);

    // Stop signals arrive only while waiting for the host, so a block is never cut short.
    sigset_t stopSignals, waiting;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGHUP);
    sigprocmask(SIG_BLOCK, &stopSignals, &waiting);
    sigdelset(&waiting, SIGTERM);
    sigdelset(&waiting, SIGINT);
    sigdelset(&waiting, SIGHUP);
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaction(s, &action, nullptr);

    SimLine line;
    if (int e = line.Open()) {
        std::fprintf(stderr, "dorvelt-camsim: no pseudo-terminal: %s\n", std::strerror(e));
        return 1;
    }
    line.SetPacing(options.pacing);
    if (!options.linkPath.empty() && !MakeLink(line.DevicePath(), options.linkPath)) {
        std::fprintf(stderr, "dorvelt-camsim: cannot link %s: %s\n", options.linkPath.c_str(),
                     std::strerror(errno));
        return 1;
    }
    std::printf("%s\n", line.DevicePath().c_str());
    std::fflush(stdout);
    log.Note("ready on %s, model %02X, up to %u baud", line.DevicePath().c_str(),
             options.content.Model(), options.content.highestBaud);
    if (options.faults.randomSeed >= 0)
        log.Note("random faults, seed %ld, about one in %d", options.faults.randomSeed,
                 options.faults.randomEvery);

    CameraProtocol protocol(options.content, options.faults, line, log, options.trailer);
    int status = 0;
    for (bool last = false; !last;) {
        pollfd p{line.Descriptor(), POLLIN, 0};
        // Once told to stop, what the host already sent is still taken in.
        if (ppoll(&p, 1, nullptr, &waiting) < 0 && errno != EINTR) break;
        last = gStop != 0;
        if (!protocol.ServeArrived()) {
            status = 1;
            break;
        }
    }
    log.Note("stopped");
    if (!options.linkPath.empty()) unlink(options.linkPath.c_str());
    if (logFile) std::fclose(logFile);
    return status;
}
