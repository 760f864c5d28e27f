/*
 * Maps COM names to device paths and drives termios descriptors for them. ComDevicePath resolves a
 * name through an environment variable, then the settings store, then a /dev/ttyS default;
 * OpenSerialDevicePath opens the path non-blocking and makes it exclusive. The settings calls
 * translate between SerialLineSettings and termios flags plus the DTR and RTS modem lines.
 * ReadSerial and WriteSerial loop over non-blocking read and write, sleeping in poll through
 * WaitFor until data or room arrives or the deadline built from the time-outs passes.
 */
#include "platform/serial_device.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>

#include "platform/serial_speed.h"
#include "platform/settings_store.h"

namespace {

// UINT32_MAX means no limit; atomic so a test may change it from any thread.
std::atomic<uint32_t> gSpeedLimit{UINT32_MAX};

}  // namespace

bool ComDevicePath(const std::string& name, std::string* path) {
    // At least one digit must follow "COM", and the match is case-sensitive, so "com1" and "COM"
    // both fail.
    if (name.size() < 4 || name.compare(0, 3, "COM") != 0) return false;
    unsigned long number = 0;
    for (std::size_t i = 3; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return false;
        number = number * 10 + static_cast<unsigned long>(name[i] - '0');
        // Checked after each digit, so long strings stop before the number can overflow: "COM256"
        // fails at 256 and "COM99999" at 999.
        if (number > 255) return false;
    }
    // Rejects "COM0" and "COM00", since numbering starts at 1.
    if (number == 0) return false;
    const char* mapped = std::getenv(("DORVELT_" + name).c_str());
    // An empty variable counts as unset and falls through to the settings store.
    if (mapped && *mapped) {
        *path = mapped;
        return true;
    }
    SettingsKey ports;
    std::string stored;
    if (ports.Open(kSerialPortsKey) && ports.ReadText(name, stored) && !stored.empty())
        *path = stored;
    else
        *path = "/dev/ttyS" + std::to_string(number - 1);
    return true;
}

namespace {

using Clock = std::chrono::steady_clock;

int MsUntil(Clock::time_point deadline) {
    // Rounding up means a deadline 0.3 ms away still yields 1 ms rather than a zero-length poll;
    // the result is clamped because poll takes an int, and anything past the deadline becomes 0.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : left > INT_MAX ? INT_MAX : static_cast<int>(left);
}

// Waits for `events`; false when the time ran out. A signal does not restart the wait with
// the whole time-out again, or signals arriving often would stretch it without end.
int WaitFor(int fd, short events, int timeoutMs, bool* ready) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    pollfd p{fd, events, 0};
    // The first pass uses the full time-out; after an EINTR only the time left to the deadline.
    for (int wait = timeoutMs;; wait = MsUntil(deadline)) {
        int n = poll(&p, 1, wait);
        // revents is not inspected, so an error or hang-up reported by poll also counts as ready.
        if (n >= 0) {
            *ready = n > 0;
            return 0;
        }
        if (errno != EINTR) return errno;
    }
}

// Devices without modem lines (pseudo-terminals) refuse these requests; that is no error.
int SetModemLine(int fd, int line, bool on) {
    // TIOCMBIS sets and TIOCMBIC clears the bits given in `line`.
    if (ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &line) == 0) return 0;
    return errno == ENOTTY || errno == EINVAL ? 0 : errno;
}

}  // namespace

int OpenSerialDevice(const std::string& name, SerialHandle* handle) {
    *handle = kInvalidSerialHandle;
    std::string path;
    if (!ComDevicePath(name, &path)) return ENOENT;
    return OpenSerialDevicePath(path, handle);
}

