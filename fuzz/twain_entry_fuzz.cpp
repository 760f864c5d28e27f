// What a TWAIN application hands the source: the library is loaded as an application loads it,
// a session opened, and the input read as a series of calls, each naming its operation and
// carrying the record or capability container the application would pass.
#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "platform/scoped_temp_dir.h"
#include "twain/containers.h"
#include "twain/twain_types.h"

namespace {

DSENTRYPROC gEntry = nullptr;

struct Operation {
    TW_UINT32 dg;
    TW_UINT16 dat;
    TW_UINT16 msg;
};

// Calls whose records come from the application.
constexpr Operation kOperations[] = {
    {DG_CONTROL, DAT_CAPABILITY, MSG_SET},        {DG_CONTROL, DAT_CAPABILITY, MSG_GET},
    {DG_CONTROL, DAT_CAPABILITY, MSG_GETCURRENT}, {DG_CONTROL, DAT_CAPABILITY, MSG_RESET},
    {DG_CONTROL, DAT_CAPABILITY, MSG_QUERYSUPPORT}, {DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET},
    {DG_CONTROL, DAT_SETUPFILEXFER, MSG_GET},     {DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET},
    {DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET},        {DG_IMAGE, DAT_IMAGEINFO, MSG_GET},
    {DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET},         {DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET},
    {DG_CONTROL, DAT_PENDINGXFERS, MSG_GET},      {DG_CONTROL, DAT_STATUS, MSG_GET},
    {DG_CONTROL, DAT_XFERGROUP, MSG_GET},         {DG_IMAGE, DAT_JPEGCOMPRESSION, MSG_GET},
};

// Room for any record the source reads or writes, so a call never runs off its end: an
// application's container is read as far as its own count says, up to the cap on that count.
constexpr size_t kRecordRoom = 8192;
static_assert(kRecordRoom >= offsetof(TW_ENUMERATION, ItemList) + 4 * kMaxContainerItems);

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static ScopedTempDir dir("dorvelt_fuzz_twain");
    setenv("DORVELT_SESSION_LOCK", dir.Path("session.lock").c_str(), 1);
    setenv("XDG_CONFIG_HOME", dir.Dir().c_str(), 1);
    // A transfer file the input names is created where the fuzzer can do no harm: names are
    // made relative below, and relative names land here.
    if (chdir(dir.Dir().c_str()) != 0) return 1;
    void* library = dlopen(DORVELT_DS_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!library) return 1;
    gEntry = reinterpret_cast<DSENTRYPROC>(dlsym(library, "DS_Entry"));
    return gEntry ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!gEntry) return 0;
    TW_IDENTITY app{};
    app.Id = 1;
    std::strcpy(reinterpret_cast<char*>(app.ProductName), "fuzz");
    alignas(8) TW_IDENTITY source{};
    if (gEntry(&app, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &source) != TWRC_SUCCESS) return 0;

    // Each call: operation byte, capability id (2), container type (2), record length (2), record.
    while (size >= 7) {
        const Operation& op = kOperations[data[0] % std::size(kOperations)];
        TW_UINT16 capability = static_cast<TW_UINT16>(data[1] | data[2] << 8);
        TW_UINT16 conType = static_cast<TW_UINT16>(data[3] | data[4] << 8);
        size_t length = std::min<size_t>({size_t(data[5] | data[6] << 8), size - 7, kRecordRoom});
        alignas(8) uint8_t record[kRecordRoom] = {};
        std::memcpy(record, data + 7, length);
        data += 7 + length;
        size -= 7 + length;

        // The source creates the file an application names; keep every name inside the
        // private folder, whatever the input says.
        if (op.dat == DAT_SETUPFILEXFER && op.msg == MSG_SET) {
            auto* setup = reinterpret_cast<TW_SETUPFILEXFER*>(record);
            std::replace(std::begin(setup->FileName), std::end(setup->FileName), '/', '_');
        }
        TW_MEMREF argument = record;
        TW_CAPABILITY cap{capability, conType, record};
        if (op.dat == DAT_CAPABILITY) argument = &cap;
        // A memory transfer's buffer is the application's: it points into the record.
        if (op.dat == DAT_IMAGEMEMXFER) {
            auto* xfer = reinterpret_cast<TW_IMAGEMEMXFER*>(record);
            xfer->Memory.TheMem = record + sizeof(TW_IMAGEMEMXFER);
            const TW_UINT32 stated = xfer->Memory.Length;  // a packed field: copied, not bound
            xfer->Memory.Length =
                std::min<TW_UINT32>(stated, kRecordRoom - sizeof(TW_IMAGEMEMXFER));
        }
        gEntry(&app, op.dg, op.dat, op.msg, argument);
        // What the source answered with is the application's to free.
        if (op.dat == DAT_CAPABILITY && cap.hContainer != record) free(cap.hContainer);
    }
    gEntry(&app, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source);
    return 0;
}
