#include "twain/source_manager.h"

#include <dlfcn.h>

#include <cstdlib>

namespace {

constexpr char kSourceManager[] = "libtwaindsm.so";

}  // namespace

void NotifySourceManager(TW_IDENTITY& source, TW_IDENTITY& application, TW_UINT16 msg) {
    const char* path = std::getenv("DORVELT_DSM");
    void* manager = dlopen(path && *path ? path : kSourceManager, RTLD_NOW | RTLD_LOCAL);
    if (!manager) return;
    auto entry = reinterpret_cast<DSMENTRYPROC>(dlsym(manager, "DSM_Entry"));
    if (entry) entry(&source, &application, DG_CONTROL, DAT_NULL, msg, nullptr);
    dlclose(manager);
}
