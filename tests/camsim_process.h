#pragma once
// The camera simulator as a child process for a test: started with its options, reachable
// through the device path it prints, and stopped (it dies with the test process, too).
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CamsimProcess {
public:
    CamsimProcess();
    ~CamsimProcess();
    CamsimProcess(const CamsimProcess&) = delete;
    CamsimProcess& operator=(const CamsimProcess&) = delete;

    // Starts dorvelt-camsim with `options`, with `data` as its one picture when given, served
    // exactly as it is; false when it does not come up within 30 seconds.
    bool Start(std::vector<std::string> options,
               const std::optional<std::vector<uint8_t>>& data = std::nullopt);
    // Stops the simulator once it has taken in what the host sent; its log stays readable.
    void Stop();
    const std::string& DevicePath() const { return devicePath_; }
    // The simulator's event lines so far.
    std::vector<std::string> Log() const;
    // How many event lines begin with `prefix`.
    int Count(const std::string& prefix) const;
    // Event lines that begin with any of `prefixes`, in order.
    std::vector<std::string> Lines(const std::vector<std::string>& prefixes) const;

private:
    std::string directory_;
    std::string devicePath_;
    pid_t pid_ = -1;
};
