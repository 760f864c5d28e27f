#pragma once
// The progress callback of the program or window that hosts the pictures, used by work that
// starts without one of its own (a picture fetched while a document describes itself).
#include "common/progress.h"

// nullptr until a host sets one; reading and setting are safe from any thread.
CProgressFunction* AppProgress();
void SetAppProgress(CProgressFunction* progress);
