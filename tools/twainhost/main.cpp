// twainhost: a small TWAIN application that loads a source library and runs a scripted
// session against it, printing every triplet.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "tools/twainhost/acquire.h"
#include "tools/twainhost/notifications.h"
#include "tools/twainhost/twain_host.h"

namespace {

// Printed to standard output for --help, and to standard error when arguments are missing or an
// acquire command is malformed.
constexpr char kUsage[] =
    "usage: twainhost SOURCE [COMMAND]...\n"
    "Loads the TWAIN source library SOURCE and runs each COMMAND, or each line of standard\n"
    "input when no COMMAND is given, printing every triplet with its return code.\n"
    "Commands:\n"
    "  open | close | identity | status | event\n"
    "  enable [SHOWUI] | disable [SHOWUI]      (SHOWUI 1 unless given)\n"
    "  cap MSG CAP [VALUE [ITEMTYPE]]         (VALUE is sent in a TW_ONEVALUE)\n"
    "  layout MSG | setupmem | pending MSG | xfergroup MSG\n"
    "  setupfile MSG [FILENAME FORMAT]\n"
    "  triplet DG DAT MSG                     (with a zeroed data record)\n"
    "  wait [MSG [SECONDS]]                   (a notification; MSG_XFERREADY, 60 s unless given)\n"
    "  info | palette | end | reset           (image information, DAT_PALETTE8, DAT_PENDINGXFERS)\n"
    "  native FILE.bmp                        (saves the packed bitmap received)\n"
    "  memory FILE.bmp [BUFSIZE|ds]           (strips into buffers of BUFSIZE bytes, 65536\n"
    "                                          unless given, or the source's own: ds)\n"
    "  file PATH [bmp|tif|jpg]                (DAT_SETUPFILEXFER, then DAT_IMAGEFILEXFER)\n"
    "  app PRODUCTNAME | as APPID             (who the application says it is)\n"
    "Names are TWAIN's (MSG_GET, ICAP_UNITS, TWTY_INT16) or numbers.\n"
    "\n"
    "usage: twainhost SOURCE acquire native|memory|file DIR\n"
    "Opens the source and enables it with its window, then waits without an event loop for\n"
    "the source manager's callback, as the TWAIN Working Group's sample application does:\n"
    "every picture the user transfers is saved into DIR as picture-NNN.bmp, and closing the\n"
    "window disables and closes the source.\n"
    "Notifications the source sends go to the recording source manager named by DORVELT_DSM\n"
    "(by default the one beside this program), which logs them to DORVELT_DSM_LOG or to\n"
    "standard output and relays them here: they are printed as \"notified MSG\".\n";

// The recording source manager installed beside this program.
std::string RecorderBesideProgram() {
    char self[PATH_MAX];
    // readlink does not add a terminating null, so only the n bytes it returned are used. On
    // failure the result is an empty string.
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return {};
    std::string path(self, static_cast<size_t>(n));
    // Keeps everything up to and including the last slash. For example, /opt/bin/twainhost gives
    // /opt/bin/libdsm_recorder.so.
    return path.substr(0, path.rfind('/') + 1) + "libdsm_recorder.so";
}

}  // namespace

int main(int argc, char** argv) {
    // With no source given, usage goes to standard error and the status is 2. With --help, usage
    // goes to standard output and the status is 0.
    if (argc < 2 || std::string(argv[1]) == "--help") {
        std::fputs(kUsage, argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    // An existing DORVELT_DSM is kept. Otherwise the recorder beside the program is named, so the
    // source finds the same manager this program listens to.
    if (!std::getenv("DORVELT_DSM")) setenv("DORVELT_DSM", RecorderBesideProgram().c_str(), 1);
    // Runs before the source is loaded, so the relay is installed before the source can notify.
    // Its result is not checked: without a relay the session still runs, but no notification is
    // printed and waits time out.
    ListenForNotifications(std::getenv("DORVELT_DSM"), stdout);

    // RTLD_LOCAL keeps the source's symbols out of the global namespace.
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "twainhost: cannot load %s: %s\n", argv[1], dlerror());
        return 1;
    }
    auto entry = reinterpret_cast<DSENTRYPROC>(dlsym(library, "DS_Entry"));
    if (!entry) {
        std::fprintf(stderr, "twainhost: %s has no DS_Entry\n", argv[1]);
        return 1;
    }

    if (argc > 2 && std::string(argv[2]) == "acquire") {
        const std::string mechanism = argc > 3 ? argv[3] : "";
        // Acquire mode needs exactly a source, the word acquire, a mechanism and a folder;
        // anything else prints usage and exits with status 2.
        if (argc != 5 || (mechanism != "native" && mechanism != "memory" && mechanism != "file")) {
            std::fputs(kUsage, stderr);
            return 2;
        }
        AcquireMechanism how = mechanism == "memory" ? AcquireMechanism::kMemory
                               : mechanism == "file" ? AcquireMechanism::kFile
                                                     : AcquireMechanism::kNative;
        return Acquire(entry, how, argv[4], stdout);
    }

    // Every other run is a script: each command argument, or else each line of standard input, is
    // handed to TwainHost::Run.
    TwainHost host(entry, stdout);
    int status = 0;
    // An unknown command sets the exit status to 2 but does not stop the script. The flush after
    // each line keeps this output in order with the notification lines, which another thread
    // prints.
    auto run = [&](const std::string& line) {
        if (!host.Run(line)) {
            std::fprintf(stderr, "twainhost: not a command: %s\n", line.c_str());
            status = 2;
        }
        std::fflush(stdout);
    };
    if (argc > 2) {
        // Each argument is one whole command line, so a command with words must be quoted as a
        // single argument.
        for (int i = 2; i < argc; ++i) run(argv[i]);
    } else {
        for (std::string line; std::getline(std::cin, line);) run(line);
    }
    return status;
}
