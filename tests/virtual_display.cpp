/*
 * Starts a private Xvfb server for the tests and drives it with xdotool. The VirtualDisplay
 * constructor spawns Xvfb with -displayfd, reads back the display number it writes on a pipe, and
 * points DISPLAY at it. It also clears WAYLAND_DISPLAY and QT_QPA_PLATFORM so that Qt code started
 * later in the process uses that server. The destructor terminates and reaps the server. Xdotool
 * and WaitForWindow both go through Run, which spawns a program with its standard output on a pipe
 * and reads to end of file.
 */
#include "tests/virtual_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

// Passed to each spawn, so the children inherit the DISPLAY that the constructor sets.
extern char** environ;

namespace {

// Runs `argv`, collecting its standard output; the exit status, or -1.
int Run(const std::vector<std::string>& argv, std::string* output) {
    int pipeFds[2];
    // O_CLOEXEC keeps both ends out of the child except the copy duplicated onto its standard
    // output, so end of file arrives when the child exits.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must be closed; while it stays open, read never reports end of file.
    close(pipeFds[1]);
    std::string text;
    char buffer[512];
    // Skipped when the spawn failed; otherwise reads until end of file or a read error.
    for (ssize_t n; spawned == 0 && (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<size_t>(n));
    }
    close(pipeFds[0]);
    if (spawned != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    if (output) *output = text;
    // A child killed by a signal reports -1, the same as a failed spawn.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

VirtualDisplay::VirtualDisplay() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Xvfb writes the display number it found free to the descriptor it is given.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    // Xvfb's diagnostics are discarded so they do not mix with the test output.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // -noreset: the server stays as it is when its last client goes, as a desktop's does.
    const char* argv[] = {"Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24",
                          "-nolisten", "tcp", "-noreset", nullptr};
    int spawned = posix_spawnp(&pid_, argv[0], &actions, nullptr, const_cast<char**>(argv),
                               environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    // pid_ is reset to -1 so the destructor neither signals nor waits on it.
    if (spawned != 0) {
        pid_ = -1;
        close(fds[0]);
        return;
    }
    std::string number;
    pollfd wait{fds[0], POLLIN, 0};
    char c;
    while (poll(&wait, 1, 30000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    // Started() then reports false, but pid_ is still set, so the destructor still stops the
    // server.
    if (number.empty()) return;
    name_ = ":" + number;
    setenv("DISPLAY", name_.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("QT_QPA_PLATFORM");
}

VirtualDisplay::~VirtualDisplay() {
    // pid_ is -1 when the spawn failed.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
}

bool Xdotool(const std::vector<std::string>& args, std::string* output) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    // A failed spawn or a signal (-1 from Run) also counts as failure.
    return Run(argv, output) == 0;
}

std::string WaitForWindow(const std::string& title, int seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        std::string ids;
        if (Xdotool({"search", "--onlyvisible", "--name", title}, &ids) && !ids.empty()) {
            // xdotool prints one id per line; only the first is returned.
            return ids.substr(0, ids.find('\n'));
        }
        // Polls every 100 ms until the deadline.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return {};
}