int OpenSerialDevicePath(const std::string& path, SerialHandle* handle) {
    *handle = kInvalidSerialHandle;
    // O_NOCTTY keeps the device from becoming the controlling terminal; O_NONBLOCK makes reads and
    // writes return EAGAIN instead of waiting, leaving all waiting to poll.
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno;
    int error = 0;
    // Checks run in order: a terminal at all, then the advisory lock, where a holder elsewhere
    // shows as EBUSY, then exclusive mode against further opens.
    if (!isatty(fd))
        error = ENOTTY;
    else if (flock(fd, LOCK_EX | LOCK_NB) != 0)
        error = errno == EWOULDBLOCK ? EBUSY : errno;
    else if (ioctl(fd, TIOCEXCL) != 0)
        error = errno;
    // On any failure the descriptor is closed and the handle stays invalid.
    if (error) {
        close(fd);
        return error;
    }
    *handle = fd;
    return 0;
}

int CloseSerialDevice(SerialHandle handle) {
    // The exclusive flag outlives this descriptor while another one keeps the tty open.
    ioctl(handle, TIOCNXCL);
    return close(handle) == 0 ? 0 : errno;
}

int GetSerialLineSettings(SerialHandle handle, SerialLineSettings* settings) {
    termios t{};
    if (tcgetattr(handle, &t) != 0) return errno;
    SerialLineSettings s;
    s.baudRate = BaudOfConstant(cfgetospeed(&t));
    // Reported binary only when every line-editing, echo, signal and translation flag is off.
    s.binary = !(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN)) && !(t.c_oflag & OPOST) &&
               !(t.c_iflag & (ISTRIP | INLCR | IGNCR | ICRNL));
    s.hardwareFlow = t.c_cflag & CRTSCTS;
    s.xonXoffOutput = t.c_iflag & IXON;
    s.xonXoffInput = t.c_iflag & IXOFF;
    switch (t.c_cflag & CSIZE) {
        case CS5:
            s.byteSize = 5;
            break;
        case CS6:
            s.byteSize = 6;
            break;
        case CS7:
            s.byteSize = 7;
            break;
        // Covers CS8.
        default:
            s.byteSize = 8;
            break;
    }
    s.parity = !(t.c_cflag & PARENB)  ? SerialParity::kNone
               : (t.c_cflag & PARODD) ? SerialParity::kOdd
                                      : SerialParity::kEven;
    s.stopBits = (t.c_cflag & CSTOPB) ? 2 : 1;
    int lines = 0;
    // Where the modem lines cannot be read, as on a pseudo-terminal, dtrOn and rtsOn keep their
    // defaults of true.
    if (ioctl(handle, TIOCMGET, &lines) == 0) {
        s.dtrOn = lines & TIOCM_DTR;
        s.rtsOn = lines & TIOCM_RTS;
    }
    *settings = s;
    return 0;
}

int SetSerialLineSettings(SerialHandle handle, const SerialLineSettings& s) {
    speed_t speed = SpeedConstant(s.baudRate);
    // B0 stands for a rate with no termios constant, such as 12345; both checks come before
    // tcgetattr, so a refused speed changes nothing.
    if (speed == B0 || s.baudRate > gSpeedLimit.load()) return EINVAL;
    termios t{};
    if (tcgetattr(handle, &t) != 0) return errno;
    // This only clears flags: binary false leaves whatever processing is already set rather than
    // restoring cooked mode.
    if (s.binary) {
        t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL);
        t.c_oflag &= ~OPOST;
        t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    }
    t.c_iflag =
        (t.c_iflag & ~(IXON | IXOFF)) | (s.xonXoffOutput ? IXON : 0) | (s.xonXoffInput ? IXOFF : 0);
    static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
    // Example: 7 selects kSizes[2], which is CS7; any size outside 5 to 8 becomes CS8.
    tcflag_t size = s.byteSize >= 5 && s.byteSize <= 8 ? kSizes[s.byteSize - 5] : CS8;
    // Cleared first so the new settings replace the old ones rather than adding to them.
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    t.c_cflag |= size | CREAD | CLOCAL;  // no modem status lines to wait for
    if (s.parity != SerialParity::kNone) t.c_cflag |= PARENB;
    if (s.parity == SerialParity::kOdd) t.c_cflag |= PARODD;
    if (s.stopBits == 2) t.c_cflag |= CSTOPB;
    if (s.hardwareFlow) t.c_cflag |= CRTSCTS;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    // TCSADRAIN lets queued output go out at the old settings before the change.
    if (tcsetattr(handle, TCSADRAIN, &t) != 0) return errno;
    // tcsetattr succeeds when any part of the request took; the speed must have.
    termios now{};
    if (tcgetattr(handle, &now) != 0) return errno;
    // Compared against the output speed, the one GetSerialLineSettings reports.
    if (cfgetospeed(&now) != speed) return EINVAL;
    // By now the termios settings are applied; a DTR failure leaves RTS untouched.
    if (int e = SetModemLine(handle, TIOCM_DTR, s.dtrOn)) return e;
    return SetModemLine(handle, TIOCM_RTS, s.rtsOn);
}

