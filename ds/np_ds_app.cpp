#include "ds/np_ds_app.h"

#include <cstring>
#include <string>

#include "codec/all_formats.h"
#include "docfile/doc_file_types.h"
#include "resources/string_table.h"

namespace {

NPDSApp gApp;

}  // namespace

NPDSApp& TheApp() { return gApp; }

// The window side is the acquisition window on Qt, unless a window host module is named (the
// tests' recording window). The source only keeps the reference until it is used.
NPDSApp::NPDSApp()
    : hostModule_(&source_),
      source_(hostModule_.Host() ? *hostModule_.Host()
                                 : static_cast<NPDSWindowHost&>(windowHost_)),
      sessionLock_(SessionLockPath()),
      session_(source_, windowHost_, sessionLock_),
      dispatcher_(session_, source_) {
    InitInstance();
}

// The windows go first: their pages still use the photo sources as they close.
NPDSApp::~NPDSApp() {
    windowHost_.Shutdown();
    ClearDocFileTypes();
}

void NPDSApp::InitInstance() {
    windowHost_.Attach(source_, camera_, folder_, [this] {
        const TW_IDENTITY& app = session_.appIdentity;
        return std::string(app.ProductName, strnlen(app.ProductName, sizeof app.ProductName));
    }, [this] { return session_.state >= kStateEnabled; });
    RegisterAllDocumentFormats();
    session_.ownIdentity = MakeSourceIdentity(
        LoadResourceString(kIdsVersionInfo), LoadResourceString(kIdsManufacturer),
        LoadResourceString(kIdsProductFamily), LoadResourceString(kIdsProductName));
}

// Once the windows exist, every call runs on their thread, so the source's state is only ever
// touched there; a call already on that thread (an application answering inside its callback)
// runs directly.
TW_UINT16 NPDSApp::Entry(pTW_IDENTITY origin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                         TW_MEMREF data) {
    GuiThread& gui = windowHost_.Gui();
    if (!gui.Available()) return dispatcher_.Entry(origin, dg, dat, msg, data);
    TW_UINT16 rc = TWRC_FAILURE;
    gui.Call([&] { rc = dispatcher_.Entry(origin, dg, dat, msg, data); });
    return rc;
}
