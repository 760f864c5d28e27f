/*
 * Checks the progress output byte for byte, both as a terminal bar and as plain quarter lines, and
 * checks how the interrupt handler counts signals. The signal cases run in death-test child
 * processes, so the raised signals and any exit stay out of the test runner.
 */
#include "tools/dorvelt/terminal_progress.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <vector>

namespace {

// Runs `body` against a progress writing into a memory stream and returns what it wrote.
template <class Body>
std::string Output(bool terminal, Body body) {
    // The memory stream grows its buffer as needed. The buffer is read only after fclose, because
    // fclose is what settles buffer and size.
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&buffer, &size);
    {
        // The progress is destroyed in this inner scope, before the stream is closed.
        TerminalProgress progress(out, terminal);
        body(progress);
    }
    std::fclose(out);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

TEST(TerminalProgress, PlainLinesAtEachQuarterWithoutATerminal) {
    std::string text = Output(false, [](TerminalProgress& p) {
        p.Begin("picture 2 (1 of 3)");
        p.SetRange(0, 200);
        // The percentages go 0, 5, ... 100. The plain mode prints 25, 50 and 75; 0 and 100 are
        // both suppressed.
        for (int v = 0; v <= 200; v += 10) p.SetPosition(v);
        // 120 of 200 is 60%, which rounds down to the 50 quarter. That is not above the 75 already
        // shown, so nothing is printed.
        p.SetPosition(120);  // never goes backwards
        p.End();
    });
    EXPECT_EQ(text,
              "picture 2 (1 of 3): 25%\n"
              "picture 2 (1 of 3): 50%\n"
              "picture 2 (1 of 3): 75%\n");
}

TEST(TerminalProgress, BarRedrawsOnlyWhenThePercentageChanges) {
    std::string text = Output(true, [](TerminalProgress& p) {
        // Begin draws the 0% bar at once on a terminal.
        p.Begin("picture 1");
        p.SetRange(0, 1000);
        // 50% fills 50 * 30 / 100 = 15 of the 30 cells.
        p.SetPosition(500);
        p.SetPosition(501);   // still 50 %
        // The value is clamped to the high end, giving 100% and all 30 cells.
        p.SetPosition(5000);  // beyond the range: full
        p.End();
    });
    EXPECT_EQ(text,
              "\rpicture 1 [..............................]   0%"
              "\rpicture 1 [###############...............]  50%"
              "\rpicture 1 [##############################] 100%"
              "\r\033[K");
}

TEST(TerminalProgress, EmptyRangeShowsNothing) {
    EXPECT_EQ(Output(false,
                     [](TerminalProgress& p) {
                         p.Begin("thumbnail 1");
                         // When high is not above low, SetPosition returns before Show. In plain
                         // mode Begin prints nothing, so the output stays empty.
                         p.SetRange(0, 0);
                         p.SetPosition(0);
                         p.End();
                     }),
              "");
}

struct SignalCase {
    std::vector<int> signals;
    // Any other expected code is 128 plus the last signal: 130 for SIGINT and 143 for SIGTERM.
    int exitCode;  // 0: the program went on, to put the line back to 9600 baud itself
};

TEST(InterruptHandler, SignalsCancelAndOnlyAThirdLeavesAtOnce) {
    const SignalCase cases[] = {
        {{SIGINT}, 0},
        {{SIGTERM}, 0},
        {{SIGINT, SIGINT}, 0},
        {{SIGINT, SIGINT, SIGINT}, 130},
        {{SIGINT, SIGTERM, SIGTERM}, 143},
    };
    for (const SignalCase& c : cases) {
        SCOPED_TRACE(c.signals.size());
        // mkdtemp replaces the XXXXXX part, giving each case its own folder.
        char dir[] = "/tmp/dorvelt_interrupt.XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        const std::string partial = std::string(dir) + "/partial.tmp";
        // Fewer than three signals return from the handler. The child then checks that it is
        // cancelled and that InterruptedStatus matches the last signal. A third signal unlinks the
        // partial file and exits straight from the handler.
        EXPECT_EXIT(
            {
                InstallInterruptHandler();
                TerminalProgress progress(stderr, false);
                if (progress.IsCancelled()) std::_Exit(1);
                std::ofstream(partial) << "half a picture";
                SetPartialFile(partial.c_str());
                for (int signal : c.signals) raise(signal);
                if (!progress.IsCancelled()) std::_Exit(2);
                std::_Exit(InterruptedStatus() == 128 + c.signals.back() ? 0 : 3);
            },
            testing::ExitedWithCode(c.exitCode), "");
        // Left to the program unless it had to leave at once.
        EXPECT_EQ(std::ifstream(partial).good(), c.exitCode == 0);
        // This cleanup is done in the parent, since a surviving partial file is expected in the
        // cases where the program goes on.
        std::remove(partial.c_str());
        rmdir(dir);
    }
}

}  // namespace
