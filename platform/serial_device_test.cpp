/*
 * Tests the serial layer against a pseudo-terminal whose far end SetUp publishes as COM1 through
 * DORVELT_COM1, with the master playing the device. Tests open COM1 through OpenCom1 or their own
 * handles; TearDown closes the fixture handle and the pair and lifts any speed limit, so no test
 * inherits another's state. Covered are name parsing, refusal of non-terminals and second openers,
 * settings reaching the terminal, refused speeds, read time-outs, signal interruptions and
 * hang-up.
 */
#include "platform/serial_device.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/pseudo_terminal.h"
#include "platform/scoped_config_home.h"
#include "platform/settings_store.h"

namespace {

// A pseudo-terminal whose far end is reachable as COM1.
class SerialDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(OpenPseudoTerminal(&pty_), 0);
        setenv("DORVELT_COM1", pty_.slavePath.c_str(), 1);
    }
    void TearDown() override {
        if (handle_ != kInvalidSerialHandle) CloseSerialDevice(handle_);
        ClosePseudoTerminal(&pty_);
        SetSerialSpeedLimit(UINT32_MAX);
    }
    // A failed ASSERT here ends only this helper, not the calling test.
    void OpenCom1() { ASSERT_EQ(OpenSerialDevice("COM1", &handle_), 0); }

    PseudoTerminal pty_;
    SerialHandle handle_ = kInvalidSerialHandle;
};

TEST_F(SerialDeviceTest, OnlyComNamesFromOneNameADevice) {
    // Each name fails before any open: COM0 is zero, COM has no digit, com1 has the wrong case,
    // COM1x has a non-digit, COM99999 exceeds 255, and the rest lack the prefix.
    for (const char* name : {"COM0", "COM", "com1", "COM1x", "LPT1", "/dev/null", "COM99999"}) {
        // The value 123 shows that the handle is reset even on failure.
        SerialHandle h = 123;
        EXPECT_EQ(OpenSerialDevice(name, &h), ENOENT) << name;
        EXPECT_EQ(h, kInvalidSerialHandle);
    }
}

TEST_F(SerialDeviceTest, NonTerminalDeviceIsRefused) {
    // /dev/null opens but is not a terminal.
    setenv("DORVELT_COM2", "/dev/null", 1);
    SerialHandle h;
    EXPECT_EQ(OpenSerialDevice("COM2", &h), ENOTTY);
}

TEST_F(SerialDeviceTest, PortsMapThroughTheSettingsUnlessTheEnvironmentSays) {
    // Settings written below go to a temporary folder and vanish with it.
    ScopedConfigHome home;
    // Cleared so the settings store, not the environment, decides COM2.
    unsetenv("DORVELT_COM2");
    SettingsKey ports;
    ASSERT_TRUE(ports.Create(kSerialPortsKey));
    ASSERT_TRUE(ports.WriteText("COM2", pty_.slavePath));
    ASSERT_TRUE(ports.WriteText("com3", "/dev/null"));
    SerialHandle h;
    ASSERT_EQ(OpenSerialDevice("COM2", &h), 0);
    EXPECT_EQ(CloseSerialDevice(h), 0);
    // Without a case-insensitive lookup COM3 would fall back to /dev/ttyS2; ENOTTY shows it found
    // "com3" and its /dev/null path.
    EXPECT_EQ(OpenSerialDevice("COM3", &h), ENOTTY) << "value names ignore letter case";

    // The environment wins over the settings store, as the COM2 check below repeats.
    setenv("DORVELT_COM3", pty_.slavePath.c_str(), 1);
    EXPECT_EQ(OpenSerialDevice("COM3", &h), 0);
    EXPECT_EQ(CloseSerialDevice(h), 0);
    setenv("DORVELT_COM2", "/dev/null", 1);
    EXPECT_EQ(OpenSerialDevice("COM2", &h), ENOTTY);
    unsetenv("DORVELT_COM2");
    unsetenv("DORVELT_COM3");
}

TEST_F(SerialDeviceTest, SecondOpenerIsRefusedUntilTheFirstCloses) {
    OpenCom1();
    SerialHandle second;
    // Refused with EBUSY, whether by exclusive mode or by the lock.
    EXPECT_EQ(OpenSerialDevice("COM1", &second), EBUSY);
    EXPECT_EQ(CloseSerialDevice(handle_), 0);
    // Reset so TearDown does not close the handle twice.
    handle_ = kInvalidSerialHandle;
    OpenCom1();
}

