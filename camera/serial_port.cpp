/*
 * Wraps a platform serial device handle with open, close, speed and timed block read and write
 * calls that return PortStatus codes, keeping the platform error number for TakeLastError. Block
 * transfers run between BeginTransfer and EndTransfer, which take the busy_ flag by
 * compare-exchange and raise the thread's priority. Close waits on the same flag, so it never
 * shuts the device in the middle of a transfer. Timed loops measure elapsed ticks by unsigned
 * subtraction. A failed single Read or Write clears the device errors and purges its own queue
 * before reporting.
 */
#include "camera/serial_port.h"

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/clock.h"
#include "platform/thread_priority.h"

namespace {

// The most ReadBlock asks for in one system read.
constexpr std::size_t kReadChunk = 4096;
// The most WriteBlock hands to one system write.
constexpr std::size_t kWriteChunk = 2048;
constexpr uint32_t kOpenBaud = 9600;
// How long Close sleeps between tries to take busy_.
constexpr uint32_t kClosePollMs = 200;

}  // namespace

SerialPort::~SerialPort() {
    Close();
}

// Records the error for TakeLastError and always yields kPortSystemError, so callers can write
// return Fail(e).
PortStatus SerialPort::Fail(int error) {
    lastError_ = static_cast<uint32_t>(error);
    return kPortSystemError;
}

PortStatus SerialPort::Open(int port) {
    std::string path;
    // A port with no device path still closes whatever was open, just as OpenDevice does, and then
    // fails with ENOENT.
    if (!ComDevicePath("COM" + std::to_string(port), &path)) {
        Close();
        return Fail(ENOENT);
    }
    PortStatus s = OpenDevice(path);
    // OpenDevice sets the number to 0, so only a successful Open by number stores one; a failed
    // Open keeps the previous number.
    if (s == kPortOk) portNumber_ = port;
    return s;
}

PortStatus SerialPort::OpenDevice(const std::string& path) {
    // Closing first means any earlier device is released even when this open then fails.
    Close();
    SerialHandle handle = kInvalidSerialHandle;
    if (int e = OpenSerialDevicePath(path, &handle)) return Fail(e);
    // The tty layer's queues are fixed and larger than the 4096 bytes the link needs.
    PurgeSerialDevice(handle, kSerialInput | kSerialOutput);
    SerialLineSettings settings;
    int e = GetSerialLineSettings(handle, &settings);
    if (e == 0) {
        // The baud rate is reset before ConfigureLine sets the rest, so every open starts at 9600
        // whatever speed was set before.
        settings.baudRate = kOpenBaud;
        ConfigureLine(&settings);
        e = SetSerialLineSettings(handle, settings);
    }
    // The new handle is not yet stored in handle_, so it must be closed here on failure.
    if (e) {
        CloseSerialDevice(handle);
        return Fail(e);
    }
    // The handle is published only once it is fully configured, so IsOpen never reports a
    // half-set-up device.
    handle_.store(handle);
    portNumber_ = 0;
    devicePath_ = path;
    return kPortOk;
}

PortStatus SerialPort::Close() {
    if (!IsOpen()) return kPortNotOpen;
    int32_t idle = 0;
    // On failure compare_exchange_strong writes the current value into idle, so idle is set back
    // to 0 before each retry; the loop ends only when no transfer holds the flag.
    while (!busy_.compare_exchange_strong(idle, 1)) {
        idle = 0;
        SleepMs(kClosePollMs);
    }
    SerialHandle handle = handle_.exchange(kInvalidSerialHandle);
    if (handle != kInvalidSerialHandle) {
        PurgeSerialDevice(handle, kSerialInput | kSerialOutput);
        CloseSerialDevice(handle);
    }
    busy_.store(0);
    // If another Close took the handle between the IsOpen check and the flag, nothing was closed
    // here and kPortNotOpen results.
    return handle == kInvalidSerialHandle ? kPortNotOpen : kPortOk;
}

PortStatus SerialPort::Purge() {
    if (!IsOpen()) return kPortNotOpen;
    PurgeSerialDevice(handle_.load(), kSerialInput | kSerialOutput);
    return kPortOk;
}

PortStatus SerialPort::SetSpeed(uint32_t baud) {
    if (!IsOpen()) return kPortNotOpen;
    SerialLineSettings settings;
    // Reading the current settings and changing only the baud rate keeps the rest of the line
    // setup; a refused speed leaves the former one in place.
    int e = GetSerialLineSettings(handle_.load(), &settings);
    if (e == 0) {
        settings.baudRate = baud;
        e = SetSerialLineSettings(handle_.load(), settings);
    }
    return e ? Fail(e) : kPortOk;
}

