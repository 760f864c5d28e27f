#pragma once
// A serial port for the camera link: status-returning single and timed block transfers, a
// transfer-in-progress guard that also raises the transferring thread's priority, and a
// delay on the link clock.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/serial_device.h"

enum PortStatus : int32_t {
    kPortOk = 0,
    kPortBusy = 3,  // a transfer is already in progress
    kPortNotOpen = 4,
    kPortTimeout = 5,        // a timed block transfer ran out of time
    kPortSystemError = 6,    // the platform error number is in last error
    kPortStringTooLong = 7,  // a string reply did not fit its buffer
};

class SerialPort {
public:
    SerialPort() = default;
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens "COM<port>" at 9600 baud, closing whatever was open first.
    virtual PortStatus Open(int port);
    // Opens a device by its path, as Open does; the port number is then 0.
    PortStatus OpenDevice(const std::string& path);
    // Waits for a running transfer to end, then purges and closes.
    virtual PortStatus Close();
    virtual PortStatus Purge();
    virtual PortStatus SetSpeed(uint32_t baud);
    // Reads exactly count bytes within timeoutMs; on time-out `received` says how many came.
    virtual PortStatus ReadBlock(uint8_t* buffer, std::size_t count, std::size_t* received,
                                 uint32_t timeoutMs);
    // Reads up to and including TerminatorByte within timeoutMs; a string that does not fit
    // `capacity` bytes is kPortStringTooLong, with the rest of it thrown away.
    virtual PortStatus ReadString(uint8_t* buffer, std::size_t capacity, uint32_t timeoutMs);
    virtual PortStatus WriteBlock(const uint8_t* buffer, std::size_t count);
    // Returns the platform error number of the last failed call and forgets it.
    virtual uint32_t TakeLastError();
    // Returns once ms milliseconds of the link clock have passed.
    virtual void Delay(uint32_t ms);
    // One system read (success may bring fewer bytes, or none) and one system write.
    virtual PortStatus Read(uint8_t* buffer, std::size_t count, std::size_t* got);
    virtual PortStatus Write(const uint8_t* buffer, std::size_t count, std::size_t* written);
    virtual void ConfigureLine(SerialLineSettings* settings) = 0;
    virtual PortStatus BeginTransfer();
    virtual PortStatus EndTransfer();
    virtual uint8_t TerminatorByte() { return 0; }
    virtual ~SerialPort();

    bool IsOpen() const { return handle_.load() != kInvalidSerialHandle; }
    int PortNumber() const { return portNumber_; }
    // The device last opened.
    const std::string& DevicePath() const { return devicePath_; }

private:
    PortStatus Fail(int error);

    std::atomic<SerialHandle> handle_{kInvalidSerialHandle};
    SerialTimeouts timeouts_{0, 0, 10, 10, 500};
    // Held by a block transfer, and by Close while it shuts the device, so the two never
    // overlap even when they run on different threads.
    std::atomic<int32_t> busy_{0};
    uint32_t lastError_ = 0;
    int32_t portNumber_ = 2;
    std::string devicePath_;
};