int PurgeSerialDevice(SerialHandle handle, unsigned directions) {
    // Any value other than both directions or input alone, 0 included, flushes output.
    int which = directions == (kSerialInput | kSerialOutput) ? TCIOFLUSH
                : directions == kSerialInput                 ? TCIFLUSH
                                                             : TCOFLUSH;
    return tcflush(handle, which) == 0 ? 0 : errno;
}

int ClearSerialErrors(SerialHandle handle) {
    return tcflow(handle, TCOON) == 0 ? 0 : errno;
}

int ReadSerial(SerialHandle handle, void* buffer, std::size_t count, const SerialTimeouts& timeouts,
               std::size_t* got) {
    *got = 0;
    auto* out = static_cast<unsigned char*>(buffer);
    // Computed in 64 bits so that multiplier times count cannot overflow; for example multiplier
    // 10, count 8 and constant 20 give 100 ms.
    auto total = std::chrono::milliseconds(
        static_cast<uint64_t>(timeouts.readTotalMultiplier) * count + timeouts.readTotalConstant);
    Clock::time_point deadline = Clock::now() + total;
    while (*got < count) {
        ssize_t n = read(handle, out + *got, count - *got);
        if (n > 0) {
            *got += static_cast<std::size_t>(n);
            if (*got == count) break;
        } else if (n == 0) {
            // read returning 0 on a terminal is taken as the far end gone.
            return EIO;  // the other end hung up
        } else if (errno == EINTR) {
            continue;
        } else if (errno != EAGAIN) {
            return errno;
        }
        // The rest is still on its way: wait for it rather than ask again at once.
        int wait = MsUntil(deadline);
        // The interval limit applies only once a byte has come, and only when shorter than the
        // time left: with 5000 ms total and a 50 ms interval, a pause of 50 ms after "abc" ends
        // the read.
        if (timeouts.readInterval != 0 && *got > 0 && timeouts.readInterval < unsigned(wait))
            wait = static_cast<int>(timeouts.readInterval);
        // Deadline passed: success with a partial count.
        if (wait == 0) break;
        bool ready = false;
        if (int e = WaitFor(handle, POLLIN, wait, &ready)) return e;
        // poll ran out of time: success with whatever came.
        if (!ready) break;
    }
    return 0;
}

int WriteSerial(SerialHandle handle, const void* buffer, std::size_t count,
                const SerialTimeouts& timeouts, std::size_t* written) {
    *written = 0;
    const auto* in = static_cast<const unsigned char*>(buffer);
    auto total = std::chrono::milliseconds(
        static_cast<uint64_t>(timeouts.writeTotalMultiplier) * count + timeouts.writeTotalConstant);
    Clock::time_point deadline = Clock::now() + total;
    while (*written < count) {
        ssize_t n = write(handle, in + *written, count - *written);
        // A write of 0 bytes simply retries at once.
        if (n >= 0) {
            *written += static_cast<std::size_t>(n);
            continue;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN) return errno;
        int wait = MsUntil(deadline);
        // Deadline passed: success with a partial count.
        if (wait == 0) break;
        bool ready = false;
        if (int e = WaitFor(handle, POLLOUT, wait, &ready)) return e;
        if (!ready) break;
    }
    return 0;
}

void SetSerialSpeedLimit(uint32_t highest) {
    gSpeedLimit.store(highest);
}
