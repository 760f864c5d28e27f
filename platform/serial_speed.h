#pragma once
// Line speeds in bits per second and the termios constants that stand for them.
#include <termios.h>

#include <cstdint>

// Returns B0 for a speed termios has no constant for.
speed_t SpeedConstant(uint32_t baud);
// Returns 0 for a constant that is not a known speed.
uint32_t BaudOfConstant(speed_t constant);
