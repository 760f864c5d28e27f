#pragma once
// The simulator's account of what it saw and did, one line per event, written as it
// happens so a test can read it while the simulator runs.
#include <cstdio>

class EventLog {
public:
    explicit EventLog(std::FILE* file) : file_(file) {}
    void Note(const char* format, ...) __attribute__((format(printf, 2, 3)));

private:
    std::FILE* file_;  // may be null: nothing is written
};
