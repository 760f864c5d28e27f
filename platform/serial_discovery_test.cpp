/*
 * Tests the search for USB serial adapters and the check for a line held elsewhere, with no real
 * hardware. A scratch folder of plain files stands in for the device folder, since a listing only
 * looks at names. A pseudo-terminal's far end stands in for a line that a forked child opens. UUCP
 * lock files are written by hand into a scratch lock folder.
 */
#include "platform/serial_discovery.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

#include "platform/pseudo_terminal.h"
#include "platform/scoped_temp_dir.h"

TEST(UsbSerialDevicesTest, ListsAdaptersInNumberOrderAndNothingElse) {
    ScopedTempDir folder;
    // Only "ttyUSB10" and "ttyUSB2" are the prefix followed by digits. "ttyUSB" has no digits,
    // "ttyUSBx" has a letter, and the other two have another prefix, so all four are left out.
    for (const char* name : {"ttyUSB10", "ttyUSB2", "ttyUSB", "ttyUSBx", "ttyS0", "ttyACM0"})
        std::ofstream(folder.Path(name)).put('x');
    const std::string& dir = folder.Dir();
    // Sorting by number puts 2 before 10, where sorting by name would put "ttyUSB10" first.
    EXPECT_EQ(UsbSerialDevices({.deviceFolder = dir}),
              (std::vector<std::string>{dir + "/ttyUSB2", dir + "/ttyUSB10"}));
    // A folder that cannot be opened gives an empty list, not an error.
    EXPECT_TRUE(UsbSerialDevices({.deviceFolder = dir + "/missing"}).empty());
}

TEST(SerialDeviceHeldElsewhereTest, ALineAnotherProcessHasOpenIsHeldAndOurOwnIsNot) {
    PseudoTerminal pty;
    ASSERT_EQ(OpenPseudoTerminal(&pty), 0);
    // This process holds the far end itself; that is no other program's.
    EXPECT_FALSE(SerialDeviceHeldElsewhere(pty.slavePath));

    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    // The child opens the far end and only then writes to the pipe, so the parent checks once the
    // descriptor surely exists. pause keeps the descriptor open until the kill.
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
    // The child's descriptor shows up under /proc/<pid>/fd as the same character device, so the
    // line counts as held.
    EXPECT_TRUE(SerialDeviceHeldElsewhere(pty.slavePath));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    // Once the child is reaped, its /proc entry is gone and only this process holds the line,
    // which does not count.
    EXPECT_FALSE(SerialDeviceHeldElsewhere(pty.slavePath));
    close(ready[0]);
    close(ready[1]);
    ClosePseudoTerminal(&pty);
}

TEST(SerialDeviceHeldElsewhereTest, AUucpLockFileHoldsTheLineWhileItsOwnerLives) {
    // A child that has exited and been reaped gives a process id whose process has ended, for the
    // "ended" case below.
    pid_t gone = fork();
    ASSERT_GE(gone, 0);
    if (gone == 0) _exit(0);
    waitpid(gone, nullptr, 0);
    const int live = getpid();
    std::string binaryLive(sizeof live, '\0');
    std::memcpy(binaryLive.data(), &live, sizeof live);
    struct Case { const char* what; std::optional<std::string> content; bool held; };
    const Case cases[] = {
        {"no lock file", std::nullopt, false},
        {"live process id as text", "      " + std::to_string(live) + "\n", true},
        {"live process id as a binary int", binaryLive, true},
        {"a process that has ended", std::to_string(gone) + "\n", false},
        // Whoever wrote it cannot be asked; a search rather skips the line than disturbs it.
        {"no process id", "garbage\n", true},
    };
    ScopedTempDir locks;
    // The device folder does not exist, so stat fails and only a lock file can make the line held.
    const SerialSearchPlaces places{.deviceFolder = "/nonexistent", .lockFolders = {locks.Dir()}};
    for (const Case& c : cases) {
        std::remove(locks.Path("LCK..ttyUSB3").c_str());
        if (c.content) std::ofstream(locks.Path("LCK..ttyUSB3"), std::ios::binary) << *c.content;
        EXPECT_EQ(SerialDeviceHeldElsewhere("/nonexistent/ttyUSB3", places), c.held) << c.what;
    }
    // Only the lock of the line's own name counts.
    std::remove(locks.Path("LCK..ttyUSB3").c_str());
    std::ofstream(locks.Path("LCK..ttyUSB4")) << live << "\n";
    EXPECT_FALSE(SerialDeviceHeldElsewhere("/nonexistent/ttyUSB3", places));
}
