#include "tools/dorvelt/terminal_progress.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

constexpr int kBarWidth = 30;
constexpr int kLineStep = 25;  // without a terminal, a line every quarter

volatile sig_atomic_t gInterrupts = 0;
volatile sig_atomic_t gLastSignal = 0;
volatile sig_atomic_t gPartialFileSet = 0;
char gPartialFile[PATH_MAX];

void Say(const char* text) {
    (void)!write(STDERR_FILENO, text, std::strlen(text));
}

// Only flags change here: the transfer that is running ends as soon as the camera lets it,
// and the program puts the line back to 9600 baud on its way out. Only a third signal, for
// someone who cannot wait for that, leaves at once.
void OnInterrupt(int signal) {
    gLastSignal = signal;
    gInterrupts = gInterrupts + 1;
    if (gInterrupts == 2)
        Say("\ndorvelt: stopping once the camera has ended its transfer; once more to leave now\n");
    if (gInterrupts < 3) return;
    if (gPartialFileSet) unlink(gPartialFile);
    _exit(128 + signal);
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

int InterruptedStatus() {
    return 128 + (gLastSignal ? gLastSignal : SIGINT);
}

void SetPartialFile(const char* path) {
    gPartialFileSet = 0;
    // The fences keep the compiler from moving the copy across the flag the handler reads.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (!path || std::strlen(path) >= sizeof gPartialFile) return;
    std::strcpy(gPartialFile, path);
    std::atomic_signal_fence(std::memory_order_seq_cst);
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
