#pragma once
// Progress of the dorvelt program on standard error: a bar that redraws itself on a
// terminal, a few plain lines otherwise. Ctrl-C asks the running transfer to stop.
#include <cstdio>
#include <string>

#include "common/progress.h"

class TerminalProgress : public CProgressFunction {
public:
    TerminalProgress(std::FILE* out, bool terminal) : out_(out), terminal_(terminal) {}

    // Starts reporting one item, such as "picture 3 (2 of 7)".
    void Begin(const std::string& label);
    // Takes the bar away again; what became of the item is for the caller to say.
    void End();

    void SetRange(int low, int high) override;
    void SetPosition(int value) override;
    bool IsCancelled() override;

private:
    void Show(int percent);

    std::FILE* out_;
    bool terminal_;
    std::string label_;
    int low_ = 0;
    int high_ = 0;
    int shown_ = -1;  // last percentage shown
};

// From now on Ctrl-C and SIGTERM ask for the cancel that IsCancelled reports: a camera that can
// stop a transfer stops it, one that cannot finishes it, and the program ends with the line
// back at 9600 baud, a second signal included. Only a third removes the partial file named by
// SetPartialFile in the handler and ends the program at once.
void InstallInterruptHandler();
bool Interrupted();
// The exit status for an interrupted run: 128 plus the last signal, as a shell reports it.
int InterruptedStatus();
// The file to remove on a second Ctrl-C; nullptr when there is none.
void SetPartialFile(const char* path);
