/*
 * Runs the camera simulator as a child process, inside a private temporary directory that holds
 * its data file and its event log. The constructor makes the directory, Start writes any data
 * there and launches the simulator, and Stop ends it. Log, Lines and Count read the log file back
 * from disk, so they still work after Stop. Start refuses if the directory could not be made or a
 * child is still running, and the destructor stops the child before deleting the directory.
 */
#include "tests/camsim_process.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tools/camsim/camsim_launcher.h"

CamsimProcess::CamsimProcess() {
    // mkdtemp fills in the XXXXXX in place, so it needs a writable buffer. If it fails, directory_
    // stays empty and every later Start returns false.
    std::string pattern = (std::filesystem::temp_directory_path() / "camsim.XXXXXX").string();
    if (mkdtemp(pattern.data())) directory_ = pattern;
}

CamsimProcess::~CamsimProcess() {
    // The child is ended before its directory is removed.
    Stop();
    if (!directory_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }
}

bool CamsimProcess::Start(std::vector<std::string> options,
                          const std::optional<std::vector<uint8_t>>& data) {
    if (directory_.empty() || pid_ > 0) return false;
    if (data) {
        std::string dataPath = directory_ + "/data";
        std::ofstream out(dataPath, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data->data()), std::streamsize(data->size()));
        if (!out) return false;
        // Both inserts go at the front, so the final order is the program, then --log and its
        // path, then --data and its path, then the caller's options.
        options.insert(options.begin(), {"--data", dataPath});
    }
    options.insert(options.begin(), {DORVELT_CAMSIM, "--log", directory_ + "/log"});
    // Generous: a loaded machine may take a while to start a process.
    LaunchedCamsim launched;
    if (!LaunchCamsim(std::move(options), false, 30000, &launched)) return false;
    // The device path is all it prints.
    close(launched.output);
    pid_ = launched.pid;
    devicePath_ = launched.devicePath;
    return true;
}

void CamsimProcess::Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status;
    // Reaping the child avoids a zombie. Resetting pid_ makes a second Stop do nothing and lets
    // Start run again.
    waitpid(pid_, &status, 0);
    pid_ = -1;
}

std::vector<std::string> CamsimProcess::Log() const {
    std::vector<std::string> lines;
    std::ifstream in(directory_ + "/log");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

int CamsimProcess::Count(const std::string& prefix) const {
    return int(Lines({prefix}).size());
}

std::vector<std::string> CamsimProcess::Lines(const std::vector<std::string>& prefixes) const {
    std::vector<std::string> found;
    for (const std::string& line : Log())
        for (const std::string& p : prefixes)
            if (line.compare(0, p.size(), p) == 0) {
                found.push_back(line);
                break;
            }
    return found;
}