PortStatus SerialPort::ReadBlock(uint8_t* buffer, std::size_t count, std::size_t* received,
                                 uint32_t timeoutMs) {
    *received = 0;
    // A closed or busy port ends the call at once, with *received already 0.
    if (PortStatus s = BeginTransfer()) return s;
    uint32_t start = TickCount();
    PortStatus status = kPortOk;
    while (*received < count) {
        // The time is checked before every read, so with count above 0 and timeoutMs 0 nothing is
        // read and the call times out.
        if (TickCount() - start >= timeoutMs) {
            status = kPortTimeout;
            break;
        }
        std::size_t got = 0;
        // Each Read may bring fewer bytes than asked, or none; requests are capped at kReadChunk
        // and repeat until count or the time-out.
        status = Read(buffer + *received, std::min(count - *received, kReadChunk), &got);
        // On a system error, the bytes that already came stay counted in *received.
        if (status) break;
        *received += got;
    }
    EndTransfer();
    return status;
}

PortStatus SerialPort::ReadString(uint8_t* buffer, std::size_t capacity, uint32_t timeoutMs) {
    if (PortStatus s = BeginTransfer()) return s;
    uint32_t start = TickCount();
    std::size_t stored = 0;
    PortStatus status;
    for (;;) {
        if (TickCount() - start >= timeoutMs) {
            status = kPortTimeout;
            break;
        }
        uint8_t byte = 0;
        std::size_t got = 0;
        status = Read(&byte, 1, &got);
        if (status) break;
        // An empty read is retried until the time-out.
        if (got == 0) continue;
        // The check comes before storing, so a byte that finds the buffer full is too long, even
        // the terminator: 31 characters and the terminator fit 32 bytes, 32 characters and the
        // terminator do not.
        if (stored == capacity) {
            // Drops what is left of the overlong string from the input queue.
            Purge();
            status = kPortStringTooLong;
            break;
        }
        buffer[stored++] = byte;
        // The terminator is stored; bytes after it stay queued, because each Read takes one byte.
        if (byte == TerminatorByte()) break;
    }
    EndTransfer();
    return status;
}

PortStatus SerialPort::WriteBlock(const uint8_t* buffer, std::size_t count) {
    if (PortStatus s = BeginTransfer()) return s;
    PortStatus status = kPortOk;
    for (std::size_t sent = 0; sent < count && status == kPortOk;) {
        std::size_t chunk = std::min(count - sent, kWriteChunk);
        std::size_t written = 0;
        // A short write is not an error here: the camera's silence will tell.
        status = Write(buffer + sent, chunk, &written);
        // sent moves on by the full chunk whatever written reports; only a failing Write ends the
        // loop early.
        sent += chunk;
    }
    EndTransfer();
    return status;
}

uint32_t SerialPort::TakeLastError() {
    uint32_t error = lastError_;
    // Cleared, so a second call returns 0 until another call fails.
    lastError_ = 0;
    return error;
}

void SerialPort::Delay(uint32_t ms) {
    uint32_t start = TickCount();
    // An early wake-up is followed by another sleep for only the remaining time.
    for (uint32_t passed; (passed = TickCount() - start) < ms;) SleepMs(ms - passed);
}

PortStatus SerialPort::Read(uint8_t* buffer, std::size_t count, std::size_t* got) {
    SerialHandle handle = handle_.load();
    // How long the system read may wait is set by timeouts_; success can bring zero bytes.
    if (int e = ReadSerial(handle, buffer, count, timeouts_, got)) {
        ClearSerialErrors(handle);
        // Clearing the device errors and dropping pending input lets the next read start fresh.
        PurgeSerialDevice(handle, kSerialInput);
        return Fail(e);
    }
    return kPortOk;
}

PortStatus SerialPort::Write(const uint8_t* buffer, std::size_t count, std::size_t* written) {
    SerialHandle handle = handle_.load();
    if (int e = WriteSerial(handle, buffer, count, timeouts_, written)) {
        ClearSerialErrors(handle);
        // Pending output is dropped, the input queue kept.
        PurgeSerialDevice(handle, kSerialOutput);
        return Fail(e);
    }
    return kPortOk;
}

PortStatus SerialPort::BeginTransfer() {
    if (!IsOpen()) return kPortNotOpen;
    int32_t idle = 0;
    // Unlike Close, this does not wait: a second transfer gets kPortBusy at once.
    if (!busy_.compare_exchange_strong(idle, 1)) return kPortBusy;
    if (!IsOpen()) {  // closed while we took the flag
        busy_.store(0);
        return kPortNotOpen;
    }
    // Priority is raised only once the flag is held; EndTransfer restores it.
    RaiseThreadPriority();
    return kPortOk;
}

PortStatus SerialPort::EndTransfer() {
    // Clears the flag without checking who holds it or whether the port is open, and always
    // returns kPortOk.
    busy_.store(0);
    RestoreThreadPriority();
    return kPortOk;
}
