#include "tools/dorvelt/demo.h"

#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/camsim/camsim_launcher.h"
#include "tools/dorvelt/camera_commands.h"

namespace {

constexpr char kSimulatorName[] = "dorvelt-camsim";
constexpr int kStartTimeoutMs = 30000;

bool IsExecutable(const std::string& path) {
    return access(path.c_str(), X_OK) == 0;
}

// DORVELT_CAMSIM, else beside this program (as installed, or in the build tree), else PATH.
std::string FindSimulator() {
    if (const char* given = std::getenv("DORVELT_CAMSIM"); given && *given) return given;
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        std::string dir(self, static_cast<std::size_t>(n));
        dir.resize(dir.rfind('/') + 1);
        for (const char* relative : {"", "../camsim/"}) {
            std::string candidate = dir + relative + kSimulatorName;
            if (IsExecutable(candidate)) return candidate;
        }
    }
    return kSimulatorName;  // execvp searches PATH
}

// The simulator as a child process that ends with the demo.
class Simulator {
public:
    ~Simulator() { StopCamsim(&launched_); }

    // Starts it and learns its device path; false with a message.
    bool Start(std::string& device, std::string& error) {
        std::string program = FindSimulator();
        // In a process group of its own: Ctrl-C is for the demo, which stops it itself.
        if (!LaunchCamsim({program}, true, kStartTimeoutMs, &launched_)) {
            error = "the camera simulator " + program + " did not start";
            return false;
        }
        device = launched_.devicePath;
        return true;
    }

private:
    LaunchedCamsim launched_;
};

}  // namespace

int RunDemo(const CommandLine& line) {
    Simulator simulator;
    std::string device, error;
    if (!simulator.Start(device, error)) {
        std::fprintf(stderr, "dorvelt: %s\n", error.c_str());
        return kExitFailed;
    }
    std::printf("Camera simulator on %s, reached as COM1\n", device.c_str());
    std::fflush(stdout);

    CommandLine get = line;
    get.command = "get";
    get.outDir = line.outDir.empty() ? "pictures" : line.outDir;
    get.portDevice = device;
    get.speed = 0;  // the fastest both sides manage
    return RunCameraCommand(get);
}