TEST_F(SerialDeviceTest, LineSettingsReachTheTerminal) {
    OpenCom1();
    SerialLineSettings s;
    s.baudRate = 19200;
    s.binary = true;
    s.dtrOn = true;
    s.rtsOn = false;
    ASSERT_EQ(SetSerialLineSettings(handle_, s), 0);

    termios t{};
    // Settings read through the master are those the far end was given.
    ASSERT_EQ(tcgetattr(pty_.master, &t), 0);
    EXPECT_EQ(cfgetospeed(&t), B19200);
    EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP), 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_NE(t.c_cflag & CLOCAL, 0u);

    SerialLineSettings back;
    ASSERT_EQ(GetSerialLineSettings(handle_, &back), 0);
    EXPECT_EQ(back.baudRate, 19200u);
    EXPECT_TRUE(back.binary);
    EXPECT_FALSE(back.hardwareFlow || back.xonXoffOutput || back.xonXoffInput);
    EXPECT_EQ(back.byteSize, 8);
    EXPECT_EQ(back.parity, SerialParity::kNone);
    EXPECT_EQ(back.stopBits, 1);
}

TEST_F(SerialDeviceTest, RefusedSpeedChangesNothing) {
    OpenCom1();
    SerialLineSettings s;
    s.binary = true;
    s.baudRate = 9600;
    ASSERT_EQ(SetSerialLineSettings(handle_, s), 0);
    // No termios constant exists for this rate.
    s.baudRate = 12345;  // no such line speed
    EXPECT_EQ(SetSerialLineSettings(handle_, s), EINVAL);
    // With the limit at 38400, 57600 is refused while 38400 is applied and visible from the
    // master.
    SetSerialSpeedLimit(38400);
    s.baudRate = 57600;
    EXPECT_EQ(SetSerialLineSettings(handle_, s), EINVAL);
    s.baudRate = 38400;
    EXPECT_EQ(SetSerialLineSettings(handle_, s), 0);
    EXPECT_EQ(PseudoTerminalBaud(pty_), 38400u);
}

TEST_F(SerialDeviceTest, ReadTakesWhatCameWithinItsTimeOut) {
    OpenCom1();
    // Only readTotalConstant is set, 20 ms; with nothing sent, the read returns success and resets
    // got from 99 to 0.
    SerialTimeouts timeouts{0, 0, 20, 0, 0};
    uint8_t buffer[8] = {};
    std::size_t got = 99;
    EXPECT_EQ(ReadSerial(handle_, buffer, sizeof buffer, timeouts, &got), 0);
    EXPECT_EQ(got, 0u);

    ASSERT_EQ(write(pty_.master, "abc", 3), 3);
    // Generous: the time-out only ends the wait once the three bytes are in.
    timeouts.readTotalConstant = 5000;
    // Once "abc" is in, a 50 ms pause ends the read with 3 of the 8 bytes.
    timeouts.readInterval = 50;
    EXPECT_EQ(ReadSerial(handle_, buffer, sizeof buffer, timeouts, &got), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), got), "abc");
}

void IgnoreSignal(int) {}

TEST_F(SerialDeviceTest, SignalsDoNotStretchTheTimeOut) {
    OpenCom1();
    // A handler without SA_RESTART, so each signal breaks the wait off with EINTR.
    struct sigaction action {}, previous{};
    action.sa_handler = IgnoreSignal;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);
    std::atomic<bool> reading{true};
    // The signals target the test thread, the one that runs ReadSerial.
    pthread_t reader = pthread_self();
    std::thread signaller([&] {
        // One signal every 25 ms, up to 60 of them, spans about 1.5 s.
        for (int i = 0; i < 60 && reading; ++i) {
            pthread_kill(reader, SIGUSR1);
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
    });
    // Only readTotalConstant is set, 300 ms, and no byte is ever sent.
    SerialTimeouts timeouts{0, 0, 300, 0, 0};
    uint8_t byte = 0;
    std::size_t got = 99;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ReadSerial(handle_, &byte, 1, timeouts, &got), 0);
    auto took = std::chrono::steady_clock::now() - start;
    reading = false;
    signaller.join();
    sigaction(SIGUSR1, &previous, nullptr);
    EXPECT_EQ(got, 0u);
    // Restarted in full after each signal, the wait would last as long as the signals (1.5 s).
    EXPECT_LT(took, std::chrono::milliseconds(1000));
}

TEST_F(SerialDeviceTest, HungUpLineIsAnError) {
    OpenCom1();
    // Closing both ends of the pair leaves the open handle on a hung-up line, which ReadSerial
    // reports as EIO.
    ClosePseudoTerminal(&pty_);
    SerialTimeouts timeouts{0, 0, 1000, 0, 0};
    uint8_t byte;
    std::size_t got;
    EXPECT_EQ(ReadSerial(handle_, &byte, 1, timeouts, &got), EIO);
}

}  // namespace
