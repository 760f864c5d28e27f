#include "ds/np_ds_app.h"

#include "codec/all_formats.h"
#include "docfile/doc_file_types.h"
#include "resources/string_table.h"

namespace {

NPDSApp gApp;

}  // namespace

NPDSApp& TheApp() { return gApp; }

// Without a window host module the source runs windowless: every enable is refused.
NPDSApp::NPDSApp()
    : hostModule_(&source_),
      source_(hostModule_.Host() ? *hostModule_.Host()
                                 : static_cast<NPDSWindowHost&>(windowless_)),
      sessionLock_(SessionLockPath()),
      session_(source_, windowless_, sessionLock_),
      dispatcher_(session_, source_) {
    InitInstance();
}

NPDSApp::~NPDSApp() { ClearDocFileTypes(); }

void NPDSApp::InitInstance() {
    RegisterAllDocumentFormats();
    session_.ownIdentity = MakeSourceIdentity(
        LoadResourceString(kIdsVersionInfo), LoadResourceString(kIdsManufacturer),
        LoadResourceString(kIdsProductFamily), LoadResourceString(kIdsProductName));
}

TW_UINT16 NPDSApp::Entry(pTW_IDENTITY origin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                         TW_MEMREF data) {
    return dispatcher_.Entry(origin, dg, dat, msg, data);
}
