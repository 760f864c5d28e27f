#pragma once
// dorvelt demo: the camera simulator on a pseudo-terminal as COM1, and every picture saved.
#include "tools/dorvelt/command_line.h"

int RunDemo(const CommandLine& line);
