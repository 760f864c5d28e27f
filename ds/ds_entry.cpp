// The TWAIN entry point the source manager calls.
#include "ds/export.h"
#include "ds/np_ds_app.h"

DORVELT_EXPORT TW_UINT16 DS_Entry(pTW_IDENTITY origin, TW_UINT32 dg, TW_UINT16 dat,
                                  TW_UINT16 msg, TW_MEMREF data) {
    return TheApp().Entry(origin, dg, dat, msg, data);
}
