#pragma once
// Serial devices worth a search beyond the numbered ports, and whether another program holds
// one: a search must never open a line someone else is using, since opening and setting it
// up would disturb them.
#include <string>
#include <vector>

// The USB serial adapters present now (/dev/ttyUSB<n>), in number order.
std::vector<std::string> UsbSerialDevices(const std::string& folder = "/dev");

// Whether another process has the device open (as far as this user may see) or holds its
// UUCP lock file (LCK..<name> in /run/lock or /var/lock) with a live process id.
bool SerialDeviceHeldElsewhere(const std::string& path);
