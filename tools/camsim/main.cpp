// dorvelt-camsim: a camera on a pseudo-terminal. It prints the path of the device a host
// opens as its serial port, then plays the camera until it is told to stop.
#include <getopt.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/camsim/camera_content.h"
#include "tools/camsim/camera_protocol.h"
#include "tools/camsim/event_log.h"
#include "tools/camsim/faults.h"
#include "tools/camsim/sim_line.h"

namespace {

volatile sig_atomic_t gStop = 0;

void OnStopSignal(int) {
    gStop = 1;
}

struct Options {
    CameraContent content;
    Faults faults;
    bool pacing = true;
    uint8_t trailer = 0x03;
    std::string logPath;
    std::string linkPath;
};

void Usage(std::FILE* to) {
    std::fprintf(to,
                 "usage: dorvelt-camsim [options]\n"
                 "Plays a serial camera on a pseudo-terminal and prints the device path.\n"
                 "  --model BYTE      model byte, e.g. 0x95 (default)\n"
                 "  --max-baud N      highest line speed the camera takes (default 115200)\n"
                 "  --no-pace         send at once instead of at the line speed\n"
                 "  --trailer etx|etb trailer byte of the data blocks (default etx)\n"
                 "  --folder NAME     current folder name (default DCIM)\n"
                 "  --data FILE       what the data command sends (default nothing)\n"
                 "  --fault FAULT     %s\n"
                 "  --log FILE        write what happens to FILE, a line per event\n"
                 "  --link PATH       also make PATH a symbolic link to the device\n",
                 FaultNames().c_str());
}

bool ParseNumber(const char* text, unsigned long highest, unsigned long* value) {
    errno = 0;
    char* end = nullptr;
    unsigned long v = std::strtoul(text, &end, 0);
    if (errno || end == text || *end || v > highest) return false;
    *value = v;
    return true;
}

bool ReadFile(const char* path, std::vector<uint8_t>* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Returns 0 to go on, otherwise the exit status.
int ParseOptions(int argc, char** argv, Options* o) {
    enum { kModel = 1, kMaxBaud, kNoPace, kTrailer, kFolder, kData, kFault, kLog, kLink, kHelp };
    static const option kLong[] = {
        {"model", required_argument, nullptr, kModel},
        {"max-baud", required_argument, nullptr, kMaxBaud},
        {"no-pace", no_argument, nullptr, kNoPace},
        {"trailer", required_argument, nullptr, kTrailer},
        {"folder", required_argument, nullptr, kFolder},
        {"data", required_argument, nullptr, kData},
        {"fault", required_argument, nullptr, kFault},
        {"log", required_argument, nullptr, kLog},
        {"link", required_argument, nullptr, kLink},
        {"help", no_argument, nullptr, kHelp},
        {nullptr, 0, nullptr, 0},
    };
    for (int c; (c = getopt_long(argc, argv, "", kLong, nullptr)) != -1;) {
        unsigned long n = 0;
        bool ok = true;
        switch (c) {
            case kModel:
                ok = ParseNumber(optarg, 0xFF, &n);
                o->content.identity[1] = uint8_t(n);
                break;
            case kMaxBaud:
                ok = ParseNumber(optarg, 4000000, &n) && n > 0;
                o->content.highestBaud = unsigned(n);
                break;
            case kNoPace:
                o->pacing = false;
                break;
            case kTrailer:
                ok = !std::strcmp(optarg, "etx") || !std::strcmp(optarg, "etb");
                o->trailer = !std::strcmp(optarg, "etb") ? 0x17 : 0x03;
                break;
            case kFolder:
                o->content.folderName = optarg;
                break;
            case kData:
                if (!ReadFile(optarg, &o->content.data)) {
                    std::fprintf(stderr, "dorvelt-camsim: cannot read %s\n", optarg);
                    return 1;
                }
                break;
            case kFault:
                ok = ParseFault(optarg, &o->faults);
                break;
            case kLog:
                o->logPath = optarg;
                break;
            case kLink:
                o->linkPath = optarg;
                break;
            case kHelp:
                Usage(stdout);
                return 0;
            default:
                ok = false;
                break;
        }
        if (!ok) {
            if (c > 0 && c != '?') std::fprintf(stderr, "dorvelt-camsim: bad value: %s\n", optarg);
            Usage(stderr);
            return 2;
        }
    }
    if (optind < argc) {
        Usage(stderr);
        return 2;
    }
    return -1;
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
    Options options;
    if (int status = ParseOptions(argc, argv, &options); status >= 0) return status;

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

    CameraProtocol protocol(options.content, options.faults, line, log, options.trailer);
    int status = 0;
    for (bool last = false; !last;) {
        pollfd p{line.Descriptor(), POLLIN, 0};
        // Once told to stop, what the host already sent is still taken in.
        if (ppoll(&p, 1, nullptr, &waiting) < 0 && errno != EINTR) break;
        last = gStop != 0;
        uint8_t buffer[4096];
        long n = line.Receive(buffer, sizeof buffer);
        if (n < 0) {
            status = 1;
            break;
        }
        if (n == 0) continue;
        // A camera hears nothing valid from a host at another speed.
        if (unsigned host = line.HostBaud(); host != line.Baud()) {
            log.Note("unseen %ld bytes: host at %u, camera at %u baud", n, host, line.Baud());
            continue;
        }
        for (long i = 0; i < n; ++i) protocol.OnByte(buffer[i]);
    }
    log.Note("stopped");
    if (!options.linkPath.empty()) unlink(options.linkPath.c_str());
    if (logFile) std::fclose(logFile);
    return status;
}
