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

// From now on the first Ctrl-C only asks for the cancel that IsCancelled reports; a second
// one removes the partial file named by SetPartialFile and ends the program at once.
void InstallInterruptHandler();
bool Interrupted();
// The file to remove on a second Ctrl-C; nullptr when there is none.
void SetPartialFile(const char* path);
