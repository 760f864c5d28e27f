#include "platform/serial_discovery.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>

namespace {

constexpr char kUsbPrefix[] = "ttyUSB";

// The digits after the prefix, or -1 when the name is not prefix and digits.
long UsbNumber(const std::string& name) {
    const std::size_t prefix = sizeof kUsbPrefix - 1;
    if (name.size() <= prefix || name.compare(0, prefix, kUsbPrefix) != 0) return -1;
    long number = 0;
    for (std::size_t i = prefix; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9' || number > 100000) return -1;
        number = number * 10 + (name[i] - '0');
    }
    return number;
}

// A UUCP lock file holds the locker's process id, as text or as a binary int.
bool LockFileLive(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Text is digits between blanks; the bytes of a binary id may begin with a digit's code.
    const bool digits = text.find_first_not_of(" \t\n0123456789") == std::string::npos;
    long pid = 0;
    if (digits) {
        pid = std::strtol(text.c_str(), nullptr, 10);
    } else if (text.size() == sizeof(int)) {
        int binary;
        std::copy(text.begin(), text.end(), reinterpret_cast<char*>(&binary));
        pid = binary;
    }
    // A lock of unknown owner is taken as held: a search must rather skip than disturb.
    if (pid <= 0) return true;
    return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

bool OpenedByAnotherProcess(const struct stat& device) {
    DIR* proc = opendir("/proc");
    if (!proc) return false;
    const std::string self = std::to_string(getpid());
    bool held = false;
    while (dirent* entry = readdir(proc)) {
        const std::string pid = entry->d_name;
        if (held || pid.find_first_not_of("0123456789") != std::string::npos || pid == self)
            continue;
        const std::string fds = "/proc/" + pid + "/fd";
        DIR* dir = opendir(fds.c_str());
        if (!dir) continue;  // another user's process: its lock file or flock still shows it
        while (dirent* fd = readdir(dir)) {
            struct stat st;
            if (fd->d_name[0] == '.' || stat((fds + "/" + fd->d_name).c_str(), &st) != 0) continue;
            if (S_ISCHR(st.st_mode) && st.st_rdev == device.st_rdev) {
                held = true;
                break;
            }
        }
        closedir(dir);
    }
    closedir(proc);
    return held;
}

}  // namespace

std::vector<std::string> UsbSerialDevices(const SerialSearchPlaces& places) {
    const std::string& folder = places.deviceFolder;
    std::vector<std::pair<long, std::string>> found;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            long number = UsbNumber(entry->d_name);
            if (number >= 0) found.emplace_back(number, folder + "/" + entry->d_name);
        }
        closedir(dir);
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> paths;
    for (auto& [number, path] : found) paths.push_back(std::move(path));
    return paths;
}

bool SerialDeviceHeldElsewhere(const std::string& path, const SerialSearchPlaces& places) {
    const std::string name = path.substr(path.find_last_of('/') + 1);
    for (const std::string& folder : places.lockFolders)
        if (LockFileLive(folder + "/LCK.." + name)) return true;
    struct stat device;
    if (stat(path.c_str(), &device) != 0 || !S_ISCHR(device.st_mode)) return false;
    return OpenedByAnotherProcess(device);
}
