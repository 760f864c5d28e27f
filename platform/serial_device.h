#pragma once
// Serial devices over termios. A name "COM<n>" (n from 1) maps to the device path in the
// environment variable DORVELT_COM<n>, else to the text value "COM<n>" of the settings key
// "Ports" (as "COM1"="/dev/ttyUSB0"), by default to /dev/ttyS<n-1>. A device is opened
// exclusively (O_NOCTTY, TIOCEXCL and an advisory lock, which binds privileged openers too)
// and non-blocking; reads and writes wait with poll() for as long as their time-outs allow.
// Every operation returns 0 or an errno value.
#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr char kSerialPortsKey[] = "Ports";

using SerialHandle = int;
constexpr SerialHandle kInvalidSerialHandle = -1;

enum class SerialParity : uint8_t { kNone, kOdd, kEven };

// The line settings record: what the driver reports and what is applied.
struct SerialLineSettings {
    uint32_t baudRate = 0;
    bool binary = false;  // bytes pass untouched: no line editing, echo, signals or translation
    bool hardwareFlow = false;  // CTS/RTS handshake
    bool xonXoffOutput = false;
    bool xonXoffInput = false;
    bool dtrOn = true;
    bool rtsOn = true;
    uint8_t byteSize = 8;
    SerialParity parity = SerialParity::kNone;
    uint8_t stopBits = 1;
};

// Milliseconds. A read waits for count bytes at most readTotalMultiplier * count +
// readTotalConstant, and at most readInterval between two bytes once one has come (0: no
// limit); a write of n bytes gets writeTotalMultiplier * n + writeTotalConstant.
struct SerialTimeouts {
    uint32_t readInterval = 0;
    uint32_t readTotalMultiplier = 0;
    uint32_t readTotalConstant = 0;
    uint32_t writeTotalMultiplier = 0;
    uint32_t writeTotalConstant = 0;
};

enum SerialDirection : unsigned { kSerialInput = 1, kSerialOutput = 2 };

// The device path "COM<n>" stands for; false for any other name.
bool ComDevicePath(const std::string& name, std::string* path);
// Opens "COM<n>" (any other name is ENOENT) through the device path it stands for.
int OpenSerialDevice(const std::string& name, SerialHandle* handle);
int OpenSerialDevicePath(const std::string& path, SerialHandle* handle);
int CloseSerialDevice(SerialHandle handle);
int GetSerialLineSettings(SerialHandle handle, SerialLineSettings* settings);
// Fails with EINVAL, changing nothing, when the device cannot take the speed.
int SetSerialLineSettings(SerialHandle handle, const SerialLineSettings& settings);
// Throws away what waits in the given directions.
int PurgeSerialDevice(SerialHandle handle, unsigned directions);
// Restarts output that a stray XOFF or a break suspended; the tty layer latches no other
// error state, it reports errors with each call.
int ClearSerialErrors(SerialHandle handle);
// Success with got < count means the time-out ran out first. A hung-up line is EIO.
int ReadSerial(SerialHandle handle, void* buffer, std::size_t count, const SerialTimeouts& timeouts,
               std::size_t* got);
// Success with written < count means the time-out ran out first.
int WriteSerial(SerialHandle handle, const void* buffer, std::size_t count,
                const SerialTimeouts& timeouts, std::size_t* written);

// Test aid: line speeds above `highest` are refused as a slower device would refuse them,
// until the limit is lifted with UINT32_MAX.
void SetSerialSpeedLimit(uint32_t highest);
