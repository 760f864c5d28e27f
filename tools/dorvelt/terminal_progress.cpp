#include "tools/dorvelt/terminal_progress.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr int kBarWidth = 30;
constexpr int kLineStep = 25;  // without a terminal, a line every quarter

volatile sig_atomic_t gInterrupts = 0;
volatile sig_atomic_t gPartialFileSet = 0;
char gPartialFile[PATH_MAX];

void OnInterrupt(int) {
    gInterrupts = gInterrupts + 1;
    if (gInterrupts < 2) return;
    if (gPartialFileSet) unlink(gPartialFile);
    _exit(130);
}

}  // namespace

void InstallInterruptHandler() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool Interrupted() {
    return gInterrupts > 0;
}

void SetPartialFile(const char* path) {
    gPartialFileSet = 0;
    if (!path || std::strlen(path) >= sizeof gPartialFile) return;
    std::strcpy(gPartialFile, path);
    gPartialFileSet = 1;
}

void TerminalProgress::Begin(const std::string& label) {
    label_ = label;
    low_ = high_ = 0;
    shown_ = -1;
    if (terminal_) Show(0);
}

void TerminalProgress::End() {
    if (!terminal_) return;
    std::fputs("\r\033[K", out_);
    std::fflush(out_);
}

void TerminalProgress::SetRange(int low, int high) {
    low_ = low;
    high_ = high;
}

void TerminalProgress::SetPosition(int value) {
    if (high_ <= low_) return;
    long long done = std::clamp(value, low_, high_) - low_;
    Show(static_cast<int>(done * 100 / (high_ - low_)));
}

bool TerminalProgress::IsCancelled() {
    return Interrupted();
}

void TerminalProgress::Show(int percent) {
    if (terminal_) {
        if (percent == shown_) return;
        int filled = percent * kBarWidth / 100;
        std::fprintf(out_, "\r%s [%s%s] %3d%%", label_.c_str(), std::string(filled, '#').c_str(),
                     std::string(kBarWidth - filled, '.').c_str(), percent);
        shown_ = percent;
    } else {
        // A line at each new quarter; the closing line tells the end.
        int quarter = percent / kLineStep * kLineStep;
        if (quarter <= shown_ || quarter == 0 || quarter >= 100) return;
        std::fprintf(out_, "%s: %d%%\n", label_.c_str(), quarter);
        shown_ = quarter;
    }
    std::fflush(out_);
}
