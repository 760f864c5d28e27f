/*
 * Tests two things in CameraLink. MapPortStatus is checked against a table of port statuses.
 * SetLinkSpeed is checked over a pseudo-terminal, with a thread on the master end acting as the
 * camera. Each speed case checks the result, the camera error, the terminal's final baud rate and
 * the commands the fake camera accepted.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "camera/camera_link.h"
#include "platform/pseudo_terminal.h"

namespace {

struct MapCase {
    PortStatus status;
    SourceResult result;
    uint32_t error;
};

TEST(MapPortStatusTest, EachPortStatusBecomesAResultAndCameraError) {
    const MapCase cases[] = {
        {kPortBusy, kSourceFailed, kCameraBusy},
        {kPortNotOpen, kSourceFailed, kCameraNotFound},
        {kPortTimeout, kSourceFailed, kCameraNoAnswer},
        {kPortSystemError, kSourceSystemError, uint32_t(EIO)},
        {kPortStringTooLong, kSourceFailed, kCameraProtocolError},
    };
    for (const MapCase& c : cases) {
        CameraLink link;
        // EIO is passed as the system error, so only kPortSystemError should copy it into the
        // camera error.
        EXPECT_EQ(link.MapPortStatus(c.status, EIO), c.result) << c.status;
        EXPECT_EQ(link.Error(), c.error) << c.status;
    }
    CameraLink link;
    // A fresh link has error 0; kPortOk must leave it unchanged.
    EXPECT_EQ(link.MapPortStatus(kPortOk, EIO), kSourceOk);
    EXPECT_EQ(link.Error(), 0u);
}

// The camera end of a pseudo-terminal that accepts every 3-byte command: it answers each
// enquiry, echoes the checksum and records the commands the host acknowledged. It never
// changes its speed, so a command the host sends after a refused speed change still arrives.
class AcceptingCamera {
public:
    explicit AcceptingCamera(const PseudoTerminal& pty) : fd_(pty.master) {
        thread_ = std::thread([this] { Run(); });
    }
    // The poll timeout in Run keeps the wait for stop_ to about 20 ms before the join.
    ~AcceptingCamera() {
        stop_ = true;
        thread_.join();
    }
    std::vector<std::vector<uint8_t>> Accepted() {
        std::lock_guard lock(mutex_);
        return accepted_;
    }

private:
    void Run() {
        std::vector<uint8_t> command;
        bool echoed = false;
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            uint8_t byte;
            if (read(fd_, &byte, 1) != 1) continue;
            uint8_t answer;
            // The byte after an echo is the host's verdict. Only an acknowledgement records the
            // command; a refusal just drops it.
            if (echoed) {
                echoed = false;
                if (byte == 0x06) {
                    std::lock_guard lock(mutex_);
                    accepted_.push_back(command);
                }
                command.clear();
                continue;
            }
            // An enquiry counts only between commands, so a 0x05 inside a command is taken as
            // data.
            if (command.empty() && byte == 0x05) {
                answer = 0x06;
            } else {
                command.push_back(byte);
                if (command.size() < 3) continue;
                // Example: 'C','B',0x07 sum to 0x8C, so the echo is 0xFF - 0x8C = 0x73.
                answer = uint8_t(0xFF - uint8_t(command[0] + command[1] + command[2]));
                echoed = true;
            }
            ASSERT_EQ(write(fd_, &answer, 1), 1);
        }
    }

    int fd_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<std::vector<uint8_t>> accepted_;
    std::thread thread_;
};

struct SpeedCase {
    const char* name;
    uint8_t model;
    int index;
    // Highest speed the serial port will accept; a larger request fails at the port after the
    // camera has agreed.
    uint32_t portLimit;
    // The commands the camera should have acknowledged, in order.
    std::vector<std::vector<uint8_t>> commands;
    unsigned baud;
    SourceResult result;
};

TEST(SetLinkSpeedTest, TellsTheCameraThenFollowsWithThePort) {
    const SpeedCase cases[] = {
        {"CB has no 115200", 0x80, 5, UINT32_MAX, {{'C', 'B', 0x07}}, 57600, kSourceOk},
        {"cb reaches 115200", 0x95, 5, UINT32_MAX, {{'c', 'b', 0x08}}, 115200, kSourceOk},
        {"CB 19200", 0x90, 2, UINT32_MAX, {{'C', 'B', 0x17}}, 19200, kSourceOk},
        {"cb 38400", 0x91, 3, UINT32_MAX, {{'c', 'b', 0x06}}, 38400, kSourceOk},
        {"CB refused by the port",
         0x80,
         4,
         38400,
         {{'C', 'B', 0x07}, {'C', 'B', 0x2E}},
         9600,
         kSourceSystemError},
        // The camera is sent back with its own 9600 code, not the other dialect's.
        {"cb refused by the port",
         0xA0,
         5,
         38400,
         {{'c', 'b', 0x08}, {'c', 'b', 0x02}},
         9600,
         kSourceSystemError},
    };
    for (const SpeedCase& c : cases) {
        SCOPED_TRACE(c.name);
        PseudoTerminal pty;
        ASSERT_EQ(OpenPseudoTerminal(&pty), 0);
        // Points the link's port 1 at the pseudo-terminal's slave end.
        setenv("DORVELT_COM1", pty.slavePath.c_str(), 1);
        SetSerialSpeedLimit(c.portLimit);
        {
            CameraLink link;
            link.SetModel(c.model);
            ASSERT_EQ(link.Port().Open(1), kPortOk);
            AcceptingCamera camera(pty);
            EXPECT_EQ(link.SetLinkSpeed(c.index), c.result);
            // In the refused cases the link first sends the speed code, then sends the camera back
            // to 9600 with its own dialect's code. It reports kSourceSystemError with EINVAL.
            if (c.result == kSourceSystemError) {
                EXPECT_EQ(link.Error(), uint32_t(EINVAL));
            }
            EXPECT_EQ(PseudoTerminalBaud(pty), c.baud);
            // The last acknowledgement may still be on its way to the camera.
            for (int i = 0; i < 200 && camera.Accepted().size() < c.commands.size(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            EXPECT_EQ(camera.Accepted(), c.commands);
        }
        // Restores the limit so later cases and tests are not capped.
        SetSerialSpeedLimit(UINT32_MAX);
        ClosePseudoTerminal(&pty);
    }
}

}  // namespace
