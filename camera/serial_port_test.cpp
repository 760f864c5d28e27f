/*
 * Tests SerialPort through CameraSerialPort against a pseudo-terminal, with the test playing the
 * camera on the master side. Environment variables give port 1 the terminal's slave path and port
 * 3 a path that does not exist. The tests cover refusals on a closed port, error numbers that are
 * reported once, reopening and line speed, the transfer guard across two threads, and timed block
 * and string reads.
 */
#include "camera/serial_port.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "camera/camera_serial_port.h"
#include "platform/pseudo_terminal.h"

namespace {

// A port whose COM1 is the far end of a pseudo-terminal; the test plays the camera on the
// master side.
class SerialPortTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(OpenPseudoTerminal(&pty_), 0);
        // Port 1 then reaches the pseudo-terminal and port 3 a device that cannot be opened.
        setenv("DORVELT_COM1", pty_.slavePath.c_str(), 1);
        setenv("DORVELT_COM3", "/nonexistent/tty", 1);
    }
    void TearDown() override {
        port_.Close();
        ClosePseudoTerminal(&pty_);
        // One test lowers the limit on accepted speeds; raising it back keeps later tests
        // unaffected.
        SetSerialSpeedLimit(UINT32_MAX);
    }
    void Send(const std::string& bytes) {
        // Bytes written to the master arrive at the port as the camera's reply; a short write
        // fails the test.
        ASSERT_EQ(write(pty_.master, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    // Everything the port sent, waiting up to 10 s for `count` bytes.
    std::string Received(std::size_t count) {
        std::string got;
        // Only empty reads count as waits, so the loop gives up after 1000 waits of up to 10 ms
        // each and returns whatever came.
        for (int waits = 0; got.size() < count && waits < 1000;) {
            char buffer[4096];
            ssize_t n = read(pty_.master, buffer, sizeof buffer);
            if (n > 0) {
                got.append(buffer, std::size_t(n));
            } else {
                pollfd p{pty_.master, POLLIN, 0};
                poll(&p, 1, 10);
                ++waits;
            }
        }
        return got;
    }

    PseudoTerminal pty_;
    CameraSerialPort port_;
};

TEST_F(SerialPortTest, ClosedPortRefusesEverythingButEndTransfer) {
    uint8_t buffer[4];
    std::size_t received;
    // Every call here checks IsOpen first and refuses with kPortNotOpen.
    EXPECT_EQ(port_.Close(), kPortNotOpen);
    EXPECT_EQ(port_.Purge(), kPortNotOpen);
    EXPECT_EQ(port_.SetSpeed(19200), kPortNotOpen);
    EXPECT_EQ(port_.BeginTransfer(), kPortNotOpen);
    EXPECT_EQ(port_.ReadBlock(buffer, 4, &received, 100), kPortNotOpen);
    EXPECT_EQ(port_.WriteBlock(buffer, 4), kPortNotOpen);
    // EndTransfer checks nothing, so it succeeds on a closed port.
    EXPECT_EQ(port_.EndTransfer(), kPortOk);
    // A single read does not look: the system call fails on the closed device.
    EXPECT_EQ(port_.Read(buffer, 4, &received), kPortSystemError);
    EXPECT_EQ(port_.TakeLastError(), uint32_t(EBADF));
}

TEST_F(SerialPortTest, MissingDeviceGivesItsErrorOnce) {
    EXPECT_EQ(port_.Open(3), kPortSystemError);
    EXPECT_FALSE(port_.IsOpen());
    // The error number is handed out once; the second call finds it cleared.
    EXPECT_EQ(port_.TakeLastError(), uint32_t(ENOENT));
    EXPECT_EQ(port_.TakeLastError(), 0u);
}

TEST_F(SerialPortTest, OpenClosesThePortOpenBefore) {
    ASSERT_EQ(port_.Open(1), kPortOk);
    EXPECT_EQ(port_.PortNumber(), 1);
    // The failed Open closes COM1 first, yet the port number stays 1, since only OpenDevice resets
    // it.
    EXPECT_EQ(port_.Open(3), kPortSystemError);
    EXPECT_FALSE(port_.IsOpen());
    EXPECT_EQ(port_.PortNumber(), 1);
    CameraSerialPort other;
    EXPECT_EQ(other.Open(1), kPortOk);  // released by the failed Open
    // While the other port holds the device, a second opener is expected to fail with EBUSY.
    EXPECT_EQ(port_.Open(1), kPortSystemError);
    EXPECT_EQ(port_.TakeLastError(), uint32_t(EBUSY));
}

TEST_F(SerialPortTest, OpenStartsAt9600WhateverCameBefore) {
    ASSERT_EQ(port_.Open(1), kPortOk);
    // The test raises the speed first, so the reopen must bring it back to 9600.
    ASSERT_EQ(port_.SetSpeed(57600), kPortOk);
    EXPECT_EQ(PseudoTerminalBaud(pty_), 57600u);
    ASSERT_EQ(port_.Open(1), kPortOk);
    EXPECT_EQ(PseudoTerminalBaud(pty_), 9600u);
}

TEST_F(SerialPortTest, RefusedSpeedKeepsTheFormerOne) {
    ASSERT_EQ(port_.Open(1), kPortOk);
    // Speeds above 38400 are then refused, which SetSpeed is expected to report as EINVAL.
    SetSerialSpeedLimit(38400);
    EXPECT_EQ(port_.SetSpeed(57600), kPortSystemError);
    EXPECT_EQ(port_.TakeLastError(), uint32_t(EINVAL));
    EXPECT_TRUE(port_.IsOpen());
    EXPECT_EQ(PseudoTerminalBaud(pty_), 9600u);
}

TEST_F(SerialPortTest, SecondTransferIsRefusedWhileOneRuns) {
    ASSERT_EQ(port_.Open(1), kPortOk);
    EXPECT_EQ(port_.BeginTransfer(), kPortOk);
    // The flag is already held, and BeginTransfer does not wait.
    EXPECT_EQ(port_.BeginTransfer(), kPortBusy);
    uint8_t byte = 0;
    EXPECT_EQ(port_.WriteBlock(&byte, 1), kPortBusy);
    EXPECT_EQ(port_.EndTransfer(), kPortOk);
    EXPECT_EQ(port_.BeginTransfer(), kPortOk);
    EXPECT_EQ(port_.EndTransfer(), kPortOk);
}

TEST_F(SerialPortTest, CloseWaitsForTheRunningTransfer) {
    ASSERT_EQ(port_.Open(1), kPortOk);
    // The main thread holds the flag, so Close on the other thread must wait on busy_ until
    // EndTransfer.
    ASSERT_EQ(port_.BeginTransfer(), kPortOk);
    std::atomic<bool> ended{false};
    std::atomic<bool> endedBeforeClose{false};
    std::thread closer([&] {
        PortStatus s = port_.Close();
        // Read once Close has returned: true shows that Close did not return before the transfer
        // ended.
        endedBeforeClose = ended.load();
        EXPECT_EQ(s, kPortOk);
    });
    // Long enough for a Close that did not wait to have returned.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // Set before EndTransfer, so a waiting Close can only return after it is visible.
    ended = true;
    port_.EndTransfer();
    closer.join();
    EXPECT_TRUE(endedBeforeClose);
    EXPECT_FALSE(port_.IsOpen());
}

TEST_F(SerialPortTest, ReadWithNothingWaitingSucceedsEmpty) {
    ASSERT_EQ(port_.Open(1), kPortOk);
    uint8_t buffer[4];
    std::size_t got = 99;
    // With nothing queued the single read ends after its system time-out with success and got set
    // to 0.
    EXPECT_EQ(port_.Read(buffer, 4, &got), kPortOk);
    EXPECT_EQ(got, 0u);
}

TEST_F(SerialPortTest, ReadBlockKeepsWhatCameBeforeItsTimeOut) {
    ASSERT_EQ(port_.Open(1), kPortOk);
    Send("xyz");
    uint8_t buffer[5] = {};
    std::size_t received = 0;
    // Only 3 of the 5 bytes ever come, so after 300 ms the call times out with received 3.
    EXPECT_EQ(port_.ReadBlock(buffer, 5, &received, 300), kPortTimeout);
    EXPECT_EQ(received, 3u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 3), "xyz");
}

TEST_F(SerialPortTest, LargeBlocksCrossInChunks) {
    ASSERT_EQ(port_.Open(1), kPortOk);
    // 10000 bytes take several write chunks and read chunks; the varying pattern makes a lost or
    // misplaced chunk show.
    std::string data(10000, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = char(i * 7 + i / 251);
    ASSERT_EQ(port_.WriteBlock(reinterpret_cast<const uint8_t*>(data.data()), data.size()),
              kPortOk);
    EXPECT_EQ(Received(data.size()), data);

    std::thread camera([&] {
        // The camera side sends in 1000-byte pieces on another thread while ReadBlock gathers them
        // within 20 s.
        for (std::size_t at = 0; at < data.size(); at += 1000) Send(data.substr(at, 1000));
    });
    std::vector<uint8_t> back(data.size());
    std::size_t received = 0;
    EXPECT_EQ(port_.ReadBlock(back.data(), back.size(), &received, 20000), kPortOk);
    camera.join();
    EXPECT_EQ(std::string(back.begin(), back.end()), data);
}

struct StringCase {
    const char* name;
    std::string sent;
    std::size_t capacity;
    PortStatus status;
};

TEST_F(SerialPortTest, ReadStringStopsAtItsTerminatorOrItsBuffer) {
    const StringCase cases[] = {
        {"short", std::string("CARD\0rest", 9), 32, kPortOk},
        {"exactly fits", std::string(31, 'n') + '\0', 32, kPortOk},
        {"one too long", std::string(32, 'n') + '\0', 32, kPortStringTooLong},
        {"unterminated", "abc", 32, kPortTimeout},
    };
    for (const StringCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Reopening each case purges what the last case left, such as "rest" or the tail of an
        // overlong string.
        ASSERT_EQ(port_.Open(1), kPortOk);
        Send(c.sent);
        std::vector<uint8_t> buffer(c.capacity, 0xEE);  // exact size: ASan sees any overrun
        EXPECT_EQ(port_.ReadString(buffer.data(), buffer.size(), 300), c.status);
        if (c.status == kPortOk) {
            // The expected bytes run up to and including the first '\0': 5 for "short", 32 for
            // "exactly fits".
            std::string expected = c.sent.substr(0, c.sent.find('\0') + 1);
            EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + expected.size()), expected);
        }
    }
}

}  // namespace
