#include "tests/camsim_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

CamsimProcess::CamsimProcess() {
    std::string pattern = (std::filesystem::temp_directory_path() / "camsim.XXXXXX").string();
    if (mkdtemp(pattern.data())) directory_ = pattern;
}

CamsimProcess::~CamsimProcess() {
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
        options.insert(options.begin(), {"--data", dataPath});
    }
    options.insert(options.begin(), {DORVELT_CAMSIM, "--log", directory_ + "/log"});
    std::vector<char*> argv;
    for (std::string& o : options) argv.push_back(o.data());
    argv.push_back(nullptr);

    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return false;
    pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(1);
        dup2(out[1], STDOUT_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    if (pid_ < 0) {
        close(out[0]);
        return false;
    }
    // Generous: a loaded machine may take a while to start a process.
    std::string line;
    for (char c; line.empty() || line.back() != '\n';) {
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, 30000) <= 0 || read(out[0], &c, 1) != 1) break;
        line += c;
    }
    close(out[0]);
    if (line.empty() || line.back() != '\n') {
        Stop();
        return false;
    }
    line.pop_back();
    devicePath_ = line;
    return true;
}

void CamsimProcess::Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status;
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
