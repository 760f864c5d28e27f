#pragma once
// Starts the camera simulator as a child process of a program or a test: it dies with its
// parent, and its first line of output, the device path, is read back.
#include <sys/types.h>

#include <string>
#include <vector>

struct LaunchedCamsim {
    pid_t pid = -1;
    int output = -1;  // the read end of its standard output, open while it runs
    std::string devicePath;
};

// Runs `argv` (argv[0] the simulator's path, searched on PATH without a slash); when
// `ownGroup`, in a process group of its own, out of the terminal's Ctrl-C. False when it does
// not print its device path within `timeoutMs`; it is then stopped again.
bool LaunchCamsim(std::vector<std::string> argv, bool ownGroup, int timeoutMs,
                  LaunchedCamsim* launched);
// Stops it and closes the pipe.
void StopCamsim(LaunchedCamsim* launched);
