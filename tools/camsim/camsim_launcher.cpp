/*
 * Forks the simulator with its standard output on a pipe, then reads that pipe one byte at a time
 * until a newline ends the device path, waiting up to timeoutMs for each byte.
 */
#include "tools/camsim/camsim_launcher.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

bool LaunchCamsim(std::vector<std::string> args, bool ownGroup, int timeoutMs,
                  LaunchedCamsim* launched) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return false;
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The parent may have died between fork and prctl, and then no death signal would come.
        if (getppid() != parent) _exit(1);
        if (ownGroup) setpgid(0, 0);
        dup2(out[1], STDOUT_FILENO);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    // Unless the parent closes its own write end, it never sees end of file when the child exits.
    close(out[1]);
    if (pid < 0) {
        close(out[0]);
        return false;
    }
    launched->pid = pid;
    launched->output = out[0];
    std::string& line = launched->devicePath;
    line.clear();
    for (char c; line.empty() || line.back() != '\n';) {
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0 || read(out[0], &c, 1) != 1) break;
        line += c;
    }
    if (line.empty() || line.back() != '\n') {
        StopCamsim(launched);
        return false;
    }
    line.pop_back();
    return true;
}

void StopCamsim(LaunchedCamsim* launched) {
    if (launched->output >= 0) close(launched->output);
    launched->output = -1;
    // The pid is reset, so a second call does nothing.
    if (launched->pid <= 0) return;
    kill(launched->pid, SIGTERM);
    int status;
    waitpid(launched->pid, &status, 0);
    launched->pid = -1;
}
