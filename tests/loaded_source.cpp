/*
 * Loads the source library into the test process and runs other programs as child processes over
 * pipes. PrivateSessionLock makes one temporary lock file per process on its first call, exports
 * its path in DORVELT_SESSION_LOCK and removes the file at exit. LoadedSource and RunTwainhost
 * both call it first, so the library in this process and every twainhost it spawns (which inherits
 * environ) see the same private lock. ChildProcess spawns with standard input and output on pipes:
 * Write feeds input, WaitFor and ReadMore gather output, and Finish closes input, drains output
 * and reaps the child.
 */
#include "tests/loaded_source.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

extern char** environ;

namespace {

// A lock file of this process's own, removed when the process ends.
struct PrivateLockFile {
    PrivateLockFile() {
        // mkstemp fills in the Xs in place and creates the file; the descriptor is closed at once
        // because only the file's path is used.
        char pattern[] = "/tmp/dorvelt_session.XXXXXX";
        int fd = mkstemp(pattern);
        if (fd >= 0) close(fd);
        path = pattern;
        setenv("DORVELT_SESSION_LOCK", pattern, 1);
    }
    ~PrivateLockFile() { unlink(path.c_str()); }
    std::string path;
};

}  // namespace

const std::string& PrivateSessionLock() {
    // A function-local static: the file is made on the first call only, and its destructor unlinks
    // it when the process exits.
    static const PrivateLockFile file;
    return file.path;
}

LoadedSource::LoadedSource() {
    PrivateSessionLock();
    void* library = dlopen(DORVELT_DS_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        ADD_FAILURE() << "cannot load " << DORVELT_DS_PATH << ": " << dlerror();
        return;
    }
    // Failures are reported with ADD_FAILURE and leave entry_ null, so the test sees Loaded()
    // false instead of crashing in Call.
    entry_ = reinterpret_cast<DSENTRYPROC>(dlsym(library, "DS_Entry"));
    if (!entry_) ADD_FAILURE() << "no DS_Entry in " << DORVELT_DS_PATH;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv) {
    int toChild[2], fromChild[2];
    // With O_CLOEXEC none of the original pipe descriptors survive exec in the child; only the
    // dup2 copies on standard input and output do, because dup2 clears the flag on the copy.
    if (pipe2(toChild, O_CLOEXEC) != 0) return;
    if (pipe2(fromChild, O_CLOEXEC) != 0) {
        close(toChild[0]);
        close(toChild[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, toChild[1]);
    posix_spawn_file_actions_addclose(&actions, fromChild[0]);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn takes args[0] as a path without searching PATH; on failure pid_ stays -1 and
    // Started() is false, though the pipe ends are still kept.
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops the child's ends so that reading out_ reaches end of file once the child
    // exits, and the child reaches end of input once in_ is closed.
    close(toChild[0]);
    close(fromChild[1]);
    pid_ = pid;
    in_ = toChild[1];
    out_ = fromChild[0];
}

ChildProcess::~ChildProcess() {
    // A child never finished is killed and reaped here, so no process outlives its ChildProcess.
    if (pid_ > 0) Kill();
    if (in_ >= 0) close(in_);
    if (out_ >= 0) close(out_);
}

void ChildProcess::Write(const std::string& text) {
    size_t done = 0;
    while (in_ >= 0 && done < text.size()) {
        ssize_t n = write(in_, text.data() + done, text.size() - done);
        // Stops at an error or a zero-byte write, leaving the rest of the text unsent.
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
}

bool ChildProcess::ReadMore() {
    char buffer[4096];
    // read blocks until the child writes or closes its output; 0 means end of output, or no pipe
    // at all.
    ssize_t n = out_ >= 0 ? read(out_, buffer, sizeof buffer) : 0;
    if (n <= 0) return false;
    output_.append(buffer, static_cast<size_t>(n));
    return true;
}

bool ChildProcess::WaitFor(const std::string& text) {
    // The search covers all output gathered so far, including text read by earlier calls, and
    // blocks until the text appears or the child's output ends.
    while (output_.find(text) == std::string::npos) {
        if (!ReadMore()) return false;
    }
    return true;
}

int ChildProcess::Finish() {
    // Closing input first lets a child that reads commands from standard input reach end of input
    // and exit, so the drain below ends.
    if (in_ >= 0) close(in_);
    in_ = -1;
    while (ReadMore()) {
    }
    int status = 0;
    if (pid_ > 0) waitpid(pid_, &status, 0);
    pid_ = -1;
    // -1 when the child did not exit normally, for example after a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ChildProcess::Kill() {
    // SIGKILL cannot be caught, and the waitpid reaps the child so it does not linger as a zombie.
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

std::string RunTwainhost(const std::vector<std::string>& commands, int* exitStatus) {
    PrivateSessionLock();
    // The argument list is the twainhost path, the library path, then each command as a separate
    // argument.
    std::vector<std::string> argv = {TWAINHOST_PATH, DORVELT_DS_PATH};
    argv.insert(argv.end(), commands.begin(), commands.end());
    ChildProcess host(argv);
    EXPECT_TRUE(host.Started());
    int status = host.Finish();
    if (exitStatus) *exitStatus = status;
    return host.Output();
}
