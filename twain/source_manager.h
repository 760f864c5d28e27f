#pragma once
// The source's notifications to the TWAIN source manager: DG_CONTROL / DAT_NULL with
// MSG_XFERREADY or MSG_CLOSEDSREQ through the manager library's DSM_Entry. The library is
// libtwaindsm.so, or the file DORVELT_DSM names; the source relies on nothing in the answer.
#include "twain/twain_types.h"

// Loads the manager, sends `msg` from `source` to `application` and unloads it again; a
// manager that cannot be loaded or has no DSM_Entry drops the notification silently.
void NotifySourceManager(TW_IDENTITY& source, TW_IDENTITY& application, TW_UINT16 msg);
