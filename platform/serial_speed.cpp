/*
 * Maps line speeds in bits per second to termios speed constants and back, through one table
 * searched from either side. A miss gives B0 one way and 0 the other.
 */
#include "platform/serial_speed.h"

namespace {

struct SpeedPair {
    uint32_t baud;
    speed_t constant;
};

// Each baud appears once, so the first match SpeedConstant finds is the only one.
constexpr SpeedPair kSpeeds[] = {
    {50, B50},       {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},     {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},   {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
};

}  // namespace

speed_t SpeedConstant(uint32_t baud) {
    for (const SpeedPair& s : kSpeeds)
        if (s.baud == baud) return s.constant;
    return B0;
}

uint32_t BaudOfConstant(speed_t constant) {
    for (const SpeedPair& s : kSpeeds)
        if (s.constant == constant) return s.baud;
    return 0;
}
