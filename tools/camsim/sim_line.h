#pragma once
// The camera's end of a pseudo-terminal. The camera has a line speed of its own; with pacing
// on, every byte it sends takes its time on the line (10 bits at that speed), and it answers
// no sooner than the bytes it answers would have finished arriving.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/pseudo_terminal.h"

class SimLine {
public:
    SimLine() = default;
    SimLine(const SimLine&) = delete;
    SimLine& operator=(const SimLine&) = delete;
    ~SimLine() { ClosePseudoTerminal(&pty_); }

    // Returns 0 or an errno value.
    int Open() { return OpenPseudoTerminal(&pty_); }
    const std::string& DevicePath() const { return pty_.slavePath; }
    int Descriptor() const { return pty_.master; }

    void SetPacing(bool on) { pacing_ = on; }
    unsigned Baud() const { return baud_; }
    void SetBaud(unsigned baud) { baud_ = baud; }
    // The speed the host's end is set to.
    unsigned HostBaud() const { return PseudoTerminalBaud(pty_); }

    // What has arrived, without waiting: a count, 0 for nothing, -1 for an error.
    long Receive(uint8_t* buffer, std::size_t size);
    void Send(const uint8_t* bytes, std::size_t count);

private:
    using Clock = std::chrono::steady_clock;
    Clock::duration ByteTime() const;
    void WriteAll(const uint8_t* bytes, std::size_t count);

    PseudoTerminal pty_;
    unsigned baud_ = 9600;
    bool pacing_ = true;
    Clock::time_point lineFreeAt_{};
};
