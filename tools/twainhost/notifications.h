#pragma once
// The notifications a source sends through the source manager (MSG_XFERREADY,
// MSG_CLOSEDSREQ), relayed by the recording manager to this program, printed as they come and
// waited for as a TWAIN application without an event loop waits for its callback.
#include <cstdio>
#include <string>

#include "twain/twain_types.h"

// Registers with the recording manager at `managerPath`; false when it has no relay.
bool ListenForNotifications(const std::string& managerPath, std::FILE* out);
// Waits up to `seconds` for a notification not yet waited for; false when none came.
bool WaitForNotification(TW_UINT16 msg, int seconds);
// Waits, without limit, for any notification not yet waited for and returns it.
TW_UINT16 NextNotification();
