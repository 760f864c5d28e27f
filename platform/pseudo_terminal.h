#pragma once
// Pseudo-terminal pairs that stand in for a serial cable: whatever opens the far end (the
// slave) sees a serial device, whoever holds the master plays the device on the other side.
#include <string>

struct PseudoTerminal {
    int master = -1;
    int slave = -1;  // held open so the master stays usable while no one else has the far end
    std::string slavePath;
};

// Opens a pair whose far end is a raw 8-bit line at 9600 baud; the master is non-blocking.
// Returns 0 or an errno value.
int OpenPseudoTerminal(PseudoTerminal* pty);
void ClosePseudoTerminal(PseudoTerminal* pty);
// The far end's line speed in bits per second as its opener last set it (0 if unknown).
unsigned PseudoTerminalBaud(const PseudoTerminal& pty);
