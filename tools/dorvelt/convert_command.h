#pragma once
// dorvelt convert: picture files, camera files included, into BMP or JPEG files.
#include "tools/dorvelt/command_line.h"

// Converts every file of the line, going on past failures; the exit status says whether all
// were converted.
int RunConvert(const CommandLine& line);
