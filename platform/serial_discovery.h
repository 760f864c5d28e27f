#pragma once
// Serial devices worth a search beyond the numbered ports, and whether another program holds
// one: a search must never open a line someone else is using, since opening and setting it
// up would disturb them.
#include <string>
#include <vector>

// Where a search looks: the folder of the device nodes and the folders of UUCP lock files.
struct SerialSearchPlaces {
    std::string deviceFolder = "/dev";
    std::vector<std::string> lockFolders = {"/run/lock", "/var/lock"};
};

// The USB serial adapters present now (ttyUSB<n> in the device folder), in number order.
std::vector<std::string> UsbSerialDevices(const SerialSearchPlaces& places = {});

// Whether another process has the device open (as far as this user may see) or holds its
// UUCP lock file (LCK..<name> in a lock folder) with a live process id.
bool SerialDeviceHeldElsewhere(const std::string& path, const SerialSearchPlaces& places = {});
