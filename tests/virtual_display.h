#pragma once
// An X server of the test's own (Xvfb) for windows that real input reaches, and xdotool to
// give that input, as a person at the keyboard would.
#include <sys/types.h>

#include <string>
#include <vector>

class VirtualDisplay {
public:
    // Starts Xvfb on a free display and points DISPLAY at it.
    VirtualDisplay();
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    bool Started() const { return !name_.empty(); }
    const std::string& Name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

// Runs xdotool with `args`; true when it exits 0. Its output goes to `output` when given.
bool Xdotool(const std::vector<std::string>& args, std::string* output = nullptr);
// Waits up to `seconds` for a window titled `title`; its id, or an empty text.
std::string WaitForWindow(const std::string& title, int seconds = 30);
