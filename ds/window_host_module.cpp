/*
 * Loads the window host module named by the environment and keeps the host it made. The host is
 * released before the module's code is unloaded.
 */
#include "ds/window_host_module.h"

#include <dlfcn.h>

#include <cstdlib>

#include "platform/debug_output.h"

namespace {

using HostFactory = NPDSWindowHost* (*)(NPDataSource*);

}  // namespace

WindowHostModule::WindowHostModule(NPDataSource* source) {
    const char* path = std::getenv("DORVELT_WINDOW_HOST");
    // When the variable is unset or empty, no module is loaded and Host() stays null.
    if (!path || !*path) return;
    module_ = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!module_) {
        DebugOutput("cannot load the window host module\n");
        return;
    }
    auto factory = reinterpret_cast<HostFactory>(dlsym(module_, "DorveltCreateWindowHost"));
    // A module without the factory symbol stays loaded but yields no host.
    if (factory) host_.reset(factory(source));
}

WindowHostModule::~WindowHostModule() {
    // The host's code lives in the module: it goes first.
    host_.reset();
    if (module_) dlclose(module_);
}
