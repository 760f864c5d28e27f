// A recording stand-in for the TWAIN source manager: a source loads it through DORVELT_DSM
// and sends its notifications to DSM_Entry, which logs each one as a line to the file named
// by DORVELT_DSM_LOG, or to standard output, and relays the message to the application that
// registered for it, as a manager calls an application's callback.
#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <cstring>

#include "tools/twainhost/twain_names.h"
#include "twain/twain_types.h"

using RelayFunction = void (*)(TW_UINT16 msg);

namespace {

std::atomic<RelayFunction> relay{nullptr};

}  // namespace

// The application's callback for notifications; nullptr stops relaying.
extern "C" __attribute__((visibility("default"))) void DsmRecorderRelay(RelayFunction function) {
    relay.store(function);
}

extern "C" __attribute__((visibility("default"))) TW_UINT16 DSM_Entry(
    pTW_IDENTITY origin, pTW_IDENTITY dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
    TW_MEMREF data) {
    const char* logPath = std::getenv("DORVELT_DSM_LOG");
    std::FILE* log = logPath ? std::fopen(logPath, "a") : stdout;
    if (!log) return TWRC_FAILURE;
    std::fprintf(log, "DSM_Entry %s %s %s from %u \"%.*s\" to %u data %s\n",
                 NameOf(NameKind::kGroup, dg).c_str(), NameOf(NameKind::kDat, dat).c_str(),
                 NameOf(NameKind::kMsg, msg).c_str(), origin ? origin->Id : 0,
                 origin ? static_cast<int>(strnlen(origin->ProductName, sizeof origin->ProductName))
                        : 0,
                 origin ? origin->ProductName : "", dest ? dest->Id : 0, data ? "set" : "null");
    if (log == stdout) {
        std::fflush(log);
    } else {
        std::fclose(log);
    }
    if (RelayFunction function = relay.load(); function && dg == DG_CONTROL && dat == DAT_NULL) {
        function(msg);
    }
    return TWRC_SUCCESS;
}
