#pragma once
// A window side from a separate module: when DORVELT_WINDOW_HOST names a shared object, the
// library loads it and takes its window host from the function it exports,
//     extern "C" NPDSWindowHost* DorveltCreateWindowHost(NPDataSource* source);
// The source object is handed over before it is constructed and must not be used until the
// first call into the host. Tests drive whole transfers through the loaded library this way.
#include <memory>

#include "twain/np_data_source.h"
#include "twain/np_ds_window_host.h"

class WindowHostModule {
public:
    explicit WindowHostModule(NPDataSource* source);
    ~WindowHostModule();
    WindowHostModule(const WindowHostModule&) = delete;
    WindowHostModule& operator=(const WindowHostModule&) = delete;

    // The module's host, or nullptr when none is named or it cannot be loaded.
    NPDSWindowHost* Host() const { return host_.get(); }

private:
    void* module_ = nullptr;
    std::unique_ptr<NPDSWindowHost> host_;
};
