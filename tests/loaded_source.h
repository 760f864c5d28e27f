#pragma once
// The real source library loaded into a test process, and twainhost run as a second process.
// Every test process keeps its sessions on a lock file of its own, shared with the processes
// it starts, so test runs on one machine never meet.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "twain/twain_types.h"

// Points DORVELT_SESSION_LOCK at a private file the first time it is called.
const std::string& PrivateSessionLock();

class LoadedSource {
public:
    // Loads the library, which stays loaded until the process ends, as in an application.
    LoadedSource();

    TW_UINT16 Call(pTW_IDENTITY origin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                   void* data) const {
        return entry_(origin, dg, dat, msg, data);
    }
    bool Loaded() const { return entry_ != nullptr; }

private:
    DSENTRYPROC entry_ = nullptr;
};

// A child process with its standard input and output on pipes.
class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& argv);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return pid_ > 0; }
    void Write(const std::string& text);
    // Reads output until a line contains `text`; false at end of output.
    bool WaitFor(const std::string& text);
    // Closes its input, collects the rest of its output and its exit status.
    int Finish();
    void Kill();
    const std::string& Output() const { return output_; }

private:
    bool ReadMore();

    int pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::string output_;
};

// Runs twainhost on the real library with the commands; returns its output.
std::string RunTwainhost(const std::vector<std::string>& commands, int* exitStatus = nullptr);
