#include "platform/pseudo_terminal.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/serial_speed.h"

int OpenPseudoTerminal(PseudoTerminal* pty) {
    ClosePseudoTerminal(pty);
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master < 0) return errno;
    const char* name = nullptr;
    int slave = -1;
    if (grantpt(master) != 0 || unlockpt(master) != 0 || !(name = ptsname(master)) ||
        (slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC)) < 0) {
        int e = errno;
        close(master);
        return e;
    }
    // Raw from the start: a fresh terminal echoes and edits lines, which would bounce the
    // master's bytes back before the far end's opener configures the line.
    termios t{};
    if (tcgetattr(slave, &t) == 0) {
        cfmakeraw(&t);
        t.c_cflag |= CLOCAL | CREAD;
        cfsetspeed(&t, B9600);
        tcsetattr(slave, TCSANOW, &t);
    }
    pty->master = master;
    pty->slave = slave;
    pty->slavePath = name;
    return 0;
}

void ClosePseudoTerminal(PseudoTerminal* pty) {
    if (pty->slave >= 0) close(pty->slave);
    if (pty->master >= 0) close(pty->master);
    *pty = PseudoTerminal{};
}

unsigned PseudoTerminalBaud(const PseudoTerminal& pty) {
    // Terminal settings asked of the master are those of the far end.
    termios t{};
    if (tcgetattr(pty.master, &t) != 0) return 0;
    return BaudOfConstant(cfgetospeed(&t));
}
