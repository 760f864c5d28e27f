#include "platform/serial_discovery.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>

#include "platform/pseudo_terminal.h"
#include "platform/scoped_temp_dir.h"

TEST(UsbSerialDevicesTest, ListsAdaptersInNumberOrderAndNothingElse) {
    ScopedTempDir folder;
    for (const char* name : {"ttyUSB10", "ttyUSB2", "ttyUSB", "ttyUSBx", "ttyS0", "ttyACM0"})
        std::ofstream(folder.Path(name)).put('x');
    const std::string& dir = folder.Dir();
    EXPECT_EQ(UsbSerialDevices(dir),
              (std::vector<std::string>{dir + "/ttyUSB2", dir + "/ttyUSB10"}));
    EXPECT_TRUE(UsbSerialDevices(dir + "/missing").empty());
}

TEST(SerialDeviceHeldElsewhereTest, ALineAnotherProcessHasOpenIsHeldAndOurOwnIsNot) {
    PseudoTerminal pty;
    ASSERT_EQ(OpenPseudoTerminal(&pty), 0);
    // This process holds the far end itself; that is no other program's.
    EXPECT_FALSE(SerialDeviceHeldElsewhere(pty.slavePath));

    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int fd = open(pty.slavePath.c_str(), O_RDWR | O_NOCTTY);
        (void)!write(ready[1], "x", 1);
        pause();
        _exit(fd < 0);
    }
    char byte;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    EXPECT_TRUE(SerialDeviceHeldElsewhere(pty.slavePath));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_FALSE(SerialDeviceHeldElsewhere(pty.slavePath));
    close(ready[0]);
    close(ready[1]);
    ClosePseudoTerminal(&pty);
}
