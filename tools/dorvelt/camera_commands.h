#pragma once
// The commands of the dorvelt program that talk to a camera. Each returns the program's
// exit status.
#include "tools/dorvelt/command_line.h"

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitCancelled = 130;  // as a shell reports a program ended by Ctrl-C

int RunCameraCommand(const CommandLine& line);
