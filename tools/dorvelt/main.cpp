// dorvelt: fetches pictures and thumbnails from a serial-line digital still camera, for people
// and scripts without a TWAIN application.
#include <cstdio>
#include <string>
#include <vector>

#include "codec/all_formats.h"
#include "codec/colour_correction.h"
#include "tools/dorvelt/camera_commands.h"
#include "tools/dorvelt/command_line.h"
#include "tools/dorvelt/convert_command.h"
#include "tools/dorvelt/demo.h"
#include "tools/dorvelt/terminal_progress.h"

// The program name is skipped, so the parser sees only the arguments.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    CommandLine line;
    std::string error;
    if (!ParseCommandLine(args, line, error)) {
        std::fprintf(stderr, "dorvelt: %s\nTry dorvelt --help.\n", error.c_str());
        return kExitUsage;
    }
    if (line.help) {
        std::fputs(HelpText(line.command).c_str(), stdout);
        return kExitOk;
    }
    // Formats are registered before any command, because conversion and camera commands both find
    // their readers and writers through this registry.
    RegisterAllDocumentFormats();
    // The colour correction default is overridden only when the line made a choice.
    if (line.correction) {
        OverrideColorCorrection(*line.correction ? CorrectionChoice::kOn : CorrectionChoice::kOff);
    }
    // Convert returns before the interrupt handler is installed, so Ctrl-C during a conversion
    // keeps its default effect.
    if (line.command == "convert") return RunConvert(line);
    InstallInterruptHandler();
    if (line.command == "demo") return RunDemo(line);
    return RunCameraCommand(line);
}
